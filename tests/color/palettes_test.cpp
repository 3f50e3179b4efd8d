// The fixed palettes: the lookups compute indices from these exact layouts.

#include <gtest/gtest.h>

#include "color/palettes.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/stock_palettes.h"

namespace animgraph {
namespace {

// Checks the ready-made palettes by position, color and flag byte. The web cube is sampled at a
// few indices, the gray palettes are compared entry by entry, and the halftone palette is matched
// against the system colors and the cube that it should contain. The tests share no state of their
// own, and each checks the entry count before it indexes.
TEST(WebCubePalette, EntryIndexIs36Red6GreenBlueInStepsOf51) {
  const TPaletteHandle palette = WebCubePalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Version(), 0x300);
  ASSERT_EQ(palette->EntryCount(), 216);
  struct Case {
    int index;
    TPaletteEntry entry;
  };
  // Index 43 is 36 + 6 + 1, one step in each channel; 180 is 5 * 36, full red alone; 215 is 180 +
  // 30 + 5, the last corner.
  const Case cases[] = {
      {0, {0, 0, 0, 0}},       {1, {0, 0, 51, 0}},       {6, {0, 51, 0, 0}},
      {36, {51, 0, 0, 0}},     {43, {51, 51, 51, 0}},    {180, {255, 0, 0, 0}},
      {215, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    const TPaletteEntry& e = palette->Entries()[static_cast<std::size_t>(c.index)];
    // The casts to int print numbers; a byte-sized channel would be streamed as a character.
    EXPECT_EQ(e, c.entry) << c.index << ": " << int(e.peRed) << "," << int(e.peGreen) << "," << int(e.peBlue) << " flags "
                          << int(e.peFlags);
  }
}

TEST(FixedPalettes, GraysAndBlackWhiteAreNoCollapseRamps) {
  struct Case {
    const char* name;
    TPaletteHandle palette;
    std::vector<int> levels;  // empty: entry i is gray i
  };
  Case cases[] = {{"gray ramp", GrayRampPalette(), {}},
                  {"black and white", BlackWhitePalette(), {0, 255}},
                  {"system grays", SystemGrayPalette(), {0, 128, 192, 255}}};
  for (Case& c : cases) {
    EXPECT_EQ(c.palette->Version(), 0x300) << c.name;
    const int count = c.levels.empty() ? 256 : static_cast<int>(c.levels.size());
    ASSERT_EQ(c.palette->EntryCount(), count) << c.name;
    for (int i = 0; i < count; ++i) {
      // For the system grays i = 2 gives level 192; the ramp has no level list, so there y is i
      // itself.
      const auto y = static_cast<std::uint8_t>(c.levels.empty() ? i : c.levels[static_cast<std::size_t>(i)]);
      EXPECT_EQ(c.palette->Entries()[static_cast<std::size_t>(i)], (TPaletteEntry{y, y, y, PC_NOCOLLAPSE}))
          << c.name << " " << i;
    }
  }
}

TEST(StockPalettes, TwentyStaticColorsFrameTheHalftoneCube) {
  const TPalette& system = DefaultPalette();
  ASSERT_EQ(system.EntryCount(), 20);
  EXPECT_EQ(system.Entries()[0], (TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(system.Entries()[7], (TPaletteEntry{192, 192, 192, 0}));
  EXPECT_EQ(system.Entries()[12], (TPaletteEntry{128, 128, 128, 0}));
  EXPECT_EQ(system.Entries()[19], (TPaletteEntry{255, 255, 255, 0}));

  const TPaletteHandle halftone = ScreenHalftonePalette();
  ASSERT_EQ(halftone->EntryCount(), 256);
  const std::vector<TPaletteEntry>& e = halftone->Entries();
  // The system colors are split in two halves: 0 to 9 keep their indices, 10 to 19 move up by 236,
  // so white goes from 19 to 255.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(e[static_cast<std::size_t>(i)], system.Entries()[static_cast<std::size_t>(i)]);
    EXPECT_EQ(e[static_cast<std::size_t>(246 + i)], system.Entries()[static_cast<std::size_t>(10 + i)]);
  }
  const TPaletteHandle cube = WebCubePalette();
  for (int i = 0; i < 216; ++i) EXPECT_EQ(e[static_cast<std::size_t>(10 + i)], cube->Entries()[static_cast<std::size_t>(i)]);
  // The cube ends at 10 + 215 = 225, which leaves 20 entries before the upper half. Starting from
  // 0 with strict comparisons demands rising grays without repeats, and without black or white.
  int previous = 0;
  for (int i = 226; i < 246; ++i) {
    const TPaletteEntry& gray = e[static_cast<std::size_t>(i)];
    EXPECT_TRUE(gray.peRed == gray.peGreen && gray.peGreen == gray.peBlue) << i;
    EXPECT_GT(gray.peRed, previous) << i;
    EXPECT_LT(gray.peRed, 255) << i;
    previous = gray.peRed;
  }
  EXPECT_EQ(CreateHalftonePalette(nullptr), nullptr);
}

}  // namespace
}  // namespace animgraph
