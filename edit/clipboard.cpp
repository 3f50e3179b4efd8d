/*
 * Carries images to and from the clipboard, as a GIF stream or as a bitmap. Loading accepts either
 * format and raises an error for others; saving returns the bitmap through the caller's arguments
 * and puts the GIF on the clipboard itself.
 */
#include "edit/clipboard.h"

#include <cstring>

#include "gif/document.h"
#include "errors/error.h"
#include "errors/messages.h"
#include "gif/startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/clipboard/clipboard.h"
#include "platform/base/stream.h"

namespace animgraph {

void TAnimgraph::LoadFromClipboardFormat(std::uint16_t format, HANDLE data, const TPalette* palette) {
  if (data == nullptr) data = GetClipboardData(format);
  // The zero test keeps a format of 0 from matching a GIF format that has no number yet.
  if (data != nullptr && format == GifClipboardFormat && GifClipboardFormat != 0) {
    TGlobalLock lock(data);
    if (lock.Bytes() == nullptr) RaiseGIFError(sUnsupportedClipboardFormat);
    // GlobalSize may exceed the size first requested, so bytes can follow the end of the GIF.
    TMemoryStream stream(lock.Bytes(), GlobalSize(data));
    LoadFromStream(stream);
    return;
  }
  if (format == CF_BITMAP && GetObjectType(data) == OBJ_BITMAP) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(format, data, palette);
    Assign(&bitmap);
    return;
  }
  RaiseGIFError(sUnsupportedClipboardFormat);
}

void TAnimgraph::SaveToClipboardFormat(std::uint16_t& format, TClipboardData& data, TPaletteHandle& palette) {
  if (GetEmpty()) return;
  ImageBitmap()->SaveToClipboardFormat(format, data, palette);

  TMemoryStream stream;
  SaveToStream(stream);
  const std::vector<std::uint8_t>& bytes = stream.Bytes();
  TGlobalHandle block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return;  // the bitmap alone goes on
  {
    TGlobalLock lock(block.get());
    if (lock.Bytes() == nullptr) RaiseGIFError(sFailedClipboardStore);
    std::memcpy(lock.Bytes(), bytes.data(), bytes.size());
  }
  TClipboardData gif(std::move(block));
  // A refused block stays in gif and is freed on the way out.
  if (!SetClipboardData(GifClipboardFormat, gif)) RaiseGIFError(sFailedClipboardStore);
}

std::unique_ptr<TDesktopClipboard> MakeDesktopClipboard(const std::string& displayName) {
  // One format number is offered under two target names.
  return OpenDesktopClipboard(displayName, {{GifClipboardFormat, {"image/gif", sGIFImage}}});
}

}  // namespace animgraph
