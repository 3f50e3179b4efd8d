// The background a play restores to, saved tile by tile from the composite.

#include <gtest/gtest.h>

#include "render/saved_background.h"

namespace animgraph::test {
namespace {

constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
constexpr int kW = 150, kH = 70;  // tiles of 64: three columns, two rows, partial at the edges

TColor Original(int x, int y) { return RGB(x, y, (x * 7 + y) & 0xFF); }

TPixelMap PatternedComposite() {
  TPixelMap map(kW, kH, 24);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) map.SetPixelColor(x, y, Original(x, y));
  return map;
}

void Scribble(TPixelMap& map, const TRect& r, TColor color) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) map.SetPixelColor(x, y, color);
}

int Mismatches(const TPixelMap& map) {
  int n = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) n += map.PixelColor(x, y) != Original(x, y);
  return n;
}

TEST(SavedBackground, RestoresWhatWasThereBeforeTheFirstChangeAcrossTiles) {
  TPixelMap composite = PatternedComposite();
  TSavedBackground saved(kW, kH);
  const TRect first{60, 50, 130, 68};  // four tiles, to the last partial row and column
  saved.Protect(composite, first);
  Scribble(composite, first, kRed);
  // Protecting again must keep the first copy, not take the scribble.
  saved.Protect(composite, TRect{0, 0, kW, kH});
  Scribble(composite, TRect{140, 0, kW, kH}, kBlue);
  EXPECT_EQ(saved.PixelColor(composite, 61, 51), Original(61, 51));
  EXPECT_EQ(saved.PixelColor(composite, 149, 69), Original(149, 69));

  saved.Restore(composite, TRect{62, 52, 66, 54});  // only this part comes back
  EXPECT_EQ(composite.PixelColor(63, 53), Original(63, 53));
  EXPECT_EQ(composite.PixelColor(61, 51), kRed);
  // Rectangles past the edges are clipped.
  saved.Restore(composite, TRect{-20, -20, kW + 20, kH + 20});
  EXPECT_EQ(Mismatches(composite), 0);
  saved.Protect(composite, TRect{kW, kH, kW + 5, kH + 5});
  saved.Restore(composite, TRect{-5, -5, 0, 0});
}

TEST(SavedBackground, UnsavedTilesAreReadFromTheCompositeAndAChangeSavesTheTileFirst) {
  TPixelMap composite = PatternedComposite();
  TSavedBackground saved(kW, kH);
  EXPECT_EQ(saved.PixelColor(composite, 100, 10), Original(100, 10));
  saved.SetPixelColor(composite, 100, 10, kGreen);
  EXPECT_EQ(saved.PixelColor(composite, 100, 10), kGreen);
  EXPECT_EQ(composite.PixelColor(100, 10), Original(100, 10));  // the composite keeps its pixel
  Scribble(composite, TRect{64, 0, 128, 64}, kRed);
  saved.Restore(composite, TRect{0, 0, kW, kH});
  EXPECT_EQ(composite.PixelColor(100, 10), kGreen);
  EXPECT_EQ(composite.PixelColor(101, 10), Original(101, 10));
  EXPECT_EQ(Mismatches(composite), 1);
}

}  // namespace
}  // namespace animgraph::test
