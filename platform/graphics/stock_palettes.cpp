/*
 * Builds two palettes from one table of twenty colors. DefaultPalette hands out a shared object,
 * while CreateHalftonePalette makes a new palette on each successful call and passes its ownership
 * to the caller. There the table is split in half: its first ten colors open the 256 entries and
 * its last ten close them.
 */
#include "platform/graphics/stock_palettes.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace animgraph {

namespace {

constexpr std::uint16_t kLogicalPaletteVersion = 0x300;
constexpr int kStaticColors = 20;
constexpr int kHalftoneCubeLevels = 6;
constexpr int kHalftoneCubeStep = 51;
constexpr int kHalftoneGrays = 20;

// The classic static colors of a 256-color display.
constexpr TPaletteEntry kStaticColorTable[kStaticColors] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

}  // namespace

const TPalette& DefaultPalette() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static const TPalette palette(std::vector<TPaletteEntry>(std::begin(kStaticColorTable), std::end(kStaticColorTable)),
                                kLogicalPaletteVersion);
  return palette;
}

TPaletteHandle CreateHalftonePalette(HDC dc) {
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::vector<TPaletteEntry> entries;
  entries.reserve(kMaxPaletteEntries);
  constexpr int kHalfStatic = kStaticColors / 2;
  entries.insert(entries.end(), kStaticColorTable, kStaticColorTable + kHalfStatic);
  for (int r = 0; r < kHalftoneCubeLevels; ++r) {
    for (int g = 0; g < kHalftoneCubeLevels; ++g) {
      for (int b = 0; b < kHalftoneCubeLevels; ++b) {
        // Blue varies fastest, so (r, g, b) = (1, 2, 3) lands at index 10 + 36 + 12 + 3 = 61 with
        // the color (51, 102, 153). Level 5 gives 255, which still fits the byte.
        entries.push_back({static_cast<std::uint8_t>(r * kHalftoneCubeStep),
                           static_cast<std::uint8_t>(g * kHalftoneCubeStep),
                           static_cast<std::uint8_t>(b * kHalftoneCubeStep), 0});
      }
    }
  }
  // Grays k * 255 / 21 for k = 1..20, rounded: finer steps than the cube's six.
  for (int k = 1; k <= kHalftoneGrays; ++k) {
    // Adding half the divisor rounds to nearest: k = 1 gives 265 / 21 = 12 and k = 20 gives 5110 /
    // 21 = 243.
    const auto y = static_cast<std::uint8_t>((k * 255 + (kHalftoneGrays + 1) / 2) / (kHalftoneGrays + 1));
    entries.push_back({y, y, y, 0});
  }
  entries.insert(entries.end(), kStaticColorTable + kHalfStatic, kStaticColorTable + kStaticColors);
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

}  // namespace animgraph
