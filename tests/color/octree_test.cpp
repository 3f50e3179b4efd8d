// Octree palettes from small synthetic bitmaps: the octree order, the
// reduction order (deepest level, newest node first), truncating averages,
// the system-color frame, and sums that hold more pixels than 32 bits can.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "color/dib.h"
#include "color/octree.h"
#include "color/palettes.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/stock_palettes.h"

namespace animgraph {
namespace {

struct Rgb {
  int r, g, b;
};

// One row of the given pixels, 24 bits per pixel.
void FillRow(TBitmap& bitmap, const std::vector<Rgb>& pixels) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(static_cast<int>(pixels.size()), 1);
  std::uint8_t* row = bitmap.ScanLine(0);
  for (const Rgb& p : pixels) {
    *row++ = static_cast<std::uint8_t>(p.b);
    *row++ = static_cast<std::uint8_t>(p.g);
    *row++ = static_cast<std::uint8_t>(p.r);
  }
}

std::vector<Rgb> ColorsOf(const TPalette& palette) {
  std::vector<Rgb> colors;
  for (const TPaletteEntry& e : palette.Entries()) colors.push_back({e.peRed, e.peGreen, e.peBlue});
  return colors;
}

std::string Describe(const std::vector<Rgb>& colors) {
  std::string s;
  for (const Rgb& c : colors) s += "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
  return s;
}

TEST(OctreePalette, ColorsInOctreeOrderWithMergesDeepestNewestFirst) {
  struct Case {
    const char* what;
    std::vector<Rgb> pixels;
    int colors;
    std::vector<Rgb> palette;
  };
  const Case cases[] = {
      {"blue's child index 1 comes before red's 4", {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}}, 2,
       {{0, 0, 255}, {255, 0, 0}}},
      {"fewer colors than asked: exact, then black",
       {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}},
       5,
       {{10, 10, 200}, {10, 200, 10}, {200, 10, 10}, {0, 0, 0}, {0, 0, 0}}},
      {"one color: the truncated average of all", {{10, 0, 0}, {11, 0, 0}, {0, 0, 3}}, 1, {{7, 0, 1}}},
      {"sums 1 / 2 truncate to 0", {{0, 0, 0}, {1, 1, 1}}, 1, {{0, 0, 0}}},
      // The pair (254,0,0), (255,0,0) is the newer reducible node of level 7
      // and is merged first; merging the older pair would keep both reds.
      {"the newest node of the deepest level merges first",
       {{0, 0, 0}, {0, 0, 1}, {254, 0, 0}, {255, 0, 0}},
       3,
       {{0, 0, 0}, {0, 0, 1}, {254, 0, 0}}},
      // Deepest first: the nodes of level 7 go before any shallower one, so
      // black and white stay apart instead of merging at the root.
      {"deep merges before shallow ones", {{0, 0, 0}, {0, 0, 1}, {255, 255, 255}}, 2, {{0, 0, 0}, {255, 255, 255}}},
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    FillRow(bitmap, c.pixels);
    TDIBReader reader(bitmap, pf24bit);
    const TPaletteHandle palette = QuantizeToPalette(reader, c.colors, 8, false);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Version(), 0x300);
    const std::vector<Rgb> got = ColorsOf(*palette);
    EXPECT_EQ(Describe(got), Describe(c.palette)) << c.what;
    for (const TPaletteEntry& e : palette->Entries()) EXPECT_EQ(e.peFlags, 0) << c.what;
  }
}

TEST(OctreePalette, NeverHoldsMoreLeavesThanTheLimit) {
  std::mt19937 random(5);
  for (int limit : {1, 2, 7, 64, 256}) {
    TColorQuantizer quantizer(limit, 8);
    for (int i = 0; i < 20000; ++i) {
      const std::uint32_t c = random();
      quantizer.AddColor(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                         static_cast<std::uint8_t>(c >> 16));
      ASSERT_LE(quantizer.Leaves(), limit) << "after " << i + 1 << " colors";
    }
    EXPECT_EQ(quantizer.ExtractColors().size(), static_cast<std::size_t>(quantizer.Leaves()));
  }
}

TEST(OctreePalette, LimitsAndDepthOutOfRangeAreBounded) {
  TColorQuantizer none(0, 8);
  EXPECT_EQ(none.ColorLimit(), 1);
  TColorQuantizer deep(4, 12);
  EXPECT_EQ(deep.Depth(), 8);
  deep.AddColor(1, 2, 3);
  EXPECT_EQ(deep.ExtractColors().size(), 1u);
  EXPECT_TRUE(TColorQuantizer(4, 8).ExtractColors().empty()) << "an empty tree has no colors";

  TBitmap bitmap;
  FillRow(bitmap, {{1, 2, 3}});
  TDIBReader reader(bitmap, pf24bit);
  EXPECT_EQ(QuantizeToPalette(reader, 0, 8, false)->EntryCount(), 1);
  EXPECT_EQ(QuantizeToPalette(reader, 1000, 8, false)->EntryCount(), 256);
}

TEST(OctreePalette, SystemColorsFrameAtMost236OctreeColors) {
  TBitmap bitmap;
  FillRow(bitmap, {{1, 2, 3}, {250, 5, 6}});
  TDIBReader reader(bitmap, pf24bit);
  const TPaletteHandle palette = QuantizeToPalette(reader, 2, 8, true);  // the count is overridden
  ASSERT_EQ(palette->EntryCount(), 256);
  const std::vector<TPaletteEntry>& e = palette->Entries();
  const std::vector<TPaletteEntry>& system = DefaultPalette().Entries();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(e[static_cast<std::size_t>(i)], system[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(e[static_cast<std::size_t>(246 + i)], system[static_cast<std::size_t>(10 + i)]) << 246 + i;
  }
  EXPECT_EQ(e[10], (TPaletteEntry{1, 2, 3, 0}));
  EXPECT_EQ(e[11], (TPaletteEntry{250, 5, 6, 0}));
  for (int i = 12; i < 246; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)], TPaletteEntry{}) << i;

  // 300 distinct colors are reduced to at most the 236 between the frames.
  std::vector<Rgb> many;
  for (int i = 0; i < 300; ++i) many.push_back({i % 256, (i * 7) % 256, i / 2});
  FillRow(bitmap, many);
  TDIBReader manyReader(bitmap, pf24bit);
  const TPaletteHandle reduced = QuantizeToPalette(manyReader, 256, 8, true);
  ASSERT_EQ(reduced->EntryCount(), 256);
  EXPECT_EQ(reduced->Entries()[255], system[19]);
}

TEST(OctreePalette, BuildConvertsTheCallersBitmapTo24Bits) {
  TBitmap bitmap;
  FillRow(bitmap, {{0, 0, 0}, {255, 255, 255}});
  bitmap.SetPixelFormat(pf8bit);
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  const TPaletteHandle palette = BuildOctreePalette(bitmap, 4, 8, false);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(Describe(ColorsOf(*palette)), Describe({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}}));
}

// More pixels of full intensity in one leaf than a 32-bit sum holds
// (2^31 / 255 is about 8.42 million): the average stays exact.
TEST(OctreePalette, SumsHoldMorePixelsThan32BitsCan) {
  constexpr int kPixels = 8'500'000;
  TColorQuantizer quantizer(2, 8);
  for (int i = 0; i < kPixels; ++i) quantizer.AddColor(255, 254, 253);
  quantizer.AddColor(0, 0, 0);  // a leaf of its own
  TColorQuantizer merged(1, 8);
  for (int i = 0; i < kPixels; ++i) merged.AddColor(255, 255, 255);
  merged.AddColor(0, 0, 0);

  const std::vector<TRGBQuad> two = quantizer.ExtractColors();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].rgbRed, 255);
  EXPECT_EQ(two[1].rgbGreen, 254);
  EXPECT_EQ(two[1].rgbBlue, 253);
  const std::vector<TRGBQuad> one = merged.ExtractColors();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].rgbRed, 254) << "255 * 8.5M / (8.5M + 1), truncated";
}

}  // namespace
}  // namespace animgraph
