// Drawing a frame at its natural size onto a 24- or 32-bit bitmap straight
// from its indices: the picture the cached bitmap and its mask would give,
// without building either.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace animgraph {

namespace {

using TColorLookup = std::uint32_t[256];  // index -> blue | green << 8 | red << 16

// The first `count` entries from `rgb(i)` (red, green, blue), the rest
// black, as the 8-bit bitmap's color table would hold them.
template <typename TGet>
void FillLookup(std::size_t count, TGet rgb, TColorLookup lut) {
  count = std::min<std::size_t>(count, 256);
  for (std::size_t i = 0; i < count; ++i) {
    const auto [red, green, blue] = rgb(i);
    lut[i] = blue | static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(red) << 16;
  }
  std::fill(lut + count, lut + 256, 0u);
}

struct TRGB {
  std::uint8_t Red, Green, Blue;
};

// Most frames of an animation share one table of colors (the image
// palette, or the color table of the bitmaps built from it): its lookup is
// kept per thread, keyed by the entries themselves (comparing them costs
// less than converting them, and no address or version can go stale).
// Plain bytes, so that the per-thread copy needs no initialization check.
struct TKeptLookup {
  int CountPlusOne;  // 0: nothing kept yet
  std::uint8_t Entries[4 * 256];
  TColorLookup Lut;
};

// Fills `lut` from the 4-byte `entries`, whose colors `rgb(i)` reads. The
// copy on the caller's stack draws faster than the per-thread one: stores
// into the target cannot alias it.
template <typename TEntry, typename TGet>
void KeptLookup(TKeptLookup& kept, const TEntry* entries, int count, TGet rgb, TColorLookup lut) {
  static_assert(sizeof(TEntry) == 4, "entries are compared as 4 bytes each");
  count = std::min(std::max(count, 0), 256);
  const std::size_t bytes = sizeof(TEntry) * static_cast<std::size_t>(count);
  if (count + 1 != kept.CountPlusOne || (count > 0 && std::memcmp(kept.Entries, entries, bytes) != 0)) {
    if (count > 0) std::memcpy(kept.Entries, entries, bytes);
    kept.CountPlusOne = count + 1;
    FillLookup(static_cast<std::size_t>(count), rgb, kept.Lut);
  }
  std::memcpy(lut, kept.Lut, sizeof kept.Lut);
}

void LookupFromPalette(const TPalette* palette, TColorLookup lut) {
  thread_local TKeptLookup kept;
  static const TPaletteEntry kNone{};  // no palette: every index black
  const TPaletteEntry* e = palette != nullptr ? palette->Entries().data() : &kNone;
  const int count = palette != nullptr ? palette->EntryCount() : 0;
  KeptLookup(kept, e, count, [e](std::size_t i) { return TRGB{e[i].peRed, e[i].peGreen, e[i].peBlue}; }, lut);
}

void LookupFromTable(const std::vector<TRGBQuad>& table, TColorLookup lut) {
  thread_local TKeptLookup kept;
  const TRGBQuad* q = table.data();
  KeptLookup(kept, q, static_cast<int>(std::min<std::size_t>(table.size(), 256)),
             [q](std::size_t i) { return TRGB{q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue}; }, lut);
}

// The colors the frame's own table gives its palette, without building it.
void LookupFromColorMap(const TGIFColorMap& colors, TColorLookup lut) {
  FillLookup(static_cast<std::size_t>(colors.Count()), [&colors](std::size_t i) {
    const TGIFColor& c = colors.Entry(static_cast<int>(i));
    return TRGB{c.Red, c.Green, c.Blue};
  }, lut);
}

inline void Store3(std::uint8_t* p, std::uint32_t bgr) {
  p[0] = static_cast<std::uint8_t>(bgr);
  p[1] = static_cast<std::uint8_t>(bgr >> 8);
  p[2] = static_cast<std::uint8_t>(bgr >> 16);
}

// One opaque 32-bit pixel; its fourth byte stays as it was.
inline void Store4Keep(std::uint8_t* p, std::uint32_t bgr) {
  std::uint32_t old;
  std::memcpy(&old, p, sizeof old);
  old = (old & 0xFF000000u) | bgr;
  std::memcpy(p, &old, sizeof old);
}

// n >= 1 opaque pixels, kBytes a target pixel, and nothing past them. The
// fourth byte of a 32-bit pixel stays as it was.
template <int kBytes>
inline void DrawOpaque(const std::uint8_t* source, std::uint8_t* out, int n, const std::uint32_t* lut) {
  if (kBytes == 3) {
    // Two 24-bit pixels an 8-byte store, its last two bytes over the next
    // pixel, which is written after; then 4-byte stores likewise, and the
    // last pixel exactly. (Fewer stores than a pixel each, fewer shifts
    // than packing eight pixels into three stores.)
    int i = 0;
    for (; i + 2 < n; i += 2) {
      const std::uint64_t pair = lut[source[i]] | static_cast<std::uint64_t>(lut[source[i + 1]]) << 24;
      std::memcpy(out + 3 * i, &pair, sizeof pair);
    }
    for (; i + 1 < n; ++i) std::memcpy(out + 3 * i, &lut[source[i]], 4);
    Store3(out + 3 * (n - 1), lut[source[n - 1]]);
  } else {
    for (int i = 0; i < n; ++i) Store4Keep(out + 4 * i, lut[source[i]]);
  }
}

// Eight opaque 24-bit pixels, exactly their 24 bytes: 4-byte stores, each
// over the next pixel's first byte, the last pixel exactly. (Pairs as
// 8-byte stores measured slower here, between the tests of each group.)
inline void DrawEight3(const std::uint8_t* source, std::uint8_t* out, const std::uint32_t* lut) {
  for (int i = 0; i < 7; ++i) std::memcpy(out + 3 * i, &lut[source[i]], 4);
  Store3(out + 21, lut[source[7]]);
}

// One row of n pixels; `skip` is the transparent index, or -1.
template <int kBytes>
void DrawRow(const std::uint8_t* source, std::uint8_t* out, int n, const std::uint32_t* lut, int skip) {
  if (skip < 0) {
    DrawOpaque<kBytes>(source, out, n, lut);
    return;
  }
  // Eight indices at a time: sprites are runs of opaque and of transparent
  // pixels, and a run needs no test per pixel; only a group where both meet
  // is drawn pixel by pixel.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t skipBytes = kOnes * static_cast<std::uint8_t>(skip);
  // Draws the eight pixels from `at` unless all are transparent; answers
  // false when some but not all are.
  auto group = [&](int at) {
    std::uint64_t indices;
    std::memcpy(&indices, source + at, sizeof indices);
    if (indices == skipBytes) return true;
    const std::uint64_t x = indices ^ skipBytes;  // a zero byte where the index is transparent
    if (((x - kOnes) & ~x & (kOnes << 7)) != 0) return false;
    if (kBytes == 3)
      DrawEight3(source + at, out + 3 * at, lut);
    else
      DrawOpaque<kBytes>(source + at, out + kBytes * at, 8, lut);
    return true;
  };
  auto pixels = [&](int from, int to) {
    for (int k = from; k < to; ++k)
      if (source[k] != skip) Store3(out + kBytes * k, lut[source[k]]);
  };
  int i = 0;
  bool lastAlike = false;  // the last group of eight was all opaque or all transparent
  for (; i + 8 <= n; i += 8) {
    lastAlike = group(i);
    if (!lastAlike) pixels(i, i + 8);
  }
  // The tail as the last eight again behind a group of alike pixels, where
  // those eight are alike too: pixels drawn twice get the same colors.
  if (i < n && !(lastAlike && group(n - 8))) pixels(i, n);
}

}  // namespace

bool TGIFSubImage::DrawUnscaled(TCanvas& canvas, const TRect& place, bool transparent) {
  if (IsEmpty() || place.Width() != Width() || place.Height() != Height()) return false;
  if (FOwnerImage != nullptr && FOwnerImage->ShouldDither()) return false;
  HDC dc = canvas.Handle();
  TPixelMap* target = dc != nullptr ? dc->Bitmap() : nullptr;
  if (target == nullptr || (target->BitsPerPixel() != 24 && target->BitsPerPixel() != 32)) return false;

  TColorLookup lut;
  int skip = -1;
  bool haveColors = false;
  {
    std::lock_guard<std::recursive_mutex> hold(FRenderLock);
    if (FCachedBitmap != nullptr) {
      // A cached bitmap (perhaps copied from another frame) has the say on
      // the colors; one that is not plain 8 bits of the frame's size draws
      // itself.
      TPixelMap* cached = FCachedBitmap->Handle();
      if (cached == nullptr || cached->BitsPerPixel() != 8 || cached->Width() != Width() ||
          cached->Height() != Height() || FCachedBitmap->GetTransparent())
        return false;
      LookupFromTable(cached->ColorTable, lut);
      haveColors = true;
    } else if (FPaletteHandle == nullptr && FLocalColors.Count() > 0) {
      // A frame drawn once (the common case when playing) need not build
      // a palette just to read its colors back.
      LookupFromColorMap(FLocalColors, lut);
      haveColors = true;
    }
    // The mask marks the transparent index once built, or when the next
    // build makes it; an aborted build leaves neither, and the index shows.
    if (transparent && FHasTransparency && FControlExt != nullptr && (FMaskStale || FMaskBitmap != nullptr))
      skip = FControlExt->TransparentIndex();
  }
  if (!haveColors) LookupFromPalette(FramePalette(), lut);

  const TRect clip = dc->ClipBox();
  const int left = std::max({place.Left, clip.Left, 0});
  const int top = std::max({place.Top, clip.Top, 0});
  const int right = std::min({place.Right, clip.Right, target->Width()});
  const int bottom = std::min({place.Bottom, clip.Bottom, target->Height()});
  if (left < right && top < bottom) {
    const int bytes = target->BitsPerPixel() / 8;
    const int n = right - left;
    const std::size_t stride = static_cast<std::size_t>(target->Stride());
    const std::uint8_t* source =
        FPixels.get() + static_cast<std::size_t>(top - place.Top) * Width() + (left - place.Left);
    std::uint8_t* out = target->Row(top) + static_cast<std::size_t>(bytes) * left;
    for (int y = top; y < bottom; ++y, source += Width(), out += stride) {
      if (bytes == 3)
        DrawRow<3>(source, out, n, lut, skip);
      else
        DrawRow<4>(source, out, n, lut, skip);
    }
  }
  canvas.Changed();
  return true;
}

}  // namespace animgraph
