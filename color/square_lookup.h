#pragma once

// Nearest palette entry by the squared distance, the measure PSNR counts,
// for the high-quality method: its palette is built to least squares, and
// error diffusion only pays off when each pixel takes the entry of least
// squared error. Ties go to the lowest index.

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "color/color_lookup.h"
#include "platform/graphics/palette.h"

namespace animgraph {

// Cached per cell of the 32 x 32 x 32 grid of TFastColorLookup: a cell keeps
// the entries that can be nearest somewhere inside it, found the first time
// it is asked, and each answer searches that list, so every answer is exact.
class TSquareDistanceLookup final : public TColorLookup {
 public:
  // Up to 256 entries of palette (none for a null palette: ColorCount 0).
  explicit TSquareDistanceLookup(const TPalette* palette);
  const char* ClassName() const override { return "TSquareDistanceLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const std::int32_t slot = FCells[static_cast<std::size_t>(TFastColorLookup::CellOf(red, green, blue))];
    const std::uint8_t index = static_cast<std::uint32_t>(slot) < 256 ? static_cast<std::uint8_t>(slot)
                               : slot < 0                             ? SearchList(slot, red, green, blue)
                                                                      : Resolve(red, green, blue);
    return Answer(FPaletteCopy[index], index, r, g, b);
  }

 private:
  // A cell is one index (0..255), open, or ~offset of its list in FLists.
  static constexpr std::int32_t kOpen = 0x7FFFFFFF;

  std::uint8_t Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::int32_t FillCell(int cell);

  // A list in FLists is a head holding its count of blocks, then blocks of
  // kLane entries: their reds, greens, blues and indices, in ascending index
  // order, the last block padded with colors far outside the cube. Floats
  // hold the squares exactly (at most 3 * 255 * 255) and let whole blocks be
  // measured in one vector register.
  static constexpr int kLane = 4;
  static constexpr float kPadding = 1024.0f;  // its key, 4 * 3 * 1024 * 1024 + 3, still exact

  std::uint8_t SearchList(std::int32_t slot, std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    const float* list = &FLists[static_cast<std::size_t>(~slot)];
    const int blocks = static_cast<int>(list[0]);
    ++list;
    int best = 0x7FFFFFFF;
    int bestAt = 0;
#if defined(__SSE2__)
    // Each lane's key is its distance times 4 plus the lane, exact in a
    // float: the least key names the block's nearest entry and, on a tie,
    // the earliest lane.
    const __m128 r = _mm_set1_ps(red), g = _mm_set1_ps(green), b = _mm_set1_ps(blue);
    const __m128 four = _mm_set1_ps(4.0f), lanes = _mm_set_ps(3, 2, 1, 0);
    for (int k = 0; k < blocks; ++k, list += 4 * kLane) {
      const __m128 dr = _mm_sub_ps(_mm_loadu_ps(list), r), dg = _mm_sub_ps(_mm_loadu_ps(list + kLane), g),
                   db = _mm_sub_ps(_mm_loadu_ps(list + 2 * kLane), b);
      const __m128 distance = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
      const __m128 key = _mm_add_ps(_mm_mul_ps(distance, four), lanes);
      __m128 least = _mm_min_ps(key, _mm_shuffle_ps(key, key, _MM_SHUFFLE(1, 0, 3, 2)));
      least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
      const int value = _mm_cvttss_si32(least);
      if ((value >> 2) < best) {  // strictly: an earlier block holds the lower indices
        best = value >> 2;
        bestAt = static_cast<int>(list[3 * kLane + (value & 3)]);
      }
    }
#else
    for (int k = 0; k < blocks; ++k, list += 4 * kLane) {
      for (int i = 0; i < kLane; ++i) {
        const float dr = list[i] - red, dg = list[kLane + i] - green, db = list[2 * kLane + i] - blue;
        const int distance = static_cast<int>(dr * dr + dg * dg + db * db);
        if (distance < best) {  // strictly, in index order: the lowest index wins a tie
          best = distance;
          bestAt = static_cast<int>(list[3 * kLane + i]);
        }
      }
    }
#endif
    return static_cast<std::uint8_t>(bestAt);
  }

  std::vector<TPaletteEntry> FPaletteCopy;  // 256 entries, the first ColorCount meaningful
  std::vector<std::int32_t> FCells;         // 32768 cells
  std::vector<float> FLists;
  float FComponents[3][kMaxPaletteEntries];  // red, green, blue of FPaletteCopy
  std::vector<std::vector<std::uint8_t>> FBlocks = std::vector<std::vector<std::uint8_t>>(512);  // per 4 x 4 x 4 cells
};

}  // namespace animgraph
