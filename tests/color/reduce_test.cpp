// The color reduction driver: each method's palette and a known result, the
// serpentine pass, the silent empty results and the refused bit counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "color/reduce.h"
#include "errors/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"
#include "platform/graphics/stock_palettes.h"

namespace animgraph {
namespace {

// Sends small pictures through ReduceBitmapColors and takes the result apart into pixel indices
// and the palette colors behind them. Bitmap24 makes most of the sources, Indices and EntryOf read
// the result, and the expected values are literals, stock palette entries or a dithering pass
// computed in the test. The source is watched too: a plain copy must leave its format alone, an
// unusable choice still converts it to 24 bits, and a refused octree bit count must not touch it.
struct RGB {
  std::uint8_t R, G, B;
  // EXPECT_EQ compares colors through this operator. The struct has no stream output, so Describe
  // supplies readable numbers where a message needs them.
  bool operator==(const RGB& o) const { return R == o.R && G == o.G && B == o.B; }
};

// A 24-bit bitmap, pixels row by row.
std::unique_ptr<TBitmap> Bitmap24(int width, int height, const std::vector<RGB>& pixels) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // The modulo repeats a short list over the picture: one color fills all of it, and red, blue
      // on 2 x 2 gives red, blue in both rows. An empty list would divide by zero.
      const RGB& p = pixels[static_cast<std::size_t>(y * width + x) % pixels.size()];
      // Rows at 24 bits store blue first, so the channels are written in reverse of the struct's
      // order.
      row[3 * x] = p.B;
      row[3 * x + 1] = p.G;
      row[3 * x + 2] = p.R;
    }
  }
  return bitmap;
}

// Reads one byte per pixel, so the bitmap must be pf8bit. Stopping at the width keeps row padding
// out of the list.
std::vector<int> Indices(TBitmap& bitmap) {
  std::vector<int> out;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) out.push_back(row[x]);
  }
  return out;
}

RGB EntryOf(TBitmap& bitmap, int index) {
  // The at() call throws on an index past the palette's end, and a negative index becomes a huge
  // unsigned one and throws as well.
  const TPaletteEntry& e = bitmap.GetPalette()->Entries().at(static_cast<std::size_t>(index));
  return {e.peRed, e.peGreen, e.peBlue};
}

std::string Describe(const RGB& c) {
  return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
}

TEST(ReduceBitmapColors, NoneCopiesAt24BitsAndLeavesTheSource) {
  auto source = std::make_unique<TBitmap>();
  // An 8-bit source makes both checks count: the result must have been converted, and the source
  // must not.
  source->SetPixelFormat(pf8bit);
  source->SetSize(3, 2);
  auto result = ReduceBitmapColors(*source, rdNone, dtFloydSteinberg, 8, nullptr);
  EXPECT_EQ(result->PixelFormat(), pf24bit);
  EXPECT_EQ(result->GetWidth(), 3);
  EXPECT_EQ(result->GetHeight(), 2);
  EXPECT_EQ(source->PixelFormat(), pf8bit);
}

// One pixel through each method with nearest matching: the index it gets,
// the color of that entry, and where the palette's own entries end.
TEST(ReduceBitmapColors, EachMethodMapsThroughItsPalette) {
  const TPalette custom({{10, 20, 30, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}});
  struct Case {
    TReductionMethod Method;
    RGB Pixel;
    int Index;  // -1: any entry of color Color
    RGB Color;
    int PaletteSize;  // entries before the black rest; 0: not checked
  };
  // Monochrome 127 and 128 sit on either side of the threshold. Pure red becomes gray 76, a
  // weighted brightness, where the plain mean would be 85. Web cube index 11 is 0 * 36 + 1 * 6 +
  // 5: red 47 falls to 0 while green 48 rises to 51, so the step up lies between those two values
  // and not halfway at 25. With system colors the octree's first color follows ten frame entries,
  // hence index 10.
  const Case cases[] = {
      {rdSystem20, {250, 5, 5}, -1, {255, 0, 0}, 20},
      {rdHalftone256, {250, 5, 5}, -1, {255, 0, 0}, 0},
      {rdSystemGray, {100, 100, 100}, 1, {128, 128, 128}, 4},
      {rdMonochrome, {127, 127, 127}, 0, {0, 0, 0}, 2},
      {rdMonochrome, {128, 128, 128}, 1, {255, 255, 255}, 2},
      {rdGrayScale, {255, 0, 0}, 76, {76, 76, 76}, 0},
      {rdWebCube, {47, 48, 255}, 11, {0, 51, 255}, 216},
      {rdOctree, {47, 48, 255}, 0, {47, 48, 255}, 0},
      {rdOctreeWithSystem, {47, 48, 255}, 10, {47, 48, 255}, 0},
      {rdCustomPalette, {190, 10, 10}, 1, {200, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    auto source = Bitmap24(2, 2, {c.Pixel});
    auto result = ReduceBitmapColors(*source, c.Method, dtNearest, 8, &custom);
    const std::string where = "method " + std::to_string(c.Method);
    // Indices and EntryOf rely on an 8-bit result, so the test stops here if the format is wrong.
    ASSERT_EQ(result->PixelFormat(), pf8bit) << where;
    ASSERT_EQ(result->GetWidth(), 2) << where;
    EXPECT_EQ(source->PixelFormat(), pf24bit) << where;
    const int index = Indices(*result)[0];
    EXPECT_EQ(Indices(*result), std::vector<int>(4, index)) << where;
    if (c.Index >= 0) {
      EXPECT_EQ(index, c.Index) << where;
    }
    EXPECT_EQ(EntryOf(*result, index), c.Color) << where << ": " << Describe(EntryOf(*result, index));
    if (c.PaletteSize > 0) {
      ASSERT_EQ(result->GetPalette()->EntryCount(), 256) << where;
      // The last own entry must not be black; otherwise a palette that ended too early would pass
      // the loop below, which only looks for black.
      EXPECT_FALSE(EntryOf(*result, c.PaletteSize - 1) == (RGB{0, 0, 0})) << where << ": the last own entry";
      for (int i = c.PaletteSize; i < 256; ++i) EXPECT_EQ(EntryOf(*result, i), (RGB{0, 0, 0})) << where << " " << i;
    }
  }
}

TEST(ReduceBitmapColors, OctreeOfRedAndBlueOrdersBlueFirst) {
  auto source = Bitmap24(2, 2, {{255, 0, 0}, {0, 0, 255}});
  // One bit allows 1 << 1 = 2 colors, just enough to keep both exactly.
  auto result = ReduceBitmapColors(*source, rdOctree, dtNearest, 1, nullptr);
  EXPECT_EQ(EntryOf(*result, 0), (RGB{0, 0, 255}));
  EXPECT_EQ(EntryOf(*result, 1), (RGB{255, 0, 0}));
  EXPECT_EQ(Indices(*result), (std::vector<int>{1, 0, 1, 0}));
}

TEST(ReduceBitmapColors, OctreeWithSystemColorsFramesTheOctreeColors) {
  auto source = Bitmap24(2, 1, {{47, 48, 255}, {1, 2, 3}});
  auto result = ReduceBitmapColors(*source, rdOctreeWithSystem, dtNearest, 8, nullptr);
  const TPalette& system = DefaultPalette();
  for (int i = 0; i < 10; ++i) {
    const TPaletteEntry& e = system.Entries()[static_cast<std::size_t>(i)];
    const TPaletteEntry& f = system.Entries()[static_cast<std::size_t>(i + 10)];
    EXPECT_EQ(EntryOf(*result, i), (RGB{e.peRed, e.peGreen, e.peBlue})) << i;
    EXPECT_EQ(EntryOf(*result, 246 + i), (RGB{f.peRed, f.peGreen, f.peBlue})) << i;
  }
  // Tree order decides, not pixel order: (1, 2, 3) has no top bit set and falls under the root's
  // child 0, while (47, 48, 255) has only blue's and falls under child 1.
  EXPECT_EQ(EntryOf(*result, 10), (RGB{1, 2, 3}));
  EXPECT_EQ(EntryOf(*result, 11), (RGB{47, 48, 255}));
}

// Floyd-Steinberg on black and white over a gradient, against the same
// pass written out by hand: row 0 runs left to right, row 1 right to left.
TEST(ReduceBitmapColors, DitheringRunsRowsSerpentine) {
  const std::vector<RGB> pixels = {{40, 40, 40},  {90, 90, 90},   {200, 200, 200}, {140, 140, 140},
                                   {60, 60, 60},  {220, 220, 220}, {150, 150, 150}, {170, 170, 170}};
  // Gray in, gray of the error-carrying value out, Floyd-Steinberg by hand
  // (cells hold sixteenths; monochrome: white above 127).
  std::vector<int> expected(8);
  // Column x uses cell x + 1, so errors pushed past columns 0 and 3 land in cells 0 and 5, which
  // are never read as pixels.
  std::vector<int> below(6, 0), here(6, 0);  // guard cell at each end
  for (int y = 0; y < 2; ++y) {
    const int step = y == 0 ? 1 : -1;
    for (int i = 0; i < 4; ++i) {
      const int x = step > 0 ? i : 3 - i;
      // Adding 8 rounds positive errors: pixel 40 passes on 280 sixteenths, (280 + 8) / 16 = 18,
      // and 90 becomes 108. Division truncates toward zero, so -56 gives (-56 + 8) / 16 = -3.
      int v = pixels[static_cast<std::size_t>(y * 4 + x)].R + (here[x + 1] + 8) / 16;
      // The clamp comes before the error is taken, so the excess is dropped: in row 1, 220 + 70 =
      // 290 becomes 255 and passes on nothing.
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      const int p = v > 127 ? 255 : 0;
      expected[static_cast<std::size_t>(y * 4 + x)] = p / 255;
      const int e = v - p;
      // The sign of step mirrors the weights with the walk: 7 goes to the pixel visited next, and
      // 3 goes below the one just left.
      here[x + 1 + step] += 7 * e;
      below[x + 1 - step] += 3 * e;
      below[x + 1] += 5 * e;
      below[x + 1 + step] += e;
    }
    // The collected errors must move to the current row before the collector is cleared, or row 1
    // would start without any.
    here = below;
    below.assign(6, 0);
  }
  auto source = Bitmap24(4, 2, pixels);
  auto result = ReduceBitmapColors(*source, rdMonochrome, dtFloydSteinberg, 8, nullptr);
  EXPECT_EQ(Indices(*result), expected);
  // Walked left to right, row 1 would end 1, 0.
  EXPECT_EQ(expected, (std::vector<int>{0, 0, 1, 1, 0, 1, 0, 1}));
}

TEST(ReduceBitmapColors, UnusableChoicesGiveAnEmptyBitmapWithoutError) {
  const TPalette empty(std::vector<TPaletteEntry>{});
  struct Case {
    const char* Name;
    TReductionMethod Method;
    TDitherKind Dither;
    const TPalette* Custom;
    int Width, Height;
    TPixelFormat Format;
  };
  // The expected format changes with the size: 800 x 625 is 500,000 pixels and still gives
  // pfDevice, while 1000 x 501 is 501,000 and gives pf1bit.
  const Case cases[] = {
      {"custom without a palette", rdCustomPalette, dtNearest, nullptr, 3, 2, pfDevice},
      {"custom with an empty palette", rdCustomPalette, dtFloydSteinberg, &empty, 3, 2, pfDevice},
      {"method 10", static_cast<TReductionMethod>(10), dtNearest, nullptr, 3, 2, pfDevice},
      {"dither kind 7", rdWebCube, static_cast<TDitherKind>(7), nullptr, 3, 2, pfDevice},
      {"method 10, 1000 x 501", static_cast<TReductionMethod>(10), dtNearest, nullptr, 1000, 501, pf1bit},
      {"dither kind 7, 800 x 625", rdGrayScale, static_cast<TDitherKind>(7), nullptr, 800, 625, pfDevice},
  };
  for (const Case& c : cases) {
    auto source = std::make_unique<TBitmap>();
    source->SetPixelFormat(pf8bit);
    source->SetSize(c.Width, c.Height);
    auto result = ReduceBitmapColors(*source, c.Method, c.Dither, 8, c.Custom);
    ASSERT_NE(result, nullptr) << c.Name;
    EXPECT_TRUE(result->GetEmpty()) << c.Name;
    EXPECT_EQ(result->PixelFormat(), c.Format) << c.Name;
    EXPECT_EQ(source->PixelFormat(), pf24bit) << c.Name << ": the source is converted all the same";
  }
}

TEST(ReduceBitmapColors, AnEmptySourceIsRefused) {
  auto source = std::make_unique<TBitmap>();
  source->SetPixelFormat(pf24bit);
  // One zero dimension is enough. Unlike an unusable method or dither kind, this is reported by an
  // exception.
  source->SetSize(0, 3);
  try {
    ReduceBitmapColors(*source, rdWebCube, dtNearest, 8, nullptr);
    FAIL() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "Invalid image dimensions");
  }
}

// 1 << 9 colors would not fit an 8-bit table; the octree refuses such bit
// counts before touching the source, and other methods never read them.
TEST(ReduceBitmapColors, OctreeBitsOutsideZeroToEightAreRefused) {
  for (int bits : {-1, 9, 32}) {
    auto source = Bitmap24(2, 1, {{255, 0, 0}});
    source->SetPixelFormat(pf8bit);
    try {
      ReduceBitmapColors(*source, rdOctree, dtNearest, bits, nullptr);
      // ADD_FAILURE records the miss and lets the loop go on to the other bit counts, where FAIL
      // would leave the test.
      ADD_FAILURE() << bits << " bits: no error";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), "Reduction bits must be 0 to 8") << bits;
    }
    EXPECT_EQ(source->PixelFormat(), pf8bit) << bits;
    EXPECT_EQ(ReduceBitmapColors(*source, rdWebCube, dtNearest, bits, nullptr)->PixelFormat(), pf8bit) << bits;
  }
  // 0 bits is one color: the truncated average of the whole picture.
  auto source = Bitmap24(2, 1, {{255, 0, 0}, {0, 0, 255}});
  // 1 << 0 is 1 color, and (255 + 0) / 2 truncates to 127 in red and blue. With a single entry
  // even dithering has no other index to pick.
  auto result = ReduceBitmapColors(*source, rdOctree, dtFloydSteinberg, 0, nullptr);
  EXPECT_EQ(Indices(*result), (std::vector<int>{0, 0}));
  EXPECT_EQ(EntryOf(*result, 0), (RGB{127, 0, 127}));
}

}  // namespace
}  // namespace animgraph
