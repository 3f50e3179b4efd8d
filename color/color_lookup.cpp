#include "color/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;
constexpr int kFarthest = 0x30000;  // above any sum of three differences

}  // namespace

TFastColorLookup::TFastColorLookup(const TPalette* palette)
    : TColorLookup(palette), FPaletteCopy(kMaxPaletteEntries), FCells(kCellCount, kOpen) {
  if (palette != nullptr) FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
}

std::uint8_t TFastColorLookup::Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int cell = CellOf(red, green, blue);
  std::int32_t slot = FCells[static_cast<std::size_t>(cell)];
  if (slot == kOpen) slot = FCells[static_cast<std::size_t>(cell)] = FillCell(cell);
  return slot >= 0 ? static_cast<std::uint8_t>(slot) : SearchList(~slot, red, green, blue);
}

// An entry can be nearest to some color of the cell only when its distance to
// the cell is at most the smallest distance any entry has to the cell's
// farthest corner: that one entry is at least as near everywhere. Every
// entry that ties for nearest anywhere in the cell passes too, so the list
// keeps the lowest-index answer.
std::int32_t TFastColorLookup::FillCell(int cell) {
  const int low[3] = {(cell & 31) << 3, ((cell >> 5) & 31) << 3, (cell >> 10) << 3};  // red, green, blue
  const int size = 8;
  TPaletteEntry candidates[kMaxPaletteEntries];  // peFlags: the index
  const int count = FColorCount;
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(i)];
    candidates[i] = {e.peRed, e.peGreen, e.peBlue, static_cast<std::uint8_t>(i)};
  }
  int nearest[kMaxPaletteEntries];
  int bound = kFarthest;
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& e = candidates[i];
    const int value[3] = {e.peRed, e.peGreen, e.peBlue};
    int nearCorner = 0, farCorner = 0;
    for (int c = 0; c < 3; ++c) {
      const int lo = low[c], hi = low[c] + size - 1;
      nearCorner += value[c] < lo ? lo - value[c] : value[c] > hi ? value[c] - hi : 0;
      farCorner += std::max(value[c] - lo, hi - value[c]);
    }
    nearest[i] = nearCorner;
    bound = std::min(bound, farCorner);
  }
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (nearest[i] <= bound) candidates[kept++] = candidates[i];
  if (kept <= 1) return kept == 1 ? candidates[0].peFlags : 0;  // no entries: never asked (ColorCount 0)

  const auto offset = static_cast<std::int32_t>(FLists.size());
  const int blocks = (kept + kLane - 1) / kLane;
  FLists.push_back(static_cast<std::int16_t>(blocks));
  FLists.resize(FLists.size() + static_cast<std::size_t>(4 * kLane * blocks), kPadding);
  std::int16_t* list = &FLists[static_cast<std::size_t>(offset) + 1];
  for (int at = 0; at < kept; ++at) {
    const TPaletteEntry& e = candidates[at];
    std::int16_t* block = list + 4 * kLane * (at / kLane) + at % kLane;
    block[0] = e.peRed;
    block[kLane] = e.peGreen;
    block[2 * kLane] = e.peBlue;
    block[3 * kLane] = e.peFlags;
  }
  return ~offset;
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
