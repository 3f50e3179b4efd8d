#pragma once

// The clipboard: formats by number (CF_BITMAP, CF_PALETTE and the
// registered names of platform/clipboard/clipboard_format.h), each holding one owned
// handle. One thread at a time has it open. By itself it lives in this
// process; a backend (platform/clipboard/x11/x11_clipboard.h) offers what is put on to
// other programs and brings in what they offer.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/clipboard_data.h"
#include "platform/base/exception.h"

namespace animgraph {

class EClipboardException : public Exception {
 public:
  using Exception::Exception;
};

// What the clipboard held when it closed after a change, for a backend:
// the bytes of each memory block, and the bitmap with its palette.
struct TClipboardOffer {
  std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> Blocks;
  std::unique_ptr<TBitmap> Bitmap;  // none without CF_BITMAP
};

class TClipboardBackend {
 public:
  virtual ~TClipboardBackend() = default;
  // The clipboard closed with new content (perhaps none): offer it.
  virtual void Publish(TClipboardOffer offer) = 0;
  // The formats another program's content can be had in, when another
  // program's content stands on the clipboard; none while ours does.
  virtual std::optional<std::vector<std::uint16_t>> ForeignFormats() = 0;
  // One of those formats, brought in; empty when that failed. A bitmap may
  // come with a palette.
  virtual TClipboardData FetchForeign(std::uint16_t format, TPaletteHandle& palette) = 0;
};

// Installs the backend for the whole process (none: in-process only) and
// answers the one it replaces. Not while the clipboard is open.
std::unique_ptr<TClipboardBackend> SetClipboardBackend(std::unique_ptr<TClipboardBackend> backend);

// False when another thread has the clipboard open (or this one already).
bool OpenClipboard();
// False when this thread does not have it open. After a change the backend
// publishes the content.
bool CloseClipboard();
// Frees every format; needs the clipboard open.
bool EmptyClipboard();
// The handle held under format, still owned by the clipboard; null when the
// clipboard is not open by this thread or holds nothing there.
HANDLE GetClipboardData(std::uint16_t format);
// Takes data under format, replacing what was there: CF_BITMAP takes a
// bitmap, CF_PALETTE a palette, any other format a memory block. On success
// data is left empty; on refusal (clipboard not open by this thread, format
// 0, the wrong kind of handle) it stays with the caller.
bool SetClipboardData(std::uint16_t format, TClipboardData& data);
// Whether format can be had, as of the last open for other programs' content.
bool IsClipboardFormatAvailable(std::uint16_t format);
// The formats held, in number order; needs the clipboard open.
std::vector<std::uint16_t> ClipboardFormats();

// The clipboard as the GUI library wraps it. Open and Close nest.
class TClipboard {
 public:
  ~TClipboard();
  // EClipboardException "Cannot open clipboard" when it is taken.
  void Open();
  void Close();
  void Clear();
  bool HasFormat(std::uint16_t format);
  // Empties the clipboard and puts graphic on it: whatever the graphic adds
  // itself, then its own representation and palette.
  void Assign(TGraphic& graphic);
  // Loads graphic from the first of formats the clipboard has; false when it
  // has none of them.
  bool Paste(TGraphic& graphic, const std::vector<std::uint16_t>& formats);

 private:
  int FOpenCount = 0;
};

}  // namespace animgraph
