#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"

namespace animgraph {

void TBitmap::LoadFromClipboardFormat(std::uint16_t format, HANDLE data, const TPalette* palette) {
  if (format != CF_BITMAP || GetObjectType(data) != OBJ_BITMAP)
    throw EInvalidGraphic("Unsupported clipboard format");
  SetHandle(std::make_unique<TPixelMap>(*static_cast<const TPixelMap*>(data)));
  // An indexed map brings its own color table; a palette only stands beside
  // a 24- or 32-bit picture.
  if (palette != nullptr && GetObjectType(palette) == OBJ_PAL && BitsPerPixel() > 8) SetPalette(CopyPalette(palette));
}

void TBitmap::SaveToClipboardFormat(std::uint16_t& format, TClipboardData& data, TPaletteHandle& palette) {
  if (FImage == nullptr) return;
  format = CF_BITMAP;
  data = TClipboardData(std::make_unique<TPixelMap>(*FImage));
  palette = CopyPalette(FPalette.get());
}

}  // namespace animgraph
