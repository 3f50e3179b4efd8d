#include "color/palettes.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace animgraph {

namespace {

constexpr std::uint16_t kLogicalPaletteVersion = 0x300;

constexpr int kWebCubeLevels = 6;
constexpr int kWebCubeStep = 51;  // 5 steps of 51 reach 255

}  // namespace

TPaletteHandle WebCubePalette() {
  std::vector<TPaletteEntry> entries;
  entries.reserve(kWebCubeLevels * kWebCubeLevels * kWebCubeLevels);
  for (int r = 0; r < kWebCubeLevels; ++r) {
    for (int g = 0; g < kWebCubeLevels; ++g) {
      for (int b = 0; b < kWebCubeLevels; ++b) {
        TPaletteEntry entry;
        entry.peRed = static_cast<std::uint8_t>(r * kWebCubeStep);
        entry.peGreen = static_cast<std::uint8_t>(g * kWebCubeStep);
        entry.peBlue = static_cast<std::uint8_t>(b * kWebCubeStep);
        entries.push_back(entry);
      }
    }
  }
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

}  // namespace animgraph
