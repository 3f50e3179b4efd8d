/*
 * Implements the pixel map, whose rows are padded to 32 bits, together with the color search its
 * indexed depths use and two functions that create maps. Depths up to 8 bits store indices into
 * ColorTable; 24 and 32 bits store blue, green and red bytes in that order. The constructors
 * register the object and the destructor unregisters it. Where the sized constructor throws, the
 * creating functions turn bad arguments and lack of memory into SetLastError and a null handle.
 */
#include "platform/graphics/gdi.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>

#include "platform/base/exception.h"
#include "platform/graphics/nearest_color.h"
#include "platform/base/object_registry.h"

namespace animgraph {
namespace {

constexpr std::int64_t kMaxPixelBytes = std::int64_t{1} << 31;

std::atomic<std::uint64_t> gNextIdentity{1};

// Relaxed order is enough: fetch_add alone gives each caller a different number, and no other data
// is published through the counter.
std::uint64_t NewIdentity() { return gNextIdentity.fetch_add(1, std::memory_order_relaxed); }

bool SupportedDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

}  // namespace

int NearestTableIndex(const std::vector<TRGBQuad>& table, TColor rgb) {
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  // Unlike TPalette::NearestIndex there is no value for "none found", so SetPixelColor can store
  // the result as an index directly.
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < table.size(); ++i) {
    int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

TPixelMap::TPixelMap(int width, int height, int bitsPerPixel)
    : FWidth(width), FHeight(height), FBitsPerPixel(bitsPerPixel), FStride(0) {
  FVersion.Identity = NewIdentity();
  if (!SupportedDepth(bitsPerPixel)) throw EInvalidGraphicOperation("Invalid pixel format");
  if (width < 0 || height < 0) throw EInvalidGraphicOperation("Invalid image size");
  // Rounds the row's bits up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31)
  // / 32 = 8 words, 32 bytes. The widening cast keeps width * bitsPerPixel from overflowing int.
  std::int64_t stride = (static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  // Testing the stride first bounds the product: at most 2^31 times a height below 2^31 fits in 64
  // bits.
  if (stride > kMaxPixelBytes || stride * height > kMaxPixelBytes) throw EOutOfMemory("Out of memory");
  FStride = static_cast<int>(stride);
  try {
    FBits.resize(static_cast<std::size_t>(stride * height));
    // The pixel allocator leaves grown bytes uninitialised, so this pass is what makes a new map
    // all zero.
    std::memset(FBits.data(), 0, FBits.size());
    // 2, 16 or 256 entries, so every index a pixel can hold has an entry.
    if (bitsPerPixel <= 8) ColorTable.resize(std::size_t{1} << bitsPerPixel);
  } catch (const std::bad_alloc&) {
    // Translated so that the creating functions below need to catch only one type.
    throw EOutOfMemory("Out of memory");
  }
  RegisterObject(this, OBJ_BITMAP);
}

TPixelMap::TPixelMap(const TPixelMap& other)
    : ColorTable(other.ColorTable),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FBitsPerPixel(other.FBitsPerPixel),
      FStride(other.FStride) {
  FBits.resize(other.FBits.size());
  std::memcpy(FBits.data(), other.FBits.data(), FBits.size());
  // The copy gets an identity of its own rather than sharing that of other.
  FVersion.Identity = NewIdentity();
  RegisterObject(this, OBJ_BITMAP);
}

TPixelMap& TPixelMap::operator=(const TPixelMap& other) {
  if (this == &other) return *this;
  ColorTable = other.ColorTable;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FBitsPerPixel = other.FBitsPerPixel;
  FStride = other.FStride;
  FBits = other.FBits;
  // Assignment keeps the identity and registration of the target, so the replaced contents show in
  // the write count instead. Self-assignment returns earlier and counts nothing.
  ++FVersion.Writes;
  return *this;
}

TPixelMap::~TPixelMap() { UnregisterObject(this); }

// x must lie inside the row, since it selects the byte directly.
TColor TPixelMap::PixelColor(int x, int y) const {
  const std::uint8_t* row = Row(y);
  switch (FBitsPerPixel) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      return QuadToColor(ColorTable[(row[x >> 3] >> (7 - (x & 7))) & 1]);
    case 4:
      return QuadToColor(ColorTable[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]);
    case 8:
      return QuadToColor(ColorTable[row[x]]);
    case 24: {
      const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      return RGB(p[2], p[1], p[0]);
    }
    default: {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      return RGB(p[2], p[1], p[0]);
    }
  }
}

void TPixelMap::SetPixelColor(int x, int y, TColor color) {
  TColor rgb = ColorToRGB(color);
  std::uint8_t* row = Row(y);
  switch (FBitsPerPixel) {
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (NearestTableIndex(ColorTable, rgb) != 0)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<std::uint8_t>(~bit);
      break;
    }
    case 4: {
      auto index = static_cast<std::uint8_t>(NearestTableIndex(ColorTable, rgb));
      std::uint8_t& b = row[x >> 1];
      // Replaces one half of the byte and keeps the neighbour's: with 0x5A and index 3, an odd x
      // gives 0x53 and an even x 0x3A.
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index) : static_cast<std::uint8_t>((b & 0x0F) | index << 4);
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(NearestTableIndex(ColorTable, rgb));
      break;
    case 24: {
      std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
      p[0] = GetBValue(rgb), p[1] = GetGValue(rgb), p[2] = GetRValue(rgb);
      break;
    }
    // 32 bits: the fourth byte of the pixel is left as it was.
    default: {
      std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      p[0] = GetBValue(rgb), p[1] = GetGValue(rgb), p[2] = GetRValue(rgb);
      break;
    }
  }
}

TBitmapHandle CreateCompatibleBitmap(HDC dc, int width, int height) {
  // A null dc is accepted. The context is only checked; the depth comes from kDeviceBitsPerPixel.
  if ((dc != nullptr && GetObjectType(dc) == OBJ_NONE)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    return std::make_unique<TPixelMap>(width, height, kDeviceBitsPerPixel);
  } catch (const EOutOfMemory&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

TBitmapHandle CreateBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits) {
  // The depth must be tested here, because the constructor reports a bad one with
  // EInvalidGraphicOperation, which the catch below does not handle.
  if (width <= 0 || height <= 0 || planes != 1 || !SupportedDepth(bitsPerPixel)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  TBitmapHandle map;
  try {
    map = std::make_unique<TPixelMap>(width, height, bitsPerPixel);
  } catch (const EOutOfMemory&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bitsPerPixel == 1) map->ColorTable = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
  if (bits != nullptr) {
    // The caller's rows are padded to 16 bits, ours to 32.
    std::size_t inStride = (static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16 * 2;
    // Only bytes that hold pixels are copied, so row padding stays zero. Three pixels of 24 bits
    // use 9 bytes, from caller rows of 10 into rows of 12.
    std::size_t used = (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
    const auto* in = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) std::memcpy(map->Row(y), in + y * inStride, used);
  }
  return map;
}

}  // namespace animgraph
