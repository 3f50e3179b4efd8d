#pragma once

// The step the cached lookups share when they first fill a cell: of the
// entries that may be nearest somewhere in the cell, drop each that another
// entry beats all over the cell.

#include <algorithm>
#include <cstdint>

#include "platform/graphics/palette.h"

namespace animgraph {

// The cell spans [low, low + side] in each component. distance(value, entry)
// is one component's share of a distance that adds up over the components,
// and for two entry values the difference distance(t, j) - distance(t, i)
// grows with t where i's value exceeds j's and shrinks where it is below
// (both the absolute difference and its square do): its largest value over
// the cell is at one end of each component. Entry i is beaten everywhere when
// the sum of those largest values is below zero; the nearest entry of any
// point never is, so the kept list answers every color of the cell exactly,
// ties to the lowest index included. central[i] is i's distance to the
// cell's middle: those nearest it are tried first, as they beat most others.
// Writes the kept entries in the order of candidates; answers their count.
template <typename T, typename Distance>
int KeepUnbeaten(const T* const components[3], const T low[3], T side, const std::uint8_t* candidates, int count,
                 const T* central, std::uint8_t* kept, Distance distance) {
  std::uint8_t challengers[kMaxPaletteEntries];
  std::copy(candidates, candidates + count, challengers);
  std::sort(challengers, challengers + count,
            [central](std::uint8_t a, std::uint8_t b) { return central[a] < central[b]; });
  int keptCount = 0;
  for (int a = 0; a < count; ++a) {
    const int i = candidates[a];
    bool beaten = false;
    for (int b = 0; b < count && !beaten; ++b) {
      const int j = challengers[b];
      T most = 0;
      for (int c = 0; c < 3; ++c) {
        const T vi = components[c][i], vj = components[c][j];
        const T at = vi > vj ? static_cast<T>(low[c] + side) : low[c];
        most = static_cast<T>(most + distance(at, vj) - distance(at, vi));
      }
      beaten = most < 0;
    }
    if (!beaten) kept[keptCount++] = static_cast<std::uint8_t>(i);
  }
  return keptCount;
}

}  // namespace animgraph
