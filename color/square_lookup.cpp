/*
 * Fills the cache behind MatchColor, one cell at a time. The constructor copies the palette and
 * splits it by component; Resolve calls FillCell for a cell still open, which narrows the palette
 * to the cell's block and then to the cell. The result is a single index or a reference to a list
 * in FLists, which SearchList scans for each color.
 */
#include "color/square_lookup.h"

#include <algorithm>

#include "color/cell_candidates.h"

namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;

}  // namespace

TSquareDistanceLookup::TSquareDistanceLookup(const TPalette* palette)
    : TColorLookup(palette), FPaletteCopy(kMaxPaletteEntries), FCells(kCellCount, kOpen) {
  if (palette != nullptr) FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
  // Entries past FColorCount are copied too, so that no component stays uninitialized.
  for (int i = 0; i < kMaxPaletteEntries; ++i) {
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(i)];
    FComponents[0][i] = e.peRed;
    FComponents[1][i] = e.peGreen;
    FComponents[2][i] = e.peBlue;
  }
}

std::uint8_t TSquareDistanceLookup::Resolve(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int cell = TFastColorLookup::CellOf(red, green, blue);
  std::int32_t slot = FCells[static_cast<std::size_t>(cell)];
  if (slot == kOpen) slot = FCells[static_cast<std::size_t>(cell)] = FillCell(cell);
  return slot >= 0 ? static_cast<std::uint8_t>(slot) : SearchList(slot, red, green, blue);
}

// As in TFastColorLookup: the entries NearEnough to the cell, thinned by
// KeepUnbeaten.
std::int32_t TSquareDistanceLookup::FillCell(int cell) {
  const int count = FColorCount;
  if (count == 0) return 0;  // never asked: ColorCount 0 is unusable
  // Red sits in the low five bits of the cell, then green, then blue. Color (200, 100, 50) has
  // cell 25 + 12 * 32 + 6 * 1024 = 6553, whose low corner is (200, 96, 48); the span of 7 below
  // reaches its last value.
  const float low[3] = {static_cast<float>((cell & 31) << 3), static_cast<float>(((cell >> 5) & 31) << 3),
                        static_cast<float>((cell >> 10) << 3)};
  // Only the entries that may be nearest in the cell's block of 4 x 4 x 4
  // cells can be nearest in the cell: that block's list, made once, spares
  // each of its cells a pass over the whole palette.
  const int block = ((cell >> 12) << 6) | (((cell >> 7) & 7) << 3) | ((cell >> 2) & 7);
  const float* const components[3] = {FComponents[0], FComponents[1], FComponents[2]};
  auto square = [](float t, float v) { return (t - v) * (t - v); };
  float central[kMaxPaletteEntries];
  std::vector<std::uint8_t>& near = FBlocks[static_cast<std::size_t>(block)];
  if (near.empty()) {
    const float blockLow[3] = {static_cast<float>((cell & 0x1C) << 3), static_cast<float>((cell & 0x380) >> 2),
                               static_cast<float>((cell & 0x7000) >> 7)};
    std::uint8_t all[kMaxPaletteEntries], passed[kMaxPaletteEntries];
    for (int i = 0; i < count; ++i) all[i] = static_cast<std::uint8_t>(i);
    near.assign(passed, passed + NearEnough(components, blockLow, 31.0f, all, count, central, passed, square));
  }
  std::uint8_t candidates[kMaxPaletteEntries];
  const int candidateCount =
      NearEnough(components, low, 7.0f, near.data(), static_cast<int>(near.size()), central, candidates, square);
  std::uint8_t kept[kMaxPaletteEntries];
  const int keptCount = KeepUnbeaten(components, low, 7.0f, candidates, candidateCount, central, kept, square);
  if (keptCount == 1) return kept[0];

  // An offset is kept rather than a pointer, because FLists may move when it grows; for the same
  // reason list is taken only after the resize.
  const auto offset = static_cast<std::int32_t>(FLists.size());
  // Rounds up: 5 entries need 2 blocks, so 1 + 32 floats, with three lanes left as padding.
  const int blocks = (keptCount + kLane - 1) / kLane;
  FLists.push_back(static_cast<float>(blocks));
  FLists.resize(FLists.size() + static_cast<std::size_t>(4 * kLane * blocks), kPadding);
  float* list = &FLists[static_cast<std::size_t>(offset) + 1];
  for (int at = 0; at < keptCount; ++at) {
    const TPaletteEntry& e = FPaletteCopy[kept[at]];
    // Entry 5 goes to lane 1 of block 1: its red is at list[17], green at 21, blue at 25 and index
    // at 29.
    float* block = list + 4 * kLane * (at / kLane) + at % kLane;
    block[0] = e.peRed;
    block[kLane] = e.peGreen;
    block[2 * kLane] = e.peBlue;
    block[3 * kLane] = kept[at];
  }
  // The complement is negative even for offset 0, which a minus sign would confuse with palette
  // index 0.
  return ~offset;
}

}  // namespace animgraph
