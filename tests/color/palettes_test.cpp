// The fixed palettes: the lookups compute indices from these exact layouts.

#include <gtest/gtest.h>

#include "color/palettes.h"

namespace animgraph {
namespace {

TEST(WebCubePalette, EntryIndexIs36Red6GreenBlueInStepsOf51) {
  const TPaletteHandle palette = WebCubePalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Version(), 0x300);
  ASSERT_EQ(palette->EntryCount(), 216);
  struct Case {
    int index;
    TPaletteEntry entry;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},       {1, {0, 0, 51, 0}},       {6, {0, 51, 0, 0}},
      {36, {51, 0, 0, 0}},     {43, {51, 51, 51, 0}},    {180, {255, 0, 0, 0}},
      {215, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    const TPaletteEntry& e = palette->Entries()[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(e, c.entry) << c.index << ": " << int(e.peRed) << "," << int(e.peGreen) << "," << int(e.peBlue) << " flags "
                          << int(e.peFlags);
  }
}

}  // namespace
}  // namespace animgraph
