#pragma once

// Nearest palette entry by the squared distance, the measure PSNR counts,
// for the high-quality method: its palette is built to least squares, and
// error diffusion only pays off when each pixel takes the entry of least
// squared error. Ties go to the lowest index.

#include <cstdint>
#include <vector>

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
    const std::uint8_t index =
        static_cast<std::uint32_t>(slot) < 256 ? static_cast<std::uint8_t>(slot) : Resolve(red, green, blue);
    const TPaletteEntry& e = FPaletteCopy[index];
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
    return index;
  }

 private:
  // A cell is one index (0..255), open, or ~offset of its list in FLists.
  static constexpr std::int32_t kOpen = 0x7FFFFFFF;

  std::uint8_t Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::int32_t FillCell(int cell);
  std::vector<std::uint8_t> Candidates(const float low[3], int side, const std::uint8_t* from, int count,
                                       float* central) const;

  // A list in FLists is a head holding its count of blocks, then blocks of
  // kLane entries: their reds, greens, blues and indices, in ascending index
  // order, the last block padded with colors far outside the cube. Floats
  // hold the squares exactly (at most 3 * 255 * 255) and let whole blocks be
  // measured in one vector register.
  static constexpr int kLane = 4;
  static constexpr float kPadding = 4096.0f;

  std::vector<TPaletteEntry> FPaletteCopy;  // 256 entries, the first ColorCount meaningful
  std::vector<std::int32_t> FCells;         // 32768 cells
  std::vector<float> FLists;
  float FComponents[3][kMaxPaletteEntries];  // red, green, blue of FPaletteCopy
  std::vector<std::vector<std::uint8_t>> FBlocks = std::vector<std::vector<std::uint8_t>>(512);  // per 4 x 4 x 4 cells
};

}  // namespace animgraph
