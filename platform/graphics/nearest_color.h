#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

// The entry of table nearest to rgb (least squared distance, the first of
// equals); 0 for an empty table.
int NearestTableIndex(const std::vector<TRGBQuad>& table, TColor rgb);

// NearestTableIndex with a small direct-mapped cache: converting a picture
// to indexed pixels asks for the same few colors millions of times.
class TNearestColorCache {
 public:
  explicit TNearestColorCache(const std::vector<TRGBQuad>& table) : FTable(table) { FKeys.fill(kEmpty); }
  std::uint8_t Index(TColor rgb) {
    rgb &= 0xFFFFFF;
    std::uint32_t slot = (rgb * 2654435761u) >> (32 - kBits);
    if (FKeys[slot] != rgb) {
      FKeys[slot] = rgb;
      FValues[slot] = static_cast<std::uint8_t>(NearestTableIndex(FTable, rgb));
    }
    return FValues[slot];
  }

 private:
  static constexpr int kBits = 12;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit color
  const std::vector<TRGBQuad>& FTable;
  std::array<std::uint32_t, 1 << kBits> FKeys;
  std::array<std::uint8_t, 1 << kBits> FValues{};
};

inline TColor QuadToColor(const TRGBQuad& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline TRGBQuad ColorToQuad(TColor c) { return {GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

}  // namespace animgraph
