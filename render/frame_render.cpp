// A frame becomes an 8-bit bitmap with its palette and a transparency mask,
// built once and drawn scaled into its place or tiled.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "color/palettes.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "platform/graphics/canvas.h"
#include "platform/base/exception.h"
#include "platform/base/muldiv.h"
#include "render/masked_blit.h"
#include "render/painter_thread.h"
#include "render/render_rows.h"

namespace animgraph {

// ---- cache housekeeping ----

using TRenderLock = std::lock_guard<std::recursive_mutex>;

TBitmap& TGIFSubImage::NewCachedBitmap() {
  TRenderLock hold(FRenderLock);
  FCachedBitmap = std::make_unique<TBitmap>();
  return *FCachedBitmap;
}

void TGIFSubImage::DropCachedBitmap() {
  TRenderLock hold(FRenderLock);
  FCachedBitmap.reset();
  ++FCacheGeneration;
}

void TGIFSubImage::DropMask() {
  TRenderLock hold(FRenderLock);
  FMaskBitmap.reset();
  FMaskStale = true;
}

bool TGIFSubImage::MaskAvailable() {
  bool stale;
  {
    TRenderLock hold(FRenderLock);
    stale = FMaskStale && FHasTransparency;
  }
  if (stale) {
    DropCachedBitmap();
    RenderFrame();
  }
  TRenderLock hold(FRenderLock);
  return FMaskBitmap != nullptr;
}

void TGIFSubImage::SetFromGraphic(TGraphic* graphic) {
  DropCachedBitmap();
  if (graphic != nullptr) Assign(graphic);
}

// ---- palette ----

const TPalette* TGIFSubImage::FramePalette() {
  {
    TRenderLock hold(FRenderLock);
    if (FCachedBitmap != nullptr && FCachedBitmap->GetPalette() != nullptr) return FCachedBitmap->GetPalette();
    if (FPaletteHandle != nullptr) return FPaletteHandle.get();
    if (FOwnerImage != nullptr && FOwnerImage->ShouldDither()) {
      FPaletteHandle = WebCubePalette();
      return FPaletteHandle.get();
    }
    if (FLocalColors.Count() > 0) {
      FPaletteHandle = FLocalColors.MakePaletteHandle();
      return FPaletteHandle.get();
    }
  }
  return FOwnerImage != nullptr ? FOwnerImage->GetPalette() : nullptr;
}

void TGIFSubImage::SetFramePalette(TPaletteHandle palette) {
  // Clearing a palette the frame does not have still drops a bitmap built
  // from the image palette: the colors behind it may have changed.
  bool dropped = false;
  TPaletteHandle old;
  {
    TRenderLock hold(FRenderLock);
    if (palette == nullptr && FPaletteHandle == nullptr && FCachedBitmap == nullptr) return;
    old = std::exchange(FPaletteHandle, std::move(palette));
    ++FCacheGeneration;
    if (FCachedBitmap != nullptr && FCachedBitmap->GetPalette() != FPaletteHandle.get()) {
      FCachedBitmap.reset();
      dropped = true;
    }
  }
  // A painter stopped from inside one of its calls may still be rendering
  // with the old palette.
  if (FOwnerImage != nullptr) FOwnerImage->RetirePalette(std::move(old));
  if (dropped) {
    if (FOwnerImage != nullptr) {
      FOwnerImage->PaletteModified = true;
      FOwnerImage->Changed(this);
    }
  }
}

TPaletteHandle TGIFSubImage::TakeFramePalette() {
  TRenderLock hold(FRenderLock);
  ++FCacheGeneration;
  return std::move(FPaletteHandle);
}

// ---- building ----

TBitmap* TGIFSubImage::RenderFrame() {
  std::uint32_t generation;
  {
    TRenderLock hold(FRenderLock);
    if (FCachedBitmap != nullptr || IsEmpty()) return FCachedBitmap.get();
    generation = FCacheGeneration;
  }
  TAnimgraph* image = FOwnerImage;
  if (image != nullptr) image->ReportProgress(this, psStarting, 0, false, sProgressRendering);
  // The ending notification goes out whatever happened.
  auto finish = [this, image](std::uint8_t percent) {
    if (image == nullptr) return;
    const bool paletteModified = image->PaletteModified.exchange(false);
    image->ReportProgress(this, psEnding, percent, paletteModified, sProgressRendering);
    // Once asked for, the redraw after a palette change is not asked again.
    if (paletteModified) image->Changed(this);
  };
  std::unique_ptr<TBitmap> built;
  try {
    built = image != nullptr && image->ShouldDither() ? BuildDitheredBitmap() : BuildPlainBitmap();
  } catch (const TPainterImageGone&) {
    throw;  // a handler destroyed the image: touch nothing of it
  } catch (const EAbort&) {
    finish(0);
    return nullptr;  // a progress handler cancelled
  } catch (...) {
    finish(0);
    throw;
  }
  {
    // Unless another thread was first, or the caches were dropped meanwhile
    // (a handler of the progress changed the flags or the palettes).
    TRenderLock hold(FRenderLock);
    if (FCachedBitmap == nullptr && FCacheGeneration == generation) FCachedBitmap = std::move(built);
  }
  finish(100);
  // Read again: a handler of the ending notification may have dropped it.
  TRenderLock hold(FRenderLock);
  return FCachedBitmap.get();
}

namespace {

// The transparency bits of eight indices, the first in the high bit.
inline std::uint8_t TransparentBits(const std::uint8_t* source, std::uint64_t transparentBytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t group;
  std::memcpy(&group, source, sizeof group);
  const std::uint64_t x = group ^ transparentBytes;              // a zero byte where transparent
  const std::uint64_t opaque = (((x & kLow7) + kLow7) | x) & ~kLow7;  // the high bit of each other byte
  const std::uint64_t transparent = (~opaque & ~kLow7) >> 7;     // bit 0 of each transparent byte
  // Byte k's bit to bit 7 - k (little-endian: the first index is byte 0).
  return static_cast<std::uint8_t>((transparent * 0x8040201008040201u) >> 56);
}

}  // namespace

std::unique_ptr<TBitmap> TGIFSubImage::BuildPlainBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  const int width = Width();
  const int height = Height();
  if (static_cast<long>(width) * height > kLargeFramePixels) bitmap->SetPixelFormat(pf1bit);

  // The 8-bit pixel map is filled in place: the frame's palette as its
  // color table (the first 256 entries, the rest black), its rows the
  // frame's indices.
  auto image = std::make_unique<TPixelMap>(width, height, 8);
  if (const TPalette* palette = FramePalette()) {
    const int taken = std::min(std::max(palette->EntryCount(), 0), 256);
    for (int i = 0; i < taken; ++i) {
      const TPaletteEntry& e = palette->Entries()[static_cast<std::size_t>(i)];
      TRGBQuad& q = image->ColorTable[static_cast<std::size_t>(i)];
      q.rgbBlue = e.peBlue;
      q.rgbGreen = e.peGreen;
      q.rgbRed = e.peRed;
    }
  }

  bool buildMask;
  {
    TRenderLock hold(FRenderLock);
    buildMask = FMaskStale && FHasTransparency && FMaskBitmap == nullptr;
    FMaskStale = false;
  }
  const int transparent = buildMask && FControlExt != nullptr ? FControlExt->TransparentIndex() : -1;
  const std::uint64_t transparentBytes = 0x0101010101010101u * static_cast<std::uint8_t>(transparent);
  const int stride = MaskStride(width);
  std::vector<std::uint8_t> mask;
  if (buildMask) mask.assign(static_cast<std::size_t>(height) * stride, 0);
  bool anyTransparent = false;

  const std::uint8_t* source = FPixels.get();
  std::uint8_t* row = image->Row(0);
  const std::size_t rowStride = static_cast<std::size_t>(image->Stride());
  for (int y = 0; y < height; ++y, source += width, row += rowStride) {
    if (y % 32 == 0 && FOwnerImage != nullptr) {
      FOwnerImage->ReportProgress(this, psRunning, RowPercent(y, height), false, sProgressRendering);
    }
    std::memcpy(row, source, static_cast<std::size_t>(width));
    if (transparent < 0) continue;  // no mask, or nothing transparent
    // Eight indices a mask byte, the last byte from the tail bit by bit.
    std::uint8_t* out = mask.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t any = 0;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      const std::uint8_t bits = TransparentBits(source + x, transparentBytes);
      *out++ = bits;
      any |= bits;
    }
    std::uint8_t bits = 0;
    for (std::uint8_t bit = 0x80; x < width; ++x, bit >>= 1)
      if (source[x] == transparent) bits |= bit;
    if (bits != 0) *out = bits;
    anyTransparent |= (any | bits) != 0;
  }
  if (buildMask && anyTransparent) {
    TBitmapHandle maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
    CheckGDIResult(maskBitmap.get());
    TRenderLock hold(FRenderLock);
    if (FMaskBitmap == nullptr) FMaskBitmap = std::move(maskBitmap);
  }
  bitmap->SetHandle(std::move(image));
  return bitmap;
}

// ---- drawing ----

TRect TGIFSubImage::PlaceInRect(const TRect& dest) const {
  const int w = FOwnerImage != nullptr ? FOwnerImage->GetWidth() : 0;
  const int h = FOwnerImage != nullptr ? FOwnerImage->GetHeight() : 0;
  const int rw = dest.Width();
  const int rh = dest.Height();
  // Unscaled, the usual case, MulDiv answers v itself: spare its divisions.
  auto scale = [](int v, int to, int from) { return to == from && from != 0 ? v : MulDiv(v, to, from); };
  return TRect{dest.Left + scale(Left(), rw, w), dest.Top + scale(Top(), rh, h),
               dest.Left + scale(Left() + Width(), rw, w), dest.Top + scale(Top() + Height(), rh, h)};
}

void TGIFSubImage::DrawFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  if (tile) {
    StretchFrame(canvas, rect, transparent, true);
    return;
  }
  const TRect place = PlaceInRect(rect);
  if (!DrawUnscaled(canvas, place, transparent)) StretchFrame(canvas, place, transparent, false);
}

void TGIFSubImage::StretchFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile) {
  const int imageWidth = FOwnerImage != nullptr ? FOwnerImage->GetWidth() : Width();
  const int imageHeight = FOwnerImage != nullptr ? FOwnerImage->GetHeight() : Height();
  // Tiles start at the frame's own place and step by the image size; the last
  // column and row may reach past rect.
  auto forEachTile = [&](auto drawTile) {
    if (imageWidth <= 0 || imageHeight <= 0) return;
    for (int left = rect.Left + Left(); left < rect.Right; left += imageWidth) {
      for (int top = rect.Top + Top(); top < rect.Bottom; top += imageHeight) {
        drawTile(TRect{left, top, left + Width(), top + Height()});
      }
    }
  };

  if (transparent && FHasTransparency && MaskAvailable()) {
    TBitmap* bitmap = RenderFrame();
    if (bitmap == nullptr || canvas.Handle() == nullptr) return;
    TDeviceContextHandle maskDC = CreateCompatibleDC(GetScreenDC());
    CheckGDIResult(maskDC.get());
    TPixelMap* previous = maskDC->SelectBitmap(FMaskBitmap.get());
    HDC source = bitmap->Canvas().Handle();
    auto blit = [&](const TRect& r) {
      MaskedStretchBlit(canvas.Handle(), r.Left, r.Top, r.Width(), r.Height(), source, 0, 0, Width(), Height(),
                        maskDC.get(), 0, 0);
    };
    if (tile) {
      forEachTile(blit);
    } else {
      blit(rect);
    }
    maskDC->SelectBitmap(previous);
    canvas.Changed();
    return;
  }

  TBitmap* bitmap = RenderFrame();
  if (bitmap == nullptr) return;
  if (tile) {
    forEachTile([&](const TRect& r) { canvas.StretchDraw(r, *bitmap); });
  } else {
    canvas.StretchDraw(rect, *bitmap);
  }
}

bool MaskedStretchBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       HDC mask, int mx, int my) {
  // One transfer keeps the composition rule: mask bit 1 keeps the
  // destination, 0 takes the source, stretched to the destination size.
  MaskedStretchTransfer(dst, x, y, width, height, src, sx, sy, sw, sh, mask, mx, my);
  return true;
}

}  // namespace animgraph
