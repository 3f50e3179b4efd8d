#pragma once

// The palettes color reduction maps pixels onto: an adaptive octree palette
// for one image and the fixed palettes. The lookups compute indices from the
// fixed layouts, so each layout is fixed here. Every function hands out a
// new palette the caller owns.

#include "color/dib.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"

namespace animgraph {

inline constexpr int kSystemColorCount = 20;

// The 216-color web cube: entry 36r + 6g + b is (51r, 51g, 51b) for r, g, b
// in 0..5, red varying slowest; flags 0.
TPaletteHandle WebCubePalette();

// 256 grays: entry i is (i, i, i); flags PC_NOCOLLAPSE.
TPaletteHandle GrayRampPalette();

// Black, white; flags PC_NOCOLLAPSE.
TPaletteHandle BlackWhitePalette();

// Black, (128,128,128), (192,192,192), white; flags PC_NOCOLLAPSE.
TPaletteHandle SystemGrayPalette();

// The screen's halftone palette; EOutOfResources when the screen's device
// context cannot be had.
TPaletteHandle ScreenHalftonePalette();

// The octree palette of the rows reader gives (24 bits per pixel). colors is
// limited to 1..256, depth to 1..8. The palette has colors entries in octree
// order; entries beyond the number of leaves are black. With system colors
// it has 256: the default palette's entries 0..9 first, its 10..19 last, and
// at most 236 octree colors from entry 10 on, whatever colors says.
TPaletteHandle QuantizeToPalette(TDIB& reader, int colors, int depth, bool withSystemColors);

// QuantizeToPalette over bitmap, which is converted to 24 bits per pixel in
// place and stays so.
TPaletteHandle BuildOctreePalette(TBitmap& bitmap, int colors, int depth, bool withSystemColors);

}  // namespace animgraph
