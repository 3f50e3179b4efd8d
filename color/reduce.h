#pragma once

// Color reduction: any bitmap becomes an 8-bit paletted bitmap a GIF frame
// can hold, by a reduction method (the palette and its lookup) and a dither
// kind.

#include <memory>

#include "gif/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"

namespace animgraph {

class TColorLookup;

// Largest ReductionBits: the octree palette has room for 1 << 8 colors.
inline constexpr int kMaxReductionBits = 8;

// A new bitmap owned by the caller:
// - rdNone: a 24-bit copy of source; source is left as it is.
// - every other method converts source to 24 bits in place first, then
//   writes an 8-bit bitmap of source's size whose color table starts with
//   the method's palette (the rest black).
// - a method above rdCustomPalette, an empty palette (rdCustomPalette with
//   no palette or one without entries) or a dither kind above dtBurkes gives
//   an empty bitmap and no error (1 bit per pixel when source has more than
//   500000 pixels).
// - rdHighQuality: a palette of least variance for source (color/variance_cut.h),
//   each pixel matched to its nearest entry by squared distance.
// reductionBits is read by rdOctree and rdHighQuality only (1 << reductionBits colors, less
// spareEntries so that a caller can add entries of its own, at least 1); there,
// a value outside 0..8 raises GIFException before anything is touched. customPalette is
// read by rdCustomPalette only and is not taken over. A source of width or
// height 0 raises "Invalid image dimensions" for every method but rdNone.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& source, TReductionMethod method, TDitherKind dither,
                                            int reductionBits, const TPalette* customPalette, int spareEntries = 0);

// The lookup a reduction method uses for its palette; none for rdNone and
// unknown methods. palette must outlive the lookup.
std::unique_ptr<TColorLookup> MakeReductionLookup(TReductionMethod method, const TPalette* palette);

}  // namespace animgraph
