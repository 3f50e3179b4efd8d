#include "color/color_lookup.h"

#include <algorithm>
#include <cstdlib>

#include "color/cell_candidates.h"

namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;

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

// The entries NearEnough to the cell (every entry that is nearest or ties
// anywhere in it passes, so the list keeps the lowest-index answer), thinned
// by KeepUnbeaten: a cell left with one entry answers from the table alone.
std::int32_t TFastColorLookup::FillCell(int cell) {
  const int count = FColorCount;
  if (count == 0) return 0;  // never asked: ColorCount 0 is unusable
  const std::int16_t low[3] = {static_cast<std::int16_t>((cell & 31) << 3),
                               static_cast<std::int16_t>(((cell >> 5) & 31) << 3),
                               static_cast<std::int16_t>((cell >> 10) << 3)};
  const std::int16_t* const components[3] = {FReds, FGreens, FBlues};
  auto absolute = [](std::int16_t t, std::int16_t v) { return static_cast<std::int16_t>(Difference(t, v)); };
  // Only the entries that may be nearest in the cell's block of 4 x 4 x 4
  // cells can be nearest in the cell: that block's list, made once, spares
  // each of its cells a pass over the whole palette (a photo dithered on 256
  // entries fills thousands of cells).
  std::int16_t central[kMaxPaletteEntries];
  const int block = ((cell >> 12) << 6) | (((cell >> 7) & 7) << 3) | ((cell >> 2) & 7);
  std::vector<std::uint8_t>& near = FBlocks[static_cast<std::size_t>(block)];
  if (near.empty()) {
    const std::int16_t blockLow[3] = {static_cast<std::int16_t>((cell & 0x1C) << 3),
                                      static_cast<std::int16_t>((cell & 0x380) >> 2),
                                      static_cast<std::int16_t>((cell & 0x7000) >> 7)};
    std::uint8_t all[kMaxPaletteEntries], passed[kMaxPaletteEntries];
    for (int i = 0; i < count; ++i) all[i] = static_cast<std::uint8_t>(i);
    near.assign(passed, passed + NearEnough(components, blockLow, std::int16_t{31}, all, count, central, passed,
                                            absolute));
  }
  std::uint8_t candidates[kMaxPaletteEntries];
  const int candidateCount = NearEnough(components, low, std::int16_t{7}, near.data(), static_cast<int>(near.size()),
                                        central, candidates, absolute);
  std::uint8_t kept[kMaxPaletteEntries];
  const int keptCount =
      KeepUnbeaten(components, low, std::int16_t{7}, candidates, candidateCount, central, kept, absolute);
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
