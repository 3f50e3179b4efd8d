#pragma once

// Nearest palette entry for a true color. The ditherers ask once per pixel;
// the driver picks the lookup that suits its palette. Three lookups are
// closed-form for the fixed palettes of color/palettes.h and never look at a
// palette; the other two search an arbitrary palette of up to 256 entries.
//
// The concrete classes are final and their hot paths inline, so code that
// knows the lookup's class (a ditherer templated on it) pays no virtual call
// per pixel.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/object.h"
#include "platform/graphics/palette.h"

namespace animgraph {

class TColorLookup : public TObject {
 public:
  // The palette is never owned and must outlive the lookup.
  explicit TColorLookup(const TPalette* /*palette*/) {}
  const char* ClassName() const override { return "TColorLookup"; }

  // The index of the entry that stands for (red, green, blue); r, g, b get
  // that entry's color.
  virtual std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                  std::uint8_t& g, std::uint8_t& b) = 0;

  // Entries the lookup chooses among; 0 means the lookup is unusable and
  // must not be asked.
  std::int32_t ColorCount() const { return FColorCount; }

 protected:
  // Writes e's color to r, g, b and answers index.
  static std::uint8_t Answer(const TPaletteEntry& e, std::uint8_t index, std::uint8_t& r, std::uint8_t& g,
                             std::uint8_t& b) {
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
    return index;
  }

  std::int32_t FColorCount = 0;
};

// A lookup class chosen at run time: NewColorLookup<TFastColorLookup>.
using TColorLookupFactory = std::unique_ptr<TColorLookup> (*)(const TPalette* palette);
template <typename T>
std::unique_ptr<TColorLookup> NewColorLookup(const TPalette* palette) {
  return std::make_unique<T>(palette);
}

// Nearest entry by the sum of absolute differences, the lowest index on
// ties, cached per cell of a 32 x 32 x 32 grid. A cell remembers the short
// list of entries that can be nearest to some color inside it (found the
// first time the cell is asked), so each answer is a search of that list
// and is exact for the color asked; a cell that only one entry can win
// answers with one table read.
class TFastColorLookup final : public TColorLookup {
 public:
  // Up to 256 entries of palette (none for a null palette: ColorCount 0).
  explicit TFastColorLookup(const TPalette* palette);
  const char* ClassName() const override { return "TFastColorLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const std::int32_t slot = FCells[static_cast<std::size_t>(CellOf(red, green, blue))];
    const std::uint8_t index = static_cast<std::uint32_t>(slot) < 256 ? static_cast<std::uint8_t>(slot)
                               : slot < 0                             ? SearchList(slot, red, green, blue)
                                                                      : Resolve(red, green, blue);
    return Answer(FPaletteCopy[index], index, r, g, b);
  }

  // Blue in the high five bits, red in the low five.
  static int CellOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3);
  }

 private:
  // A cell is one index (0..255), open, or ~offset of its list in FLists.
  static constexpr std::int32_t kOpen = 0x7FFFFFFF;

  std::uint8_t Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::int32_t FillCell(int cell);

  // A list in FLists is whole blocks of kLane entries, each 32 bytes: the
  // entries' reds, greens, blues and indices, in ascending index order; the
  // last block is padded with copies of the list's first entry, which tie
  // with it and so never win. A list starts at a multiple of 32 bytes, and a
  // cell's slot holds ~(offset | blocks - 1). Bytes keep the lists of a
  // photo's thousands of cells small enough to stay in cache; whole blocks
  // keep the distances in vector registers.
  static constexpr int kLane = 8;
  static constexpr int kBlockBytes = 4 * kLane;
  static constexpr int kMaxBlocks = kMaxPaletteEntries / kLane;  // 32: fits the five low bits

  std::uint8_t SearchList(std::int32_t slot, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    const auto code = static_cast<std::uint32_t>(~slot);
    const std::uint8_t* list = &FLists[code & ~std::uint32_t{kBlockBytes - 1}];
    const int blocks = static_cast<int>(code & (kBlockBytes - 1)) + 1;
    int best = 0x7FFF;
    int bestAt = 0;
#if defined(__SSE2__)
    const __m128i r = _mm_set1_epi16(red), g = _mm_set1_epi16(green), b = _mm_set1_epi16(blue);
    // Each lane's key is its distance times 8 plus the lane (at most
    // 765 * 8 + 7): the least key names the nearest entry of the block and,
    // on a tie, the earliest lane.
    const __m128i lanes = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
    for (int k = 0; k < blocks; ++k, list += kBlockBytes) {
      const __m128i distance = _mm_add_epi16(
          _mm_add_epi16(AbsoluteDifference(Load(list), r), AbsoluteDifference(Load(list + kLane), g)),
          AbsoluteDifference(Load(list + 2 * kLane), b));
      const __m128i key = _mm_or_si128(_mm_slli_epi16(distance, 3), lanes);
      __m128i least = _mm_min_epi16(key, _mm_shuffle_epi32(key, _MM_SHUFFLE(1, 0, 3, 2)));
      least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
      least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)));
      const int value = _mm_cvtsi128_si32(least) & 0xFFFF;
      if ((value >> 3) < best) {  // strictly: an earlier block holds the lower indices
        best = value >> 3;
        bestAt = list[3 * kLane + (value & 7)];
      }
    }
#else
    for (int k = 0; k < blocks; ++k, list += kBlockBytes) {
      for (int i = 0; i < kLane; ++i) {
        const int distance =
            Difference(list[i], red) + Difference(list[kLane + i], green) + Difference(list[2 * kLane + i], blue);
        if (distance < best) {  // strictly, in index order: the lowest index wins a tie
          best = distance;
          bestAt = list[3 * kLane + i];
        }
      }
    }
#endif
    return static_cast<std::uint8_t>(bestAt);
  }
#if defined(__SSE2__)
  // Eight bytes widened to eight 16-bit lanes.
  static __m128i Load(const std::uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static __m128i AbsoluteDifference(__m128i a, __m128i b) {
    const __m128i d = _mm_sub_epi16(a, b);
    return _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
  }
#endif
  static int Difference(int a, int b) { return a > b ? a - b : b - a; }

  std::vector<TPaletteEntry> FPaletteCopy;  // 256 entries, the first ColorCount meaningful
  std::int16_t FReds[kMaxPaletteEntries], FGreens[kMaxPaletteEntries], FBlues[kMaxPaletteEntries];  // of FPaletteCopy
  std::vector<std::int32_t> FCells;         // 32768 cells
  std::vector<std::uint8_t> FLists;         // the slots' lists, made as cells are first asked
  std::vector<std::vector<std::uint8_t>> FBlocks = std::vector<std::vector<std::uint8_t>>(512);  // per 4 x 4 x 4 cells
};

// Asks the palette's nearest-entry search on every call; no cache.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TPalette* palette);
  const char* ClassName() const override { return "TSlowColorLookup"; }

  // Leaves r, g, b unwritten for a palette without entries.
  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override;

 private:
  std::vector<TPaletteEntry> FPaletteCopy;  // ColorCount entries
  const TPalette* FSourcePalette;           // not owned
};

// Indices of WebCubePalette: each component to the nearest of 0, 51, ..., 255
// by (c + 3) div 51, index 36 qRed + 6 qGreen + qBlue. The palette is ignored.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  explicit TNetscapeColorLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 216; }
  const char* ClassName() const override { return "TNetscapeColorLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const int qr = (red + 3) / 51, qg = (green + 3) / 51, qb = (blue + 3) / 51;
    r = static_cast<std::uint8_t>(qr * 51);
    g = static_cast<std::uint8_t>(qg * 51);
    b = static_cast<std::uint8_t>(qb * 51);
    return static_cast<std::uint8_t>(36 * qr + 6 * qg + qb);
  }
};

// Indices of GrayRampPalette: the luminance (77 R + 150 G + 29 B) shr 8,
// weights summing to 256 so white stays 255. The palette is ignored.
class TGrayScaleLookup final : public TColorLookup {
 public:
  explicit TGrayScaleLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 256; }
  const char* ClassName() const override { return "TGrayScaleLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const auto y = static_cast<std::uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
    r = g = b = y;
    return y;
  }
};

// Indices of BlackWhitePalette: white when 77 R + 150 G + 29 B exceeds
// 127 * 256, so a gray of 127 is black and one of 128 white. The palette is
// ignored.
class TMonochromeLookup final : public TColorLookup {
 public:
  explicit TMonochromeLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 2; }
  const char* ClassName() const override { return "TMonochromeLookup"; }

  static constexpr int kWhiteAbove = 0x7F00;

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const bool white = 77 * red + 150 * green + 29 * blue > kWhiteAbove;
    r = g = b = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

}  // namespace animgraph
