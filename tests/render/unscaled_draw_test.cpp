// Frames drawn at their natural size onto 24- and 32-bit bitmaps straight
// from their indices: the same bytes as the cached bitmap and its mask give,
// without building either.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/exception.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

// Every byte of the bitmap's rows.
std::vector<std::uint8_t> RowBytes(TBitmap& bitmap) {
  std::vector<std::uint8_t> out;
  const std::size_t row = static_cast<std::size_t>(bitmap.Width()) * bitmap.BitsPerPixel() / 8;
  for (int y = 0; y < bitmap.Height(); ++y) out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + row);
  return out;
}

// A 3x2 frame at (1, 1) of a 5x4 screen, index 1 (red) transparent; one
// pixel's index lies past the 4-entry table and reads as black.
Bytes Sprite() {
  return MakeAnimation(5, 4, {{1, 1, 3, 2, {R, G, B, B, R, W}, 1, 0, R}});
}

TEST(UnscaledDraw, DrawsWithoutBuildingACachedBitmapOrAMask) {
  TAnimgraph image;
  LoadInto(image, Sprite());
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  auto target = FilledBitmap(5, 4, kBlue);
  int changes = 0;
  target->Canvas().OnChange = [&changes](TObject*) { ++changes; };
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 5, 4}, true, false);
  EXPECT_FALSE(frame.HasCachedBitmap());
  EXPECT_EQ(frame.MaskBitmap(), nullptr);
  EXPECT_EQ(changes, 1);
  const std::vector<TColor> b(5, kBlue);
  std::vector<TColor> expected = b;
  expected.insert(expected.end(), {kBlue, kBlue, kGreen, kBlue, kBlue});
  expected.insert(expected.end(), {kBlue, kBlue, kBlue, kWhite, kBlue});
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(Colors(*target), expected);
}

// The general path (the cached bitmap, its mask, the blit) is the judge.
TEST(UnscaledDraw, GivesTheBytesOfTheGeneralPath) {
  enum TState { stFresh, stCached, stAbortedBuild };
  struct Case {
    const char* Name;
    TPixelFormat Format;
    bool Transparent;
    TRect Rect;
    TRect Clip;  // empty: none
    TState State;
  };
  const Case cases[] = {
      {"24-bit, transparent", pf24bit, true, {0, 0, 5, 4}, {}, stFresh},
      {"24-bit, opaque", pf24bit, false, {0, 0, 5, 4}, {}, stFresh},
      {"32-bit keeps the fourth byte", pf32bit, true, {0, 0, 5, 4}, {}, stFresh},
      {"32-bit, opaque", pf32bit, false, {0, 0, 5, 4}, {}, stFresh},
      {"cut by the left and top edges", pf24bit, true, {-2, -1, 3, 3}, {}, stFresh},
      {"cut by the right and bottom edges", pf24bit, false, {3, 3, 8, 7}, {}, stFresh},
      {"cut by a clip rectangle", pf24bit, true, {0, 0, 5, 4}, {2, 1, 4, 3}, stFresh},
      {"colors of a cached bitmap", pf24bit, true, {0, 0, 5, 4}, {}, stCached},
      {"after an aborted build the index shows", pf24bit, true, {0, 0, 5, 4}, {}, stAbortedBuild},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::uint8_t> result[2];
    for (int general = 0; general < 2; ++general) {
      TAnimgraph image;
      LoadInto(image, Sprite());
      TGIFSubImage& frame = *image.Frames().FrameAt(0);
      frame.Pixels()[5] = 200;  // past the table
      if (c.State == stCached) ASSERT_NE(frame.RenderFrame(), nullptr);
      if (c.State == stAbortedBuild) {
        image.OnProgress = [](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&, const std::string&) {
          if (stage == psRunning) throw EAbort("cancelled");
        };
        ASSERT_EQ(frame.RenderFrame(), nullptr);
        image.OnProgress = nullptr;
      }
      auto target = FilledBitmap(5, 4, 0x336699);
      target->SetPixelFormat(c.Format);
      if (c.Format == pf32bit)
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 5; ++x) target->ScanLine(y)[4 * x + 3] = static_cast<std::uint8_t>(17 * (x + y));
      if (!c.Clip.IsEmpty()) target->Canvas().Handle()->SetClipRect(c.Clip);
      if (general)
        frame.StretchFrame(target->Canvas(), frame.PlaceInRect(c.Rect), c.Transparent, false);
      else
        frame.DrawFrame(target->Canvas(), c.Rect, c.Transparent, false);
      result[general] = RowBytes(*target);
    }
    EXPECT_EQ(result[0], result[1]);
  }
}

// Rows wide enough to be drawn in groups: groups all transparent, all
// opaque (one right before a transparent pixel), mixed, and a tail; with
// the global table and with a local one.
TEST(UnscaledDraw, WideTransparentRowsGiveTheBytesOfTheGeneralPath) {
  constexpr int kWidth = 37;
  std::vector<int> pixels;
  for (int x = 0; x < kWidth; ++x) pixels.push_back(x < 8 ? R : x < 16 ? G + x % 2 : x == 16 ? R : x % 3 ? B : R);
  for (int x = 0; x < kWidth; ++x) pixels.push_back(x % 2 ? R : W);
  for (int x = 0; x < kWidth; ++x) pixels.push_back(x < 24 ? W + x % 4 : R);
  auto makeGif = [&](bool local) {
    GifBytes gif;
    gif.Header(kWidth + 3, 4, 0x81).Raw({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    gif.Control(1 << 2 | 1, 0, R).Descriptor(2, 1, kWidth, 3, local ? 0x81 : 0);
    if (local) gif.Raw({10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 150, 100});
    return gif.ImageData(2, Bytes(pixels.begin(), pixels.end()), kWidth, 3).Trailer().Get();
  };
  for (const auto& [format, local] : {std::pair{pf24bit, false}, {pf32bit, false}, {pf24bit, true}}) {
    SCOPED_TRACE(std::string(format == pf24bit ? "24-bit" : "32-bit") + (local ? ", local table" : ""));
    const Bytes gif = makeGif(local);
    std::vector<std::uint8_t> result[2];
    for (int general = 0; general < 2; ++general) {
      TAnimgraph image;
      LoadInto(image, gif);
      TGIFSubImage& frame = *image.Frames().FrameAt(0);
      auto target = FilledBitmap(kWidth + 3, 4, 0x336699);
      target->SetPixelFormat(format);
      const TRect whole{0, 0, kWidth + 3, 4};
      if (general)
        frame.StretchFrame(target->Canvas(), frame.PlaceInRect(whole), true, false);
      else
        frame.DrawFrame(target->Canvas(), whole, true, false);
      EXPECT_EQ(frame.HasCachedBitmap(), general == 1);
      result[general] = RowBytes(*target);
    }
    EXPECT_EQ(result[0], result[1]);
  }
}

}  // namespace
}  // namespace animgraph::test
