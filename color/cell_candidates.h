#pragma once

// The steps the cached lookups share when they first fill a cell: find the
// entries that may be nearest somewhere in the cell, then drop each that
// another entry beats all over the cell.

#include <algorithm>
#include <cstdint>

#include "platform/graphics/palette.h"

namespace animgraph {

// The entries of from (count of them, ascending) whose least distance to the
// box [low, low + side] is at most the least of their distances to their
// farthest corner: the entry that has that least is at least as near
// everywhere in the box, so no other can be nearest there, while every entry
// that is nearest (or ties) somewhere passes. distance(t, v) is one
// component's share of a distance that adds up over the components, and
// grows with |t - v|. central[i] gets each passing entry's distance to the
// box's middle. Writes them to out in the order of from; answers their count.
template <typename T, typename Distance>
int NearEnough(const T* const components[3], const T low[3], T side, const std::uint8_t* from, int count,
               T* central, std::uint8_t* out, Distance distance) {
  T nearest[kMaxPaletteEntries];
  T bound = 0;
  for (int at = 0; at < count; ++at) {
    const int i = from[at];
    T n = 0, f = 0, m = 0;
    for (int c = 0; c < 3; ++c) {
      const T v = components[c][i], high = static_cast<T>(low[c] + side);
      const T inside = std::min(std::max(v, low[c]), high);
      n = static_cast<T>(n + distance(inside, v));
      f = static_cast<T>(f + std::max(distance(low[c], v), distance(high, v)));
      m = static_cast<T>(m + distance(static_cast<T>(low[c] + side / 2), v));
    }
    nearest[at] = n;
    bound = at == 0 ? f : std::min(bound, f);
    central[i] = m;
  }
  int kept = 0;
  for (int at = 0; at < count; ++at)
    if (nearest[at] <= bound) out[kept++] = from[at];
  return kept;
}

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
