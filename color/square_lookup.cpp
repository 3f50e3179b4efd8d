#include "color/square_lookup.h"

#include "color/cell_candidates.h"

#include <algorithm>


namespace animgraph {

namespace {

constexpr int kCellCount = 32 * 32 * 32;

}  // namespace

TSquareDistanceLookup::TSquareDistanceLookup(const TPalette* palette)
    : TColorLookup(palette), FPaletteCopy(kMaxPaletteEntries), FCells(kCellCount, kOpen) {
  if (palette != nullptr) FColorCount = palette->GetEntries(0, kMaxPaletteEntries, FPaletteCopy.data());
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

// The entries of from (the first count entries when from is null) whose
// least distance to the box [low, low + side] is at most the least of all
// their distances to their farthest corner, in ascending order; central gets
// each one's distance to the box's middle.
std::vector<std::uint8_t> TSquareDistanceLookup::Candidates(const float low[3], int side, const std::uint8_t* from,
                                                            int count, float* central) const {
  float nearest[kMaxPaletteEntries];
  float bound = 1e30f;
  for (int at = 0; at < count; ++at) {
    const int i = from != nullptr ? from[at] : at;
    float n = 0, f = 0, m = 0;
    for (int c = 0; c < 3; ++c) {
      const float v = FComponents[c][i];
      const float outside = std::max(0.0f, std::max(low[c] - v, v - (low[c] + side)));
      const float far = std::max(v - low[c], low[c] + side - v);
      const float middle = v - (low[c] + 0.5f * side);
      n += outside * outside;
      f += far * far;
      m += middle * middle;
    }
    nearest[at] = n;
    bound = std::min(bound, f);
    if (central != nullptr) central[i] = m;
  }
  std::vector<std::uint8_t> kept;
  for (int at = 0; at < count; ++at)
    if (nearest[at] <= bound) kept.push_back(static_cast<std::uint8_t>(from != nullptr ? from[at] : at));
  return kept;
}

// As in TFastColorLookup, an entry can be nearest somewhere in the cell only
// when its least distance to the cell is at most the least of all entries'
// distances to their farthest corner; the few that pass are thinned by
// KeepUnbeaten. The squared distance adds up per component, so both bounds
// take each component on its own.
std::int32_t TSquareDistanceLookup::FillCell(int cell) {
  const int count = FColorCount;
  if (count == 0) return 0;  // never asked: ColorCount 0 is unusable
  const float low[3] = {static_cast<float>((cell & 31) << 3), static_cast<float>(((cell >> 5) & 31) << 3),
                        static_cast<float>((cell >> 10) << 3)};
  // Only the entries that may be nearest in the cell's block of 4 x 4 x 4
  // cells can be nearest in the cell: that block's list, made once, spares
  // each of its cells a pass over the whole palette.
  const int block = ((cell >> 12) << 6) | (((cell >> 7) & 7) << 3) | ((cell >> 2) & 7);
  std::vector<std::uint8_t>& near = FBlocks[static_cast<std::size_t>(block)];
  if (near.empty()) {
    const float blockLow[3] = {static_cast<float>((cell & 0x1C) << 3), static_cast<float>((cell & 0x380) >> 2),
                               static_cast<float>((cell & 0x7000) >> 7)};
    near = Candidates(blockLow, 31, nullptr, count, nullptr);
  }
  float central[kMaxPaletteEntries];
  const std::vector<std::uint8_t> candidates = Candidates(low, 7, near.data(), static_cast<int>(near.size()), central);
  const int candidateCount = static_cast<int>(candidates.size());
  const float* const components[3] = {FComponents[0], FComponents[1], FComponents[2]};
  std::uint8_t kept[kMaxPaletteEntries];
  const int keptCount = KeepUnbeaten(components, low, 7.0f, candidates.data(), candidateCount, central, kept,
                                     [](float t, float v) { return (t - v) * (t - v); });
  if (keptCount == 1) return kept[0];

  const auto offset = static_cast<std::int32_t>(FLists.size());
  const int blocks = (keptCount + kLane - 1) / kLane;
  FLists.push_back(static_cast<float>(blocks));
  FLists.resize(FLists.size() + static_cast<std::size_t>(4 * kLane * blocks), kPadding);
  float* list = &FLists[static_cast<std::size_t>(offset) + 1];
  for (int at = 0; at < keptCount; ++at) {
    const TPaletteEntry& e = FPaletteCopy[kept[at]];
    float* block = list + 4 * kLane * (at / kLane) + at % kLane;
    block[0] = e.peRed;
    block[kLane] = e.peGreen;
    block[2 * kLane] = e.peBlue;
    block[3 * kLane] = kept[at];
  }
  return ~offset;
}

}  // namespace animgraph
