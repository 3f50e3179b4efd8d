/*
 * Builds palettes from computed entry tables, from the screen's halftone colors or from the colors
 * of an image. BuildOctreePalette wraps a bitmap in a reader and hands it to QuantizeToPalette,
 * which runs a TColorQuantizer over the rows and copies its leaves into the entry table. With
 * system colors, the two halves of the default palette frame the octree colors.
 */
#include "color/palettes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "color/octree.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/stock_palettes.h"

namespace animgraph {

namespace {

constexpr std::uint16_t kLogicalPaletteVersion = 0x300;

constexpr int kWebCubeLevels = 6;
constexpr int kWebCubeStep = 51;  // 5 steps of 51 reach 255

// With system colors the octree fills the 236 entries between the two
// halves of the static colors.
constexpr int kFirstOctreeEntry = kSystemColorCount / 2;
constexpr int kOctreeColorsWithSystem = kMaxPaletteEntries - kSystemColorCount;

TPaletteHandle GrayPalette(std::initializer_list<std::uint8_t> levels) {
  std::vector<TPaletteEntry> entries;
  entries.reserve(levels.size());
  // PC_NOCOLLAPSE asks GDI to give the gray an unused slot of the system palette, if one is free,
  // instead of matching it to a color already there.
  for (std::uint8_t y : levels) entries.push_back({y, y, y, PC_NOCOLLAPSE});
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

}  // namespace

TPaletteHandle WebCubePalette() {
  std::vector<TPaletteEntry> entries;
  entries.reserve(kWebCubeLevels * kWebCubeLevels * kWebCubeLevels);
  // The nesting order fixes the index: r = 1, g = 2, b = 3 lands at 36 + 12 + 3 = 51 and holds
  // (51, 102, 153).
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

TPaletteHandle GrayRampPalette() {
  std::vector<TPaletteEntry> entries;
  entries.reserve(kMaxPaletteEntries);
  for (int i = 0; i < kMaxPaletteEntries; ++i) {
    const auto y = static_cast<std::uint8_t>(i);
    entries.push_back({y, y, y, PC_NOCOLLAPSE});
  }
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

TPaletteHandle BlackWhitePalette() { return GrayPalette({0, 255}); }

TPaletteHandle SystemGrayPalette() { return GrayPalette({0, 128, 192, 255}); }

TPaletteHandle ScreenHalftonePalette() {
  // The screen's context is shared and never released.
  HDC screen = CheckGDIResult(GetScreenDC());
  return CheckGDIResult(CreateHalftonePalette(screen));
}

TPaletteHandle QuantizeToPalette(TDIB& reader, int colors, int depth, bool withSystemColors) {
  colors = std::clamp(colors, 1, kMaxPaletteEntries);
  std::vector<TPaletteEntry> entries(static_cast<std::size_t>(colors));
  int first = 0;
  if (withSystemColors) {
    // The table takes its full size whatever colors was, since the second system half is placed
    // from its end.
    entries.assign(kMaxPaletteEntries, TPaletteEntry{});
    const std::vector<TPaletteEntry>& system = DefaultPalette().Entries();
    std::copy(system.begin(), system.begin() + kFirstOctreeEntry, entries.begin());
    // The default palette's entries 10..19 go to 246..255; both copies rely on it having exactly
    // 20 entries.
    std::copy(system.begin() + kFirstOctreeEntry, system.end(), entries.end() - kFirstOctreeEntry);
    colors = kOctreeColorsWithSystem;
    first = kFirstOctreeEntry;
  }

  std::vector<TRGBQuad> table;
  {
    // The inner block ends the quantizer's life, and frees its tree, before the palette is made.
    TColorQuantizer quantizer(colors, depth);
    quantizer.AddImage(reader);
    table = quantizer.ExtractColors();
  }
  // Entries beyond the number of leaves stay black.
  const int leaves = std::min(colors, static_cast<int>(table.size()));
  for (int c = 0; c < leaves; ++c) {
    const TRGBQuad& q = table[static_cast<std::size_t>(c)];
    // Leaf c goes to first + c: with system colors, leaf 0 takes entry 10 and leaf 235 takes 245,
    // just before the second system half.
    entries[static_cast<std::size_t>(first + c)] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

TPaletteHandle BuildOctreePalette(TBitmap& bitmap, int colors, int depth, bool withSystemColors) {
  // AddImage steps three bytes per pixel, so the reader has to be made for pf24bit.
  TDIBReader reader(bitmap, pf24bit);
  return QuantizeToPalette(reader, colors, depth, withSystemColors);
}

}  // namespace animgraph
