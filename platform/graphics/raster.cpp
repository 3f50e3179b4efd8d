#include "platform/graphics/gdi.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/graphics/nearest_color.h"

namespace animgraph {
namespace {

constexpr TColor kAllOnes = 0xFFFFFF;

bool IsLiveContext(HDC dc) {
  int type = GetObjectType(dc);
  return type == OBJ_DC || type == OBJ_MEMDC;
}

bool KnownRop(std::uint32_t rop) {
  switch (rop) {
    case SRCCOPY:
    case SRCPAINT:
    case SRCAND:
    case SRCINVERT:
    case NOTSRCCOPY:
    case BLACKNESS:
    case WHITENESS:
      return true;
    default:
      return false;
  }
}

bool RopUsesSource(std::uint32_t rop) { return rop != BLACKNESS && rop != WHITENESS; }
bool RopUsesDestination(std::uint32_t rop) { return rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT; }

// Which destination pixels a transfer reaches and where each one reads:
// columns [Left, Right) and rows [Top, Bottom) of the destination, the
// source column of every one of those columns, and the source row of a
// destination row. Columns and rows whose source lies outside the source
// bitmap are trimmed away (the mapping is monotonic, so what is left is one
// interval).
struct TTransferPlan {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  const int* SourceColumns = nullptr;  // Width() entries
  bool Unstretched = false;  // SourceColumns[i] == SourceColumns[0] + i
  int Y = 0, Height = 0, SourceY = 0, SourceHeight = 0;

  int SourceRow(int y) const {
    return static_cast<int>(SourceY + static_cast<std::int64_t>(y - Y) * SourceHeight / Height);
  }
  int Width() const { return Right - Left; }
};

// Storage for the column tables of a transfer, kept by each thread: a
// transfer runs to its end without calling out, so one of each at a time is
// enough, and only a wider transfer than any before allocates.
struct TColumnStorage {
  std::vector<int> Source, Mask;
};

TColumnStorage& ColumnStorage() {
  thread_local TColumnStorage storage;
  return storage;
}

// Nearest-neighbour pick: source x = sx + (dx * sw) / dw, dx counted from
// the destination rectangle's own left edge.
std::int64_t PickSource(std::int64_t s, std::int64_t sourceLength, std::int64_t d, std::int64_t length) {
  return s + d * sourceLength / length;
}

bool MakePlan(const TRect& clip, int x, int y, int width, int height, int sx, int sy, int sw, int sh, int sourceWidth,
              int sourceHeight, TTransferPlan& plan) {
  std::int64_t left = std::max<std::int64_t>(clip.Left, x);
  std::int64_t right = std::min<std::int64_t>(clip.Right, static_cast<std::int64_t>(x) + width);
  std::int64_t top = std::max<std::int64_t>(clip.Top, y);
  std::int64_t bottom = std::min<std::int64_t>(clip.Bottom, static_cast<std::int64_t>(y) + height);
  auto inColumns = [&](std::int64_t dx) {
    std::int64_t s = PickSource(sx, sw, dx - x, width);
    return s >= 0 && s < sourceWidth;
  };
  auto inRows = [&](std::int64_t dy) {
    std::int64_t s = PickSource(sy, sh, dy - y, height);
    return s >= 0 && s < sourceHeight;
  };
  while (left < right && !inColumns(left)) ++left;
  while (left < right && !inColumns(right - 1)) --right;
  while (top < bottom && !inRows(top)) ++top;
  while (top < bottom && !inRows(bottom - 1)) --bottom;
  if (left >= right || top >= bottom) return false;
  plan.Left = static_cast<int>(left), plan.Right = static_cast<int>(right);
  plan.Top = static_cast<int>(top), plan.Bottom = static_cast<int>(bottom);
  plan.Y = y, plan.Height = height, plan.SourceY = sy, plan.SourceHeight = sh;
  std::vector<int>& columns = ColumnStorage().Source;
  if (columns.size() < static_cast<std::size_t>(right - left)) columns.resize(static_cast<std::size_t>(right - left));
  for (std::int64_t dx = left; dx < right; ++dx)
    columns[static_cast<std::size_t>(dx - left)] = static_cast<int>(PickSource(sx, sw, dx - x, width));
  plan.SourceColumns = columns.data();
  plan.Unstretched = sw == width;
  return true;
}

// ---- Generic path: one row at a time as packed RGB colors. A monochrome
// destination carries its bits as 0 / 0xFFFFFF, so every bitwise rop works
// on it unchanged and the stored bit is the low bit of the result.

// The colors a source row's indices stand for, already converted for the
// destination.
std::vector<TColor> SourceLookup(const TPixelMap& src, HDC srcDC, HDC dstDC, bool monoDst) {
  std::vector<TColor> lut(src.ColorTable.size());
  if (src.BitsPerPixel() == 1 && lut.size() == 2) {
    // A monochrome source is painted with the destination's text and
    // background colors, or its bits kept as they are on a monochrome one.
    lut[0] = monoDst ? 0 : dstDC->TextColor() & kAllOnes;
    lut[1] = monoDst ? kAllOnes : dstDC->BkColor() & kAllOnes;
    return lut;
  }
  TColor background = srcDC->BkColor() & kAllOnes;
  for (std::size_t i = 0; i < lut.size(); ++i) {
    TColor c = QuadToColor(src.ColorTable[i]);
    lut[i] = monoDst ? (c == background ? kAllOnes : 0) : c;
  }
  return lut;
}

void FetchSourceRow(const TPixelMap& src, int sy, const int* columns, int n, const std::vector<TColor>& lut,
                    bool monoDst, TColor background, TColor* out) {
  const std::uint8_t* row = src.Row(sy);
  switch (src.BitsPerPixel()) {
    case 1:
      for (int i = 0; i < n; ++i) out[i] = lut[(row[columns[i] >> 3] >> (7 - (columns[i] & 7))) & 1];
      return;
    case 4:
      for (int i = 0; i < n; ++i) out[i] = lut[(row[columns[i] >> 1] >> ((columns[i] & 1) ? 0 : 4)) & 0x0F];
      return;
    case 8:
      for (int i = 0; i < n; ++i) out[i] = lut[row[columns[i]]];
      return;
    default: {
      std::size_t bytes = static_cast<std::size_t>(src.BitsPerPixel() / 8);
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = row + bytes * static_cast<std::size_t>(columns[i]);
        out[i] = RGB(p[2], p[1], p[0]);
      }
      if (monoDst)
        for (int i = 0; i < n; ++i) out[i] = out[i] == background ? kAllOnes : 0;
      return;
    }
  }
}

void FetchDestinationRow(const TPixelMap& dst, int y, int x0, int n, TColor* out) {
  const std::uint8_t* row = dst.Row(y);
  const std::vector<TRGBQuad>& table = dst.ColorTable;
  switch (dst.BitsPerPixel()) {
    case 1:
      for (int i = 0, x = x0; i < n; ++i, ++x) out[i] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? kAllOnes : 0;
      return;
    case 4:
      for (int i = 0, x = x0; i < n; ++i, ++x) out[i] = QuadToColor(table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]);
      return;
    case 8:
      for (int i = 0, x = x0; i < n; ++i, ++x) out[i] = QuadToColor(table[row[x]]);
      return;
    default: {
      std::size_t bytes = static_cast<std::size_t>(dst.BitsPerPixel() / 8);
      const std::uint8_t* p = row + bytes * static_cast<std::size_t>(x0);
      for (int i = 0; i < n; ++i, p += bytes) out[i] = RGB(p[2], p[1], p[0]);
      return;
    }
  }
}

void StoreIndex(std::uint8_t* row, int bitsPerPixel, int x, std::uint8_t index) {
  switch (bitsPerPixel) {
    case 1: {
      auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = index ? static_cast<std::uint8_t>(row[x >> 3] | bit) : static_cast<std::uint8_t>(row[x >> 3] & ~bit);
      return;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index) : static_cast<std::uint8_t>((b & 0x0F) | index << 4);
      return;
    }
    default:
      row[x] = index;
  }
}

// Stores n colors from x0; keep (when given) marks pixels left alone.
void StoreDestinationRow(TPixelMap& dst, int y, int x0, int n, const TColor* in, const std::uint8_t* keep,
                         std::optional<TNearestColorCache>& nearest) {
  std::uint8_t* row = dst.Row(y);
  int bpp = dst.BitsPerPixel();
  for (int i = 0; i < n; ++i) {
    if (keep && keep[i]) continue;
    int x = x0 + i;
    if (bpp == 1) {
      StoreIndex(row, 1, x, static_cast<std::uint8_t>(in[i] & 1));
    } else if (bpp <= 8) {
      StoreIndex(row, bpp, x, nearest->Index(in[i]));
    } else {
      std::uint8_t* p = row + static_cast<std::size_t>(bpp / 8) * static_cast<std::size_t>(x);
      p[0] = GetBValue(in[i]), p[1] = GetGValue(in[i]), p[2] = GetRValue(in[i]);
    }
  }
}

void ApplyRop(std::uint32_t rop, const TColor* s, TColor* d, int n) {
  switch (rop) {
    case SRCCOPY:
      std::copy(s, s + n, d);
      break;
    case SRCPAINT:
      for (int i = 0; i < n; ++i) d[i] |= s[i];
      break;
    case SRCAND:
      for (int i = 0; i < n; ++i) d[i] &= s[i];
      break;
    case SRCINVERT:
      for (int i = 0; i < n; ++i) d[i] ^= s[i];
      break;
    case NOTSRCCOPY:
      for (int i = 0; i < n; ++i) d[i] = ~s[i] & kAllOnes;
      break;
    case BLACKNESS:
      std::fill(d, d + n, 0);
      break;
    default:  // WHITENESS
      std::fill(d, d + n, kAllOnes);
      break;
  }
}

// Where each column of the plan reads the mask: a bit index, or -1 outside
// the mask (kept, like a 1).
struct TMaskPlan {
  const TPixelMap* Mask = nullptr;
  TColor Background = 0;
  const int* Columns = nullptr;
  int Count = 0;
  int RowOffset = 0;  // mask row = source row + RowOffset

  bool Make(const TTransferPlan& plan, const TPixelMap& mask, HDC maskDC, int sx, int sy, int mx, int my) {
    Mask = &mask;
    Background = maskDC->BkColor() & kAllOnes;
    Count = plan.Width();
    std::vector<int>& columns = ColumnStorage().Mask;
    if (columns.size() < static_cast<std::size_t>(Count)) columns.resize(static_cast<std::size_t>(Count));
    Columns = columns.data();
    for (int i = 0; i < Count; ++i) {
      std::int64_t m = static_cast<std::int64_t>(mx) + plan.SourceColumns[i] - sx;
      columns[static_cast<std::size_t>(i)] = (m >= 0 && m < mask.Width()) ? static_cast<int>(m) : -1;
    }
    std::int64_t offset = static_cast<std::int64_t>(my) - sy;
    if (offset < -(std::int64_t{1} << 31) || offset >= (std::int64_t{1} << 31)) return false;
    RowOffset = static_cast<int>(offset);
    return true;
  }

  // Every column inside the mask, one after the other.
  bool Contiguous() const {
    return Count > 0 && Columns[0] >= 0 && Columns[Count - 1] >= 0 && Columns[Count - 1] - Columns[0] == Count - 1;
  }

  // The mask row under a source row; none outside the mask (all kept).
  const std::uint8_t* RowOf(int sourceRow) const {
    std::int64_t m = static_cast<std::int64_t>(sourceRow) + RowOffset;
    return (m < 0 || m >= Mask->Height()) ? nullptr : Mask->Row(static_cast<int>(m));
  }

  // keep[i] = 1 where the destination stays.
  void KeepFlags(int sourceRow, std::uint8_t* keep) const {
    int n = Count;
    const std::uint8_t* row = RowOf(sourceRow);
    if (row == nullptr) {
      std::fill(keep, keep + n, 1);
      return;
    }
    if (Mask->BitsPerPixel() == 1) {
      for (int i = 0; i < n; ++i) {
        int c = Columns[i];
        keep[i] = c < 0 ? 1 : static_cast<std::uint8_t>((row[c >> 3] >> (7 - (c & 7))) & 1);
      }
      return;
    }
    int y = sourceRow + RowOffset;
    // A mask of another depth counts its background color as 1.
    for (int i = 0; i < n; ++i) {
      int c = Columns[i];
      keep[i] = c < 0 ? 1 : static_cast<std::uint8_t>((Mask->PixelColor(c, y) & kAllOnes) == Background);
    }
  }
};

void GenericTransfer(const TTransferPlan& plan, TPixelMap& dst, HDC dstDC, const TPixelMap* src, HDC srcDC,
                     std::uint32_t rop, const TMaskPlan* mask) {
  int n = plan.Width();
  bool monoDst = dst.BitsPerPixel() == 1;
  std::vector<TColor> source(static_cast<std::size_t>(n)), result(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> keep(mask ? static_cast<std::size_t>(n) : 0);
  std::vector<TColor> lut;
  TColor background = 0;
  if (src) {
    lut = SourceLookup(*src, srcDC, dstDC, monoDst);
    background = srcDC->BkColor() & kAllOnes;
  }
  std::optional<TNearestColorCache> nearest;
  if (dst.BitsPerPixel() > 1 && dst.BitsPerPixel() <= 8) nearest.emplace(dst.ColorTable);
  for (int y = plan.Top; y < plan.Bottom; ++y) {
    int sy = plan.SourceRow(y);
    if (src) FetchSourceRow(*src, sy, plan.SourceColumns, n, lut, monoDst, background, source.data());
    if (RopUsesDestination(rop)) FetchDestinationRow(dst, y, plan.Left, n, result.data());
    ApplyRop(rop, source.data(), result.data(), n);
    if (mask) mask->KeepFlags(sy, keep.data());
    StoreDestinationRow(dst, y, plan.Left, n, result.data(), mask ? keep.data() : nullptr, nearest);
  }
}

// ---- Fast paths for compositing frames: SRCCOPY onto a 24-bit map from an
// 8-bit or 24-bit map, stretched or not, with or without a mask.

inline std::uint32_t Load24(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16;
}
inline void Store24(std::uint8_t* p, std::uint32_t bgr) {
  p[0] = static_cast<std::uint8_t>(bgr);
  p[1] = static_cast<std::uint8_t>(bgr >> 8);
  p[2] = static_cast<std::uint8_t>(bgr >> 16);
}

struct TIndexedReader {
  const std::uint32_t* Lut;  // index -> blue | green << 8 | red << 16
  std::uint32_t operator()(const std::uint8_t* row, int x) const { return Lut[row[x]]; }
};
struct TDirectReader {
  std::uint32_t operator()(const std::uint8_t* row, int x) const { return Load24(row + 3 * static_cast<std::size_t>(x)); }
};

template <class Reader, bool Unstretched>
void CopyRowTo24(const Reader& read, const std::uint8_t* srcRow, const int* columns, int n, std::uint8_t* out) {
  const std::uint8_t* base = Unstretched ? srcRow : nullptr;
  int first = columns[0];
  // Whole 4-byte stores, each overwriting the next pixel's first byte before
  // that pixel is written; only the last pixel gets an exact 3-byte store.
  for (int i = 0; i + 1 < n; ++i) {
    std::uint32_t bgr = Unstretched ? read(base, first + i) : read(srcRow, columns[i]);
    std::memcpy(out + 3 * static_cast<std::size_t>(i), &bgr, 4);
  }
  Store24(out + 3 * static_cast<std::size_t>(n - 1), Unstretched ? read(base, first + n - 1) : read(srcRow, columns[n - 1]));
}

inline bool MaskBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Unstretched masks read whole mask bytes where they can: frame masks come
// in runs, and a byte of 0xFF (all kept) or 0 (all drawn) needs no bit tests.
template <class Reader>
void MaskedRowTo24(const Reader& read, const std::uint8_t* srcRow, const int* columns, const std::uint8_t* maskRow,
                   const int* maskColumns, bool maskContiguous, int n, std::uint8_t* out) {
  auto draw = [&](int i) { Store24(out + 3 * static_cast<std::size_t>(i), read(srcRow, columns[i])); };
  if (!maskContiguous) {
    for (int i = 0; i < n; ++i)
      if (maskColumns[i] >= 0 && !MaskBit(maskRow, maskColumns[i])) draw(i);
    return;
  }
  int m = maskColumns[0];
  for (int i = 0; i < n;) {
    if ((m & 7) == 0 && i + 8 <= n) {
      std::uint8_t bits = maskRow[m >> 3];
      if (bits == 0xFF) {
        i += 8, m += 8;
        continue;
      }
      if (bits == 0) {
        for (int k = 0; k < 8; ++k) draw(i + k);
        i += 8, m += 8;
        continue;
      }
    }
    if (!MaskBit(maskRow, m)) draw(i);
    ++i, ++m;
  }
}

template <class Reader>
void FastTransferTo24(const TTransferPlan& plan, TPixelMap& dst, const TPixelMap& src, const Reader& read,
                      const TMaskPlan* mask) {
  int n = plan.Width();
  const int* columns = plan.SourceColumns;
  bool rowCopy = !mask && plan.Unstretched && src.BitsPerPixel() == 24;
  bool maskContiguous = mask && mask->Contiguous();
  for (int y = plan.Top; y < plan.Bottom; ++y) {
    int sy = plan.SourceRow(y);
    const std::uint8_t* srcRow = src.Row(sy);
    std::uint8_t* out = dst.Row(y) + 3 * static_cast<std::size_t>(plan.Left);
    if (rowCopy) {
      std::memcpy(out, srcRow + 3 * static_cast<std::size_t>(columns[0]), 3 * static_cast<std::size_t>(n));
    } else if (mask) {
      const std::uint8_t* maskRow = mask->RowOf(sy);
      if (maskRow) MaskedRowTo24(read, srcRow, columns, maskRow, mask->Columns, maskContiguous, n, out);
    } else if (plan.Unstretched) {
      CopyRowTo24<Reader, true>(read, srcRow, columns, n, out);
    } else {
      CopyRowTo24<Reader, false>(read, srcRow, columns, n, out);
    }
  }
}

bool TryFastTransfer(const TTransferPlan& plan, TPixelMap& dst, const TPixelMap& src, std::uint32_t rop,
                     const TMaskPlan* mask) {
  if (rop != SRCCOPY || dst.BitsPerPixel() != 24) return false;
  if (mask && mask->Mask->BitsPerPixel() != 1) return false;
  if (src.BitsPerPixel() == 8) {
    std::uint32_t lut[256];
    for (std::size_t i = 0; i < 256; ++i) {
      const TRGBQuad& q = src.ColorTable[i];
      lut[i] = q.rgbBlue | static_cast<std::uint32_t>(q.rgbGreen) << 8 | static_cast<std::uint32_t>(q.rgbRed) << 16;
    }
    FastTransferTo24(plan, dst, src, TIndexedReader{lut}, mask);
    return true;
  }
  if (src.BitsPerPixel() == 24) {
    FastTransferTo24(plan, dst, src, TDirectReader{}, mask);
    return true;
  }
  return false;
}

bool Transfer(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, std::uint32_t rop,
              HDC maskDC, int mx, int my) {
  if (!IsLiveContext(dst) || dst->Bitmap() == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  bool usesSource = RopUsesSource(rop);
  if (usesSource && (!IsLiveContext(src) || src->Bitmap() == nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (maskDC && (!IsLiveContext(maskDC) || maskDC->Bitmap() == nullptr)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!KnownRop(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (width <= 0 || height <= 0) return true;
  TPixelMap& target = *dst->Bitmap();
  TTransferPlan plan;
  if (usesSource) {
    if (sw <= 0 || sh <= 0) return true;
    if (!MakePlan(dst->ClipBox(), x, y, width, height, sx, sy, sw, sh, src->Bitmap()->Width(),
                  src->Bitmap()->Height(), plan))
      return true;
  } else {
    // Without a source every destination pixel maps onto itself.
    if (!MakePlan(dst->ClipBox(), x, y, width, height, x, y, width, height, target.Width(), target.Height(), plan))
      return true;
  }
  // A transfer within one bitmap reads a snapshot, so overlapping areas
  // copy as if all pixels were read before any was written.
  std::optional<TPixelMap> sourceCopy, maskCopy;
  const TPixelMap* source = usesSource ? src->Bitmap() : nullptr;
  if (source == &target) source = &sourceCopy.emplace(*source);
  TMaskPlan maskPlan;
  if (maskDC) {
    const TPixelMap* mask = maskDC->Bitmap();
    if (mask == &target) mask = &maskCopy.emplace(*mask);
    if (!maskPlan.Make(plan, *mask, maskDC, sx, sy, mx, my)) return true;
  }
  const TMaskPlan* maskUsed = maskDC ? &maskPlan : nullptr;
  if (source && TryFastTransfer(plan, target, *source, rop, maskUsed)) return true;
  GenericTransfer(plan, target, dst, source, src, rop, maskUsed);
  return true;
}

}  // namespace

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, std::uint32_t rop) {
  return Transfer(dst, x, y, width, height, src, sx, sy, width, height, rop, nullptr, 0, 0);
}

bool StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                std::uint32_t rop) {
  return Transfer(dst, x, y, width, height, src, sx, sy, sw, sh, rop, nullptr, 0, 0);
}

bool MaskedStretchTransfer(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                           HDC mask, int mx, int my) {
  if (mask == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return Transfer(dst, x, y, width, height, src, sx, sy, sw, sh, SRCCOPY, mask, mx, my);
}

void FillSolidRect(HDC dc, const TRect& rect, TColor color) {
  if (!IsLiveContext(dc) || dc->Bitmap() == nullptr) return;
  TPixelMap& map = *dc->Bitmap();
  TRect clip = dc->ClipBox();
  TRect area{std::max(clip.Left, rect.Left), std::max(clip.Top, rect.Top), std::min(clip.Right, rect.Right),
             std::min(clip.Bottom, rect.Bottom)};
  if (area.IsEmpty()) return;
  TColor rgb = ColorToRGB(color);
  int bpp = map.BitsPerPixel();
  int n = area.Width();
  if (bpp >= 24) {
    // One row built by pixel stores, the others copied from it.
    std::size_t bytes = static_cast<std::size_t>(bpp / 8);
    std::uint8_t* first = map.Row(area.Top) + bytes * static_cast<std::size_t>(area.Left);
    std::uint32_t bgr = GetBValue(rgb) | static_cast<std::uint32_t>(GetGValue(rgb)) << 8 |
                        static_cast<std::uint32_t>(GetRValue(rgb)) << 16;
    for (int i = 0; i < n; ++i) Store24(first + bytes * static_cast<std::size_t>(i), bgr);
    for (int y = area.Top + 1; y < area.Bottom; ++y)
      std::memcpy(map.Row(y) + bytes * static_cast<std::size_t>(area.Left), first, bytes * static_cast<std::size_t>(n));
    return;
  }
  auto index = static_cast<std::uint8_t>(NearestTableIndex(map.ColorTable, rgb));
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint8_t* row = map.Row(y);
    if (bpp == 8)
      std::memset(row + area.Left, index, static_cast<std::size_t>(n));
    else
      for (int x = area.Left; x < area.Right; ++x) StoreIndex(row, bpp, x, index);
  }
}

}  // namespace animgraph
