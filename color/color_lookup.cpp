#include "color/color_lookup.h"

#include "color/cell_candidates.h"

#include <algorithm>
#include <cstdlib>

namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;
// Distance of a component value to a cell side [low, low + 7]: to its
// nearest point, and to its farthest end.
std::int16_t Outside(std::int16_t value, std::int16_t low) {
  return static_cast<std::int16_t>(std::max(0, std::max(low - value, value - (low + 7))));
}
std::int16_t Farthest(std::int16_t value, std::int16_t low) {
  return static_cast<std::int16_t>(std::max(value - low, low + 7 - value));
}
// Twice the distance to the side's middle, kept whole.
std::int16_t Central(std::int16_t value, std::int16_t low) {
  return static_cast<std::int16_t>(std::abs(2 * value - (2 * low + 7)));
}

}  // namespace

TFastColorLookup::TFastColorLookup(const TPalette* palette)
    : TColorLookup(palette), FPaletteCopy(kMaxPaletteEntries), FCells(kCellCount, kOpen) {
  if (palette != nullptr) FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
  for (int i = 0; i < kMaxPaletteEntries; ++i) {
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(i)];
    FReds[i] = e.peRed;
    FGreens[i] = e.peGreen;
    FBlues[i] = e.peBlue;
  }
}

std::uint8_t TFastColorLookup::Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int cell = CellOf(red, green, blue);
  std::int32_t slot = FCells[static_cast<std::size_t>(cell)];
  if (slot == kOpen) slot = FCells[static_cast<std::size_t>(cell)] = FillCell(cell);
  return slot >= 0 ? static_cast<std::uint8_t>(slot) : SearchList(slot, red, green, blue);
}

// An entry can be nearest to some color of the cell only when its distance to
// the cell is at most the smallest distance any entry has to the cell's
// farthest corner: that one entry is at least as near everywhere. Every
// entry that ties for nearest anywhere in the cell passes too, so the list
// keeps the lowest-index answer. KeepUnbeaten thins those that pass: a cell
// left with one entry answers from the table alone.
std::int32_t TFastColorLookup::FillCell(int cell) {
  const int count = FColorCount;
  if (count == 0) return 0;  // never asked: ColorCount 0 is unusable
  // Plain loops over the components in separate arrays, which the compiler
  // turns into vector code: a photo dithered on 256 entries fills thousands
  // of cells.
  const std::int16_t lowRed = static_cast<std::int16_t>((cell & 31) << 3);
  const std::int16_t lowGreen = static_cast<std::int16_t>(((cell >> 5) & 31) << 3);
  const std::int16_t lowBlue = static_cast<std::int16_t>((cell >> 10) << 3);
  std::int16_t nearest[kMaxPaletteEntries], farthest[kMaxPaletteEntries], central[kMaxPaletteEntries];
  for (int i = 0; i < kMaxPaletteEntries; ++i) {
    central[i] = static_cast<std::int16_t>(Central(FReds[i], lowRed) + Central(FGreens[i], lowGreen) +
                                           Central(FBlues[i], lowBlue));
    nearest[i] = static_cast<std::int16_t>(Outside(FReds[i], lowRed) + Outside(FGreens[i], lowGreen) +
                                           Outside(FBlues[i], lowBlue));
    farthest[i] = static_cast<std::int16_t>(Farthest(FReds[i], lowRed) + Farthest(FGreens[i], lowGreen) +
                                            Farthest(FBlues[i], lowBlue));
  }
  std::int16_t bound = 0x7FFF;
  for (int i = 0; i < count; ++i) bound = std::min(bound, farthest[i]);
  std::uint8_t candidates[kMaxPaletteEntries];
  int candidateCount = 0;
  for (int i = 0; i < count; ++i)
    if (nearest[i] <= bound) candidates[candidateCount++] = static_cast<std::uint8_t>(i);
  const std::int16_t* const components[3] = {FReds, FGreens, FBlues};
  const std::int16_t low[3] = {lowRed, lowGreen, lowBlue};
  std::uint8_t kept[kMaxPaletteEntries];
  const int keptCount = KeepUnbeaten(components, low, std::int16_t{7}, candidates, candidateCount, central, kept,
                                     [](std::int16_t t, std::int16_t v) { return static_cast<std::int16_t>(Difference(t, v)); });
  if (keptCount == 1) return kept[0];

  const auto offset = static_cast<std::uint32_t>(FLists.size());  // a multiple of kBlockBytes
  const int blocks = (keptCount + kLane - 1) / kLane;
  FLists.resize(FLists.size() + static_cast<std::size_t>(kBlockBytes * blocks));
  std::uint8_t* list = &FLists[offset];
  for (int at = 0; at < blocks * kLane; ++at) {
    const int i = kept[at < keptCount ? at : 0];
    std::uint8_t* block = list + kBlockBytes * (at / kLane) + at % kLane;
    block[0] = static_cast<std::uint8_t>(FReds[i]);
    block[kLane] = static_cast<std::uint8_t>(FGreens[i]);
    block[2 * kLane] = static_cast<std::uint8_t>(FBlues[i]);
    block[3 * kLane] = static_cast<std::uint8_t>(i);
  }
  return ~static_cast<std::int32_t>(offset | static_cast<std::uint32_t>(blocks - 1));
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
