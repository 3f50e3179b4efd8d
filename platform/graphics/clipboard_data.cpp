/*
 * Holds at most one clipboard object: each constructor fills a single member, so Handle() can
 * return the first one that is set.
 */
#include "platform/graphics/clipboard_data.h"

#include "platform/graphics/gdi.h"

namespace animgraph {

// The special members are defined here because the header only declares TPixelMap, and destroying
// its unique_ptr needs the full type.
TClipboardData::TClipboardData() = default;
TClipboardData::TClipboardData(TGlobalHandle block) : FBlock(std::move(block)) {}
TClipboardData::TClipboardData(std::unique_ptr<TPixelMap> bitmap) : FBitmap(std::move(bitmap)) {}
TClipboardData::TClipboardData(TPaletteHandle palette) : FPalette(std::move(palette)) {}
TClipboardData::~TClipboardData() = default;
TClipboardData::TClipboardData(TClipboardData&& other) noexcept = default;
TClipboardData& TClipboardData::operator=(TClipboardData&& other) noexcept = default;

HANDLE TClipboardData::Handle() const {
  if (FBlock != nullptr) return FBlock.get();
  if (FBitmap != nullptr) return FBitmap.get();
  return FPalette.get();
}

void TClipboardData::Reset() {
  FBlock.reset();
  FBitmap.reset();
  FPalette.reset();
}

}  // namespace animgraph
