#include "color/color_lookup.h"

#include <cstdlib>

namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;
constexpr int kFarthest = 0x30000;  // above any sum of three differences

}  // namespace

TFastColorLookup::TFastColorLookup(const TPalette* palette)
    : TColorLookup(palette), FPaletteCopy(kMaxPaletteEntries), FCellIndex(kCellCount, -1) {
  if (palette != nullptr) FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
  // A cell that holds palette colors answers the lowest index among them.
  for (int i = 0; i < FColorCount; ++i) {
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(i)];
    std::int16_t& cell = FCellIndex[static_cast<std::size_t>(CellOf(e.peRed, e.peGreen, e.peBlue))];
    if (cell < 0) cell = static_cast<std::int16_t>(i);
  }
}

std::int16_t TFastColorLookup::FillCell(int cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  int best = 0;
  int bestDistance = kFarthest;
  for (int i = 0; i < FColorCount; ++i) {
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(i)];
    const int distance = std::abs(e.peRed - red) + std::abs(e.peGreen - green) + std::abs(e.peBlue - blue);
    if (distance < bestDistance) {  // strictly: the lowest index wins a tie
      bestDistance = distance;
      best = i;
    }
  }
  const auto index = static_cast<std::int16_t>(best);
  FCellIndex[static_cast<std::size_t>(cell)] = index;
  return index;
}

TSlowColorLookup::TSlowColorLookup(const TPalette* palette) : TColorLookup(palette), FSourcePalette(palette) {
  const int count = palette != nullptr ? palette->EntryCount() : 0;
  if (count > 0) {
    FPaletteCopy.resize(static_cast<std::size_t>(count));
    FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
  }
}

std::uint8_t TSlowColorLookup::MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                          std::uint8_t& g, std::uint8_t& b) {
  const auto index = static_cast<std::uint8_t>(GetNearestPaletteIndex(FSourcePalette, RGB(red, green, blue)));
  if (index < FPaletteCopy.size()) {
    const TPaletteEntry& e = FPaletteCopy[index];
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
  }
  return index;
}

}  // namespace animgraph
