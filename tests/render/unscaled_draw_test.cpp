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

// Rows of 1 to 19 pixels of 16 colors, no two neighbours alike: the
// eight-pixel stores must put each color in its place and end exactly at
// the row's end, opaque and around a transparent index (in the first, the
// middle and the last group of a row) alike.
TEST(UnscaledDraw, RowsOfManyColorsGiveTheBytesOfTheGeneralPath) {
  constexpr int kColors = 16;
  Bytes table;
  for (int i = 0; i < kColors; ++i) table.insert(table.end(), {std::uint8_t(16 * i + 1), std::uint8_t(255 - 9 * i), std::uint8_t(7 * i * i)});
  auto makeGif = [&](int width, bool transparent) {
    Bytes pixels;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint8_t>((5 * x + 3 * y) % kColors));
    GifBytes gif;
    gif.Header(width + 2, 4, 0x83).Raw(table);
    gif.Control(transparent ? 1 << 2 | 1 : 1 << 2, 0, transparent ? 6 : 0).Descriptor(1, 1, width, 3, 0);
    return gif.ImageData(4, pixels, width, 3).Trailer().Get();
  };
  for (const TPixelFormat format : {pf24bit, pf32bit}) {
    for (const bool transparent : {false, true}) {
      for (int width = 1; width <= 19; ++width) {
        SCOPED_TRACE(std::to_string(format == pf24bit ? 24 : 32) + "-bit, " + std::to_string(width) + " wide" +
                     (transparent ? ", transparent" : ""));
        const Bytes gif = makeGif(width, transparent);
        std::vector<std::uint8_t> result[2];
        for (int general = 0; general < 2; ++general) {
          TAnimgraph image;
          LoadInto(image, gif);
          TGIFSubImage& frame = *image.Frames().FrameAt(0);
          auto target = FilledBitmap(width + 2, 4, 0x336699);
          target->SetPixelFormat(format);
          if (format == pf32bit)
            for (int y = 0; y < 4; ++y)
              for (int x = 0; x < width + 2; ++x) target->ScanLine(y)[4 * x + 3] = static_cast<std::uint8_t>(31 * x + y);
          const TRect whole{0, 0, width + 2, 4};
          if (general)
            frame.StretchFrame(target->Canvas(), frame.PlaceInRect(whole), transparent, false);
          else
            frame.DrawFrame(target->Canvas(), whole, transparent, false);
          result[general] = RowBytes(*target);
        }
        EXPECT_EQ(result[0], result[1]);
      }
    }
  }
}

// The colors of the image palette (or of a built bitmap's table) are
// looked up once for many frames; another image's table of as many
// entries, or the same one changed, must not be drawn with the colors
// looked up before.
TEST(UnscaledDraw, ColorsFollowThePaletteOfEachImage) {
  const Bytes first = MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}}});
  Bytes second = first;
  const std::size_t red = 13 + 3 * R;  // the global table follows the 13-byte header
  ASSERT_EQ(second[red], 0xFF);
  second[red] = 0x80;
  TAnimgraph a, b;
  LoadInto(a, first);
  LoadInto(b, second);
  auto target = FilledBitmap(2, 1, kWhite);
  a.Frames().FrameAt(0)->DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, kGreen}));
  b.Frames().FrameAt(0)->DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{0x000080, kGreen}));
  std::vector<TPaletteEntry> entries = a.GetPalette()->Entries();
  entries[G] = TPaletteEntry{1, 2, 3, 0};
  a.SetPalette(std::make_unique<TPalette>(entries));
  a.Frames().FrameAt(0)->DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, 0x030201}));
  // Built bitmaps have the say, each with its own color table.
  ASSERT_NE(a.Frames().FrameAt(0)->RenderFrame(), nullptr);
  ASSERT_NE(b.Frames().FrameAt(0)->RenderFrame(), nullptr);
  b.Frames().FrameAt(0)->DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{0x000080, kGreen}));
  a.Frames().FrameAt(0)->DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, 0x030201}));
}

}  // namespace
}  // namespace animgraph::test
