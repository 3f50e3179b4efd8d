// Nearest palette entries: the closed-form lookups against the fixed
// palettes they stand for, the cached lookup's exact answers and ties, and
// the uncached search.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "color/color_lookup.h"
#include "color/palettes.h"
#include "color/reduce.h"
#include "color/square_lookup.h"
#include "platform/graphics/palette.h"

namespace animgraph {
namespace {

struct Match {
  int index;
  int r, g, b;
};

Match Ask(TColorLookup& lookup, int red, int green, int blue) {
  std::uint8_t r = 0, g = 0, b = 0;
  const int index = lookup.MatchColor(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                      static_cast<std::uint8_t>(blue), r, g, b);
  return {index, r, g, b};
}

TPalette PaletteOf(std::vector<TPaletteEntry> entries) { return TPalette(std::move(entries)); }

TEST(ClosedFormLookup, CubeComponentThresholdsAtTheirEdges) {
  TNetscapeColorLookup lookup(nullptr);
  EXPECT_EQ(lookup.ColorCount(), 216);
  struct Case {
    int value, q;
  };
  const Case cases[] = {{0, 0},   {47, 0},  {48, 1},  {98, 1},  {99, 2},  {149, 2},
                        {150, 3}, {200, 3}, {201, 4}, {251, 4}, {252, 5}, {255, 5}};
  for (const Case& c : cases) {
    // The same thresholds on each component, at its own weight in the index.
    const Match red = Ask(lookup, c.value, 0, 0), green = Ask(lookup, 0, c.value, 0), blue = Ask(lookup, 0, 0, c.value);
    EXPECT_EQ(red.index, 36 * c.q) << c.value;
    EXPECT_EQ(green.index, 6 * c.q) << c.value;
    EXPECT_EQ(blue.index, c.q) << c.value;
    EXPECT_EQ(red.r, 51 * c.q) << c.value;
    EXPECT_EQ(green.g, 51 * c.q) << c.value;
    EXPECT_EQ(blue.b, 51 * c.q) << c.value;
  }
  const Match m = Ask(lookup, 47, 48, 255);
  EXPECT_EQ(m.index, 11);
  EXPECT_EQ(m.r, 0);
  EXPECT_EQ(m.g, 51);
  EXPECT_EQ(m.b, 255);
  EXPECT_EQ(Ask(lookup, 255, 255, 255).index, 215);
}

TEST(ClosedFormLookup, GrayAndMonochromeWeights) {
  TGrayScaleLookup gray(nullptr);
  TMonochromeLookup mono(nullptr);
  EXPECT_EQ(gray.ColorCount(), 256);
  EXPECT_EQ(mono.ColorCount(), 2);
  struct Case {
    int r, g, b, gray, mono;
  };
  const Case cases[] = {
      {255, 255, 255, 255, 1}, {0, 0, 0, 0, 0},     {255, 0, 0, 76, 0},      {0, 255, 0, 149, 1},
      {0, 0, 255, 28, 0},      {127, 127, 127, 127, 0},  // 77+150+29 = 256: s = 32512, not above
      {128, 127, 127, 127, 1},                           // s = 32589
      {128, 128, 128, 128, 1},
  };
  for (const Case& c : cases) {
    const Match y = Ask(gray, c.r, c.g, c.b);
    EXPECT_EQ(y.index, c.gray) << c.r << "," << c.g << "," << c.b;
    EXPECT_TRUE(y.r == c.gray && y.g == c.gray && y.b == c.gray);
    const Match m = Ask(mono, c.r, c.g, c.b);
    EXPECT_EQ(m.index, c.mono) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(m.r, 255 * c.mono);
  }
}

// The closed forms compute indices without a palette: the color they report
// must be the entry of the palette they stand for, for every color.
TEST(ClosedFormLookup, ReportedColorIsThePaletteEntryAtTheIndex) {
  struct Case {
    const char* name;
    std::unique_ptr<TColorLookup> lookup;
    TPaletteHandle palette;
  };
  Case cases[] = {{"cube", std::make_unique<TNetscapeColorLookup>(nullptr), WebCubePalette()},
                  {"gray", std::make_unique<TGrayScaleLookup>(nullptr), GrayRampPalette()},
                  {"mono", std::make_unique<TMonochromeLookup>(nullptr), BlackWhitePalette()}};
  for (Case& c : cases) {
    ASSERT_EQ(c.lookup->ColorCount(), c.palette->EntryCount()) << c.name;
    int failures = 0;
    for (int red = 0; red < 256; red += 3) {
      for (int green = 0; green < 256; green += 5) {
        for (int blue = 0; blue < 256; blue += 7) {
          const Match m = Ask(*c.lookup, red, green, blue);
          const TPaletteEntry& e = c.palette->Entries()[static_cast<std::size_t>(m.index)];
          if ((m.r != e.peRed || m.g != e.peGreen || m.b != e.peBlue) && ++failures < 5) {
            ADD_FAILURE() << c.name << " " << red << "," << green << "," << blue << " -> " << m.index;
          }
        }
      }
    }
  }
}

// Colors of one cell get each its own nearest entry, whatever was asked
// first, and entries sharing a cell are each answered for themselves.
TEST(FastColorLookup, EveryColorOfACellGetsItsOwnNearestEntry) {
  const TPalette pair = PaletteOf({{0, 0, 0, 0}, {200, 200, 200, 0}});
  for (const bool darkFirst : {true, false}) {
    TFastColorLookup lookup(&pair);
    const int first = darkFirst ? 96 : 103, second = darkFirst ? 103 : 96;
    EXPECT_EQ(Ask(lookup, first, first, first).index, first == 96 ? 0 : 1);
    const Match m = Ask(lookup, second, second, second);
    EXPECT_EQ(m.index, second == 96 ? 0 : 1);
    EXPECT_EQ(m.r, second == 96 ? 0 : 200);
  }

  const TPalette close = PaletteOf({{0, 0, 0, 0}, {4, 4, 4, 0}});
  TFastColorLookup lookup(&close);
  EXPECT_EQ(lookup.ColorCount(), 2);
  const Match m = Ask(lookup, 4, 4, 4);
  EXPECT_EQ(m.index, 1);
  EXPECT_EQ(m.r, 4);
  EXPECT_EQ(Ask(lookup, 1, 1, 1).index, 0);
  EXPECT_EQ(Ask(lookup, 2, 2, 2).index, 0);  // 6 against 6: the lower index

  // A later duplicate never wins over the first of its color.
  const TPalette duplicate = PaletteOf({{9, 9, 9, 0}, {50, 60, 70, 0}, {50, 60, 70, 0}});
  TFastColorLookup second(&duplicate);
  EXPECT_EQ(Ask(second, 50, 60, 70).index, 1);
  EXPECT_EQ(Ask(second, 52, 61, 70).index, 1);
}

// A palette holding every gray maps each gray onto itself.
TEST(FastColorLookup, FullGrayRampIsLossless) {
  const TPaletteHandle ramp = GrayRampPalette();
  for (TColorLookupFactory make : {NewColorLookup<TFastColorLookup>, NewColorLookup<TSquareDistanceLookup>}) {
    const std::unique_ptr<TColorLookup> lookup = make(ramp.get());
    for (int y = 0; y < 256; ++y) {
      const Match m = Ask(*lookup, y, y, y);
      ASSERT_EQ(m.index, y) << lookup->ClassName();
      ASSERT_EQ(m.r, y) << lookup->ClassName();
    }
  }
}

// Against a plain search of the whole palette, ties to the lowest index, over
// palettes dense and sparse, with the cells asked in a scattered order so
// that the cache is exercised in every state; for each cached lookup by its
// own distance.
TEST(FastColorLookup, AgreesWithAFullSearchEverywhere) {
  struct Lookup {
    const char* name;
    TColorLookupFactory make;
    bool squares;
  };
  const Lookup lookups[] = {{"absolute", NewColorLookup<TFastColorLookup>, false},
                            {"squares", NewColorLookup<TSquareDistanceLookup>, true}};
  struct Case {
    const char* name;
    int count;
    int spread;  // entries drawn from 0..spread-1 per component: small spreads crowd the cells
  };
  for (const Lookup& l : lookups) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>(seed >> 24);
    };
    for (const Case& c : {Case{"256 crowded", 256, 40}, Case{"256 wide", 256, 256}, Case{"16 wide", 16, 256},
                          Case{"64 with duplicates", 64, 4}}) {
      std::vector<TPaletteEntry> entries;
      for (int i = 0; i < c.count; ++i) {
        entries.push_back({static_cast<std::uint8_t>(next() % c.spread),
                           static_cast<std::uint8_t>(next() % c.spread),
                           static_cast<std::uint8_t>(next() % c.spread), 0});
      }
      const TPalette palette = PaletteOf(entries);
      const std::unique_ptr<TColorLookup> lookup = l.make(&palette);
      int failures = 0;
      for (int n = 0; n < 200000 && failures < 5; ++n) {
        const int red = next(), green = next(), blue = next();
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < c.count; ++i) {
          const TPaletteEntry& e = entries[static_cast<std::size_t>(i)];
          const int dr = e.peRed - red, dg = e.peGreen - green, db = e.peBlue - blue;
          const int d = l.squares ? dr * dr + dg * dg + db * db : std::abs(dr) + std::abs(dg) + std::abs(db);
          if (d < bestDistance) {
            bestDistance = d;
            best = i;
          }
        }
        const Match m = Ask(*lookup, red, green, blue);
        if (m.index != best) {
          ++failures;
          ADD_FAILURE() << l.name << ", " << c.name << ": " << red << "," << green << "," << blue << " -> "
                        << m.index << ", nearest " << best;
        }
        const TPaletteEntry& e = entries[static_cast<std::size_t>(m.index)];
        EXPECT_TRUE(m.r == e.peRed && m.g == e.peGreen && m.b == e.peBlue);
      }
    }
  }
}

TEST(FastColorLookup, SearchBySumOfAbsoluteDifferencesLowestIndexOnTies) {
  // (100,100,100): entry 1 is nearer by absolute differences (60 against 90),
  // entry 2 by squares (3600 against 2700).
  const TPalette sad = PaletteOf({{0, 0, 0, 0}, {160, 100, 100, 0}, {130, 130, 130, 0}});
  TFastColorLookup lookup(&sad);
  EXPECT_EQ(Ask(lookup, 100, 100, 100).index, 1);

  const TPalette tie = PaletteOf({{0, 0, 0, 0}, {16, 0, 0, 0}});
  TFastColorLookup tied(&tie);
  EXPECT_EQ(Ask(tied, 8, 0, 0).index, 0);
}

// The high-quality method's lookup goes by squares, as its palette is
// fitted; the octree's keeps the absolute differences.
TEST(SquareDistanceLookup, SearchBySquaresLowestIndexOnTiesForTheQualityMethodOnly) {
  const TPalette palette = PaletteOf({{0, 0, 0, 0}, {160, 100, 100, 0}, {130, 130, 130, 0}});
  EXPECT_EQ(Ask(*MakeReductionLookup(rdHighQuality, &palette), 100, 100, 100).index, 2);
  EXPECT_EQ(Ask(*MakeReductionLookup(rdOctree, &palette), 100, 100, 100).index, 1);

  const TPalette tie = PaletteOf({{0, 0, 0, 0}, {16, 0, 0, 0}, {8, 8, 0, 0}});
  TSquareDistanceLookup tied(&tie);
  EXPECT_EQ(Ask(tied, 8, 0, 0).index, 0);  // 64 each
  EXPECT_EQ(Ask(tied, 12, 4, 0).index, 1);  // 32 against 32 from entry 2
}

TEST(FastColorLookup, UnreadablePaletteGivesNoColors) {
  TFastColorLookup none(nullptr);
  EXPECT_EQ(none.ColorCount(), 0);
  const TPalette empty = PaletteOf({});
  TFastColorLookup noEntries(&empty);
  EXPECT_EQ(noEntries.ColorCount(), 0);
  TSquareDistanceLookup noSquares(&empty);
  EXPECT_EQ(noSquares.ColorCount(), 0);
}

TEST(SlowColorLookup, AsksThePaletteEveryTime) {
  // Each gray gets its own nearest entry, from the platform's search.
  const TPalette pair = PaletteOf({{0, 0, 0, 0}, {200, 200, 200, 0}});
  TSlowColorLookup lookup(&pair);
  EXPECT_EQ(lookup.ColorCount(), 2);
  EXPECT_EQ(Ask(lookup, 96, 96, 96).index, 0);
  const Match m = Ask(lookup, 103, 103, 103);
  EXPECT_EQ(m.index, 1);
  EXPECT_EQ(m.r, 200);
}

TEST(SlowColorLookup, NoEntriesLeavesTheColorUnwritten) {
  const TPalette empty = PaletteOf({});
  for (const TPalette* palette : {static_cast<const TPalette*>(nullptr), &empty}) {
    TSlowColorLookup lookup(palette);
    EXPECT_EQ(lookup.ColorCount(), 0);
    std::uint8_t r = 7, g = 8, b = 9;
    lookup.MatchColor(1, 2, 3, r, g, b);
    EXPECT_TRUE(r == 7 && g == 8 && b == 9);
  }
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, clBlack), CLR_INVALID);
  EXPECT_EQ(GetNearestPaletteIndex(&empty, clBlack), CLR_INVALID);
}

TEST(ColorLookupFactory, MakesTheChosenClassWithThePalette) {
  const TPaletteHandle cube = WebCubePalette();
  const TColorLookupFactory factories[] = {NewColorLookup<TFastColorLookup>, NewColorLookup<TSlowColorLookup>,
                                           NewColorLookup<TNetscapeColorLookup>};
  for (TColorLookupFactory factory : factories) {
    const std::unique_ptr<TColorLookup> lookup = factory(cube.get());
    EXPECT_EQ(lookup->ColorCount(), 216) << lookup->ClassName();
    EXPECT_EQ(Ask(*lookup, 51, 102, 255).index, 36 + 12 + 5) << lookup->ClassName();
  }
}

}  // namespace
}  // namespace animgraph
