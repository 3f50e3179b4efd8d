#include "color/reduce.h"

#include <algorithm>

#include "color/color_lookup.h"
#include "color/dib.h"
#include "color/dither.h"
#include "color/palettes.h"
#include "color/square_lookup.h"
#include "color/variance_cut.h"
#include "errors/error.h"
#include "errors/messages.h"
#include "platform/graphics/stock_palettes.h"

namespace animgraph {

namespace {

// Results above this many pixels are kept device-independent.
constexpr long kLargeBitmapPixels = 500000;

// The palette of a method: most are made for the call, the default palette
// of 20 colors is shared and only borrowed.
struct TReductionPalette {
  TPaletteHandle Owned;
  const TPalette* Palette = nullptr;
};

TReductionPalette MakeReductionPalette(TReductionMethod method, TBitmap& source, TDIBReader& reader,
                                       int reductionBits, const TPalette* customPalette, int spareEntries) {
  TReductionPalette result;
  switch (method) {
    case rdSystem20: result.Palette = &DefaultPalette(); return result;
    case rdHalftone256: result.Owned = ScreenHalftonePalette(); break;
    case rdSystemGray: result.Owned = SystemGrayPalette(); break;
    case rdMonochrome: result.Owned = BlackWhitePalette(); break;
    case rdGrayScale: result.Owned = GrayRampPalette(); break;
    case rdWebCube: result.Owned = WebCubePalette(); break;
    case rdOctree:
      result.Owned = QuantizeToPalette(reader, std::max(1, (1 << reductionBits) - spareEntries), 8, false);
      break;
    case rdOctreeWithSystem: result.Owned = BuildOctreePalette(source, 256, 8, true); break;
    case rdHighQuality:
      result.Owned = VarianceCutPalette(reader, std::max(1, (1 << reductionBits) - spareEntries));
      break;
    case rdCustomPalette:
      if (customPalette != nullptr && customPalette->EntryCount() > 0) result.Owned = CopyPalette(customPalette);
      break;
    default: break;
  }
  result.Palette = result.Owned.get();
  return result;
}

}  // namespace

std::unique_ptr<TColorLookup> MakeReductionLookup(TReductionMethod method, const TPalette* palette) {
  switch (method) {
    case rdSystem20:
    case rdHalftone256:
    case rdSystemGray:
    case rdOctreeWithSystem:
    case rdCustomPalette: return std::make_unique<TSlowColorLookup>(palette);
    case rdMonochrome: return std::make_unique<TMonochromeLookup>(palette);
    case rdGrayScale: return std::make_unique<TGrayScaleLookup>(palette);
    case rdWebCube: return std::make_unique<TNetscapeColorLookup>(palette);
    case rdOctree: return std::make_unique<TFastColorLookup>(palette);
    // Its palette is fitted to the least squared error: the nearest entry by
    // the same measure serves it best, dithered above all.
    case rdHighQuality: return std::make_unique<TSquareDistanceLookup>(palette);
    default: return nullptr;
  }
}

std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& source, TReductionMethod method, TDitherKind dither,
                                            int reductionBits, const TPalette* customPalette, int spareEntries) {
  // 1 << 9 colors would not fit the 256 entries an 8-bit bitmap has room for,
  // and a negative shift is no color count at all.
  if ((method == rdOctree || method == rdHighQuality) && (reductionBits < 0 || reductionBits > kMaxReductionBits)) {
    RaiseGIFError(sInvalidReductionBits);
  }
  auto result = std::make_unique<TBitmap>();
  if (method == rdNone) {
    result->Assign(&source);
    result->SetPixelFormat(pf24bit);
    return result;
  }
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  if (static_cast<long>(width) * height > kLargeBitmapPixels) result->SetPixelFormat(pf1bit);

  // Declared in reverse of the release order: lookup, ditherer, writer,
  // reader, palette.
  TReductionPalette palette;
  TDIBReader reader(source, pf24bit);
  if (method > rdCustomPalette && method != rdHighQuality) return result;
  palette = MakeReductionPalette(method, source, reader, reductionBits, customPalette, spareEntries);
  {
    std::unique_ptr<TDIBWriter> writer;
    std::unique_ptr<TDitherEngine> ditherer;
    std::unique_ptr<TColorLookup> lookup = MakeReductionLookup(method, palette.Palette);
    if (lookup == nullptr || lookup->ColorCount() == 0) return result;
    ditherer = MakeDitherer(dither, width, *lookup);
    if (ditherer == nullptr) return result;
    writer = std::make_unique<TDIBWriter>(*result, pf8bit, width, height, palette.Palette);

    std::uint8_t r, g, b;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = reader.RowPointer(y);
      std::uint8_t* out = writer->RowPointer(y);
      for (int x; (x = ditherer->CurrentColumn()) >= 0 && x < ditherer->RowWidth();) {
        const std::uint8_t* pixel = in + 3 * x;  // blue, green, red
        out[x] = ditherer->DitherPixel(pixel[2], pixel[1], pixel[0], r, g, b);
      }
      ditherer->EndRow();
    }
    lookup.reset();
    ditherer.reset();
    writer->Finish();
  }
  return result;
}

}  // namespace animgraph
