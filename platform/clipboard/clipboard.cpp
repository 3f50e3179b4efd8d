/*
 * Keeps clipboard content in one process-wide store behind a mutex; reading, setting and emptying
 * succeed only on the thread that opened it. Opening asks the backend whether another program's
 * content has replaced ours, reading fetches such content on demand into the same map, and closing
 * after a change hands the backend a copy. TClipboard layers a nesting count on these functions,
 * so its Assign and Paste work alone or inside an outer Open.
 */
#include "platform/clipboard/clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/graphics/gdi.h"

namespace animgraph {
namespace {

struct TClipboardStore {
  std::mutex Lock;
  bool IsOpen = false;
  std::thread::id OpenBy;
  bool Changed = false;
  std::map<std::uint16_t, TClipboardData> Entries;
  // Another program's formats not fetched yet.
  std::vector<std::uint16_t> Foreign;
  std::unique_ptr<TClipboardBackend> Backend;

  // Call with Lock held: it reads IsOpen and OpenBy without locking.
  bool OpenHere() const { return IsOpen && OpenBy == std::this_thread::get_id(); }
};

TClipboardStore& Store() {
  static TClipboardStore store;
  return store;
}

bool KindFits(std::uint16_t format, const TClipboardData& data) {
  if (format == CF_BITMAP) return data.Bitmap() != nullptr;
  if (format == CF_PALETTE) return data.Palette() != nullptr;
  return data.Block() != nullptr;
}

// Copies rather than moves, because the entries stay in the store for later reads in this process.
// A palette held under CF_PALETTE matches neither branch and so is not offered as an entry of its
// own.
TClipboardOffer MakeOffer(const std::map<std::uint16_t, TClipboardData>& entries) {
  TClipboardOffer offer;
  for (const auto& [format, data] : entries) {
    if (data.Block() != nullptr) {
      TGlobalLock lock(data.Block());
      const std::size_t size = GlobalSize(data.Block());
      offer.Blocks.emplace_back(format, std::vector<std::uint8_t>(lock.Bytes(), lock.Bytes() + size));
    } else if (format == CF_BITMAP && data.Bitmap() != nullptr) {
      offer.Bitmap = std::make_unique<TBitmap>();
      offer.Bitmap->SetHandle(std::make_unique<TPixelMap>(*data.Bitmap()));
    }
  }
  return offer;
}

}  // namespace

std::unique_ptr<TClipboardBackend> SetClipboardBackend(std::unique_ptr<TClipboardBackend> backend) {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  std::swap(s.Backend, backend);
  // These formats were listed by the backend just replaced, so the new one cannot be asked for
  // them. Our own entries stay.
  s.Foreign.clear();
  return backend;
}

bool OpenClipboard() {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  if (s.IsOpen) return false;
  s.IsOpen = true;
  s.OpenBy = std::this_thread::get_id();
  s.Changed = false;
  if (s.Backend != nullptr) {
    // Another program took the clipboard since we last looked: our content
    // is gone, its content is fetched format by format when asked for.
    if (std::optional<std::vector<std::uint16_t>> foreign = s.Backend->ForeignFormats()) {
      // Even an empty foreign list drops our entries; only nullopt keeps them.
      s.Entries.clear();
      s.Foreign = std::move(*foreign);
    } else {
      s.Foreign.clear();
    }
  }
  return true;
}

bool CloseClipboard() {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  if (!s.OpenHere()) return false;
  s.IsOpen = false;
  s.OpenBy = std::thread::id();
  // Lock is still held here, so no other thread can open the clipboard until Publish returns, and
  // a backend must not call these functions from Publish: the mutex is not recursive.
  if (s.Changed && s.Backend != nullptr) s.Backend->Publish(MakeOffer(s.Entries));
  s.Changed = false;
  return true;
}

bool EmptyClipboard() {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  if (!s.OpenHere()) return false;
  s.Entries.clear();
  s.Foreign.clear();
  // Set even if nothing was held, so that closing publishes an empty offer.
  s.Changed = true;
  return true;
}

HANDLE GetClipboardData(std::uint16_t format) {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  if (!s.OpenHere()) return nullptr;
  auto held = s.Entries.find(format);
  if (held != s.Entries.end()) return held->second.Handle();
  auto foreign = std::find(s.Foreign.begin(), s.Foreign.end(), format);
  if (foreign == s.Foreign.end() || s.Backend == nullptr) return nullptr;
  // Erased before the fetch, so after a failure the format also stops counting as available until
  // an open lists it again.
  s.Foreign.erase(foreign);  // asked once; a failed fetch is not retried
  TPaletteHandle palette;
  TClipboardData data = s.Backend->FetchForeign(format, palette);
  if (data.Empty() || !KindFits(format, data)) return nullptr;
  if (palette != nullptr && s.Entries.count(CF_PALETTE) == 0) s.Entries.emplace(CF_PALETTE, std::move(palette));
  // Changed stays as it was: fetched content alone is not published back on close. The handle
  // belongs to the map entry and lasts until that entry is replaced or cleared.
  return s.Entries.emplace(format, std::move(data)).first->second.Handle();
}

bool SetClipboardData(std::uint16_t format, TClipboardData& data) {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  if (!s.OpenHere() || format == 0 || !KindFits(format, data)) return false;
  s.Entries[format] = std::move(data);
  // Leaves the caller's object in a definite empty state instead of a moved-from one.
  data = TClipboardData();
  s.Changed = true;
  return true;
}

// Works without opening. A foreign format counts from its listing alone, so a later
// GetClipboardData can still return null.
bool IsClipboardFormatAvailable(std::uint16_t format) {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  return s.Entries.count(format) != 0 || std::find(s.Foreign.begin(), s.Foreign.end(), format) != s.Foreign.end();
}

std::vector<std::uint16_t> ClipboardFormats() {
  TClipboardStore& s = Store();
  std::lock_guard<std::mutex> hold(s.Lock);
  std::vector<std::uint16_t> formats;
  if (!s.OpenHere()) return formats;
  for (const auto& entry : s.Entries) formats.push_back(entry.first);
  for (std::uint16_t f : s.Foreign)
    if (s.Entries.count(f) == 0) formats.push_back(f);
  std::sort(formats.begin(), formats.end());
  return formats;
}

TClipboard::~TClipboard() {
  // One call is enough at any depth, since nested opens took the clipboard only once.
  if (FOpenCount > 0) CloseClipboard();
}

void TClipboard::Open() {
  // Throws before the count is raised, so a failed Open needs no Close.
  if (FOpenCount == 0 && !OpenClipboard()) throw EClipboardException("Cannot open clipboard");
  ++FOpenCount;
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount == 0) CloseClipboard();
}

// Inside an outer Open the inner Close only lowers the count, and publishing waits for the
// outermost one.
void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  Close();
}

bool TClipboard::HasFormat(std::uint16_t format) { return IsClipboardFormatAvailable(format); }

namespace {

// Closes on every way out.
class TOpenScope {
 public:
  explicit TOpenScope(TClipboard& clipboard) : FClipboard(clipboard) { FClipboard.Open(); }
  ~TOpenScope() { FClipboard.Close(); }
  TOpenScope(const TOpenScope&) = delete;
  TOpenScope& operator=(const TOpenScope&) = delete;

 private:
  TClipboard& FClipboard;
};

}  // namespace

void TClipboard::Assign(TGraphic& graphic) {
  TOpenScope open(*this);
  // Must precede SaveToClipboardFormat, or it would wipe formats the graphic puts on by itself
  // during that call.
  EmptyClipboard();
  std::uint16_t format = 0;
  TClipboardData data;
  TPaletteHandle palette;
  graphic.SaveToClipboardFormat(format, data, palette);
  if (format != 0 && !data.Empty()) SetClipboardData(format, data);
  if (palette != nullptr) {
    TClipboardData held(std::move(palette));
    SetClipboardData(CF_PALETTE, held);
  }
}

bool TClipboard::Paste(TGraphic& graphic, const std::vector<std::uint16_t>& formats) {
  TOpenScope open(*this);
  // The caller's order decides: with two formats available, the one earlier in the list is loaded.
  for (std::uint16_t format : formats) {
    if (!IsClipboardFormatAvailable(format)) continue;
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) continue;  // another program's offer that could not be had
    // Asked for after the data, because fetching a foreign bitmap may store the palette that came
    // with it.
    HANDLE palette = GetClipboardData(CF_PALETTE);
    graphic.LoadFromClipboardFormat(format, data,
                                    GetObjectType(palette) == OBJ_PAL ? static_cast<const TPalette*>(palette) : nullptr);
    return true;
  }
  return false;
}

}  // namespace animgraph
