/*
 * Implements device contexts as in-process objects that point at a selected bitmap, palette and
 * font, along with the screen context and the error code. Contexts enter themselves in the object
 * registry while they live, and GetDeviceCaps and CreateCompatibleDC consult it to reject other
 * handles. The select and set methods return the previous value, so callers can put it back
 * afterwards.
 */
#include "platform/graphics/gdi.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/base/object_registry.h"

namespace animgraph {
namespace {

// Kept per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local std::uint32_t gLastError = 0;
std::atomic<int> gScreenBitsPerPixel{kDeviceBitsPerPixel};

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct TScreen {
  // Declared before Context and therefore destroyed after it, so the context does not outlive its
  // selected bitmap.
  TPixelMap Surface{kScreenWidth, kScreenHeight, kDeviceBitsPerPixel};
  TDeviceContext Context{TDeviceContext::dcDisplay};
  TScreen() { Context.SelectBitmap(&Surface); }
};

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  // Disjoint inputs give crossed edges: columns 0 to 10 and 20 to 30 yield Left 20, Right 10. Such
  // results become the one default rectangle.
  return r.IsEmpty() ? TRect{} : r;
}

}  // namespace

TDeviceContext::TDeviceContext(TKind kind) : FKind(kind) {
  RegisterObject(this, kind == dcDisplay ? OBJ_DC : OBJ_MEMDC);
}

TDeviceContext::~TDeviceContext() { UnregisterObject(this); }

TPixelMap* TDeviceContext::SelectBitmap(TPixelMap* bitmap) { return std::exchange(FBitmap, bitmap); }

const TPalette* TDeviceContext::SelectPalette(const TPalette* palette, bool) { return std::exchange(FPalette, palette); }

int TDeviceContext::RealizePalette() { return FPalette ? FPalette->EntryCount() : 0; }

TColor TDeviceContext::SetTextColor(TColor color) { return std::exchange(FTextColor, ColorToRGB(color)); }

TColor TDeviceContext::SetBkColor(TColor color) { return std::exchange(FBkColor, ColorToRGB(color)); }

int TDeviceContext::SetBkMode(int mode) { return std::exchange(FBkMode, mode); }

TLogFont TDeviceContext::SelectFont(const TLogFont& font) { return std::exchange(FFont, font); }

TRect TDeviceContext::ClipBox() const {
  if (FBitmap == nullptr) return {};
  TRect bounds{0, 0, FBitmap->Width(), FBitmap->Height()};
  // An empty FClipRect means no clipping is set, so the whole bitmap is the clip box.
  return FClipRect.IsEmpty() ? (bounds.IsEmpty() ? TRect{} : bounds) : Intersect(FClipRect, bounds);
}

int GetObjectType(const void* handle) { return RegisteredType(handle); }

HDC GetScreenDC() {
  static TScreen screen;  // made on first use; the initialization is thread-safe
  return &screen.Context;
}

void SetScreenBitsPerPixel(int bits) { gScreenBitsPerPixel.store(bits); }

int GetDeviceCaps(HDC dc, int index) {
  int type = GetObjectType(dc);
  if (type != OBJ_DC && type != OBJ_MEMDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (index) {
    case BITSPIXEL:
      // A memory context answers with its bitmap's depth; the display, or a memory context with
      // nothing selected, answers with the adjustable screen depth.
      if (dc->Kind() == TDeviceContext::dcMemory && dc->Bitmap() != nullptr) return dc->Bitmap()->BitsPerPixel();
      return gScreenBitsPerPixel.load();
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

TDeviceContextHandle CreateCompatibleDC(HDC dc) {
  if (dc != nullptr) {
    int type = GetObjectType(dc);
    if (type != OBJ_DC && type != OBJ_MEMDC) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  // The new context has no bitmap yet, so its clip box is empty until the caller selects one.
  return std::make_unique<TDeviceContext>(TDeviceContext::dcMemory);
}

void GdiFlush() {}

std::uint32_t GetLastError() { return gLastError; }

void SetLastError(std::uint32_t code) { gLastError = code; }

std::string SystemErrorMessage(std::uint32_t code) {
  switch (code) {
    case ERROR_NOT_ENOUGH_MEMORY:
      return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect.";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid.";
    default:
      return {};
  }
}

}  // namespace animgraph
