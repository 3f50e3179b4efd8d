// What a play keeps for its whole length instead of making per frame, and
// what it asks of the GUI thread per frame.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

TEST(PainterBuffers, TheScratchCopyOfRestoredAreasIsMadeOnceAndOnlyGrows) {
  // Frames 2 to 4 restore what was before them after a frame that did not
  // keep its own: each needs a copy of its area, 2x2, 3x3, then 1x1.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(4, 4, {{0, 0, 4, 4, std::vector<int>(16, W), 1},
                                       {0, 0, 1, 1, {R}, 2},
                                       {0, 0, 2, 2, std::vector<int>(4, G), 3},
                                       {1, 1, 3, 3, std::vector<int>(9, B), 3},
                                       {2, 2, 1, 1, {R}, 3}}));
  struct Seen {
    const TBitmap* Buffer;
    int Width, Height;
  };
  std::vector<Seen> scratch;
  image.OnFramePainted = [&scratch](TObject* sender) {
    const TBitmap* buffer = static_cast<TGIFPainter*>(sender)->ScratchBuffer();
    scratch.push_back({buffer, buffer ? buffer->Width() : 0, buffer ? buffer->Height() : 0});
  };
  image.PlaybackSpeed = -1;
  image.SetPaintFlags(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay) | PaintFlagBit(pfPaintDirect));
  auto target = FilledBitmap(4, 4, clBlack);
  image.Draw(target->Canvas(), TRect{0, 0, 4, 4});
  PlayToEnd(image);
  ASSERT_EQ(scratch.size(), 5u);
  EXPECT_EQ(scratch[1].Buffer, nullptr);
  ASSERT_NE(scratch[3].Buffer, nullptr);
  EXPECT_EQ(scratch[4].Buffer, scratch[3].Buffer);
  EXPECT_EQ(scratch[4].Width, 3);
  EXPECT_EQ(scratch[4].Height, 3);
  // Frame 3's area came back from the copy before frame 4 was shown.
  EXPECT_EQ(target->Canvas().Pixel(2, 2), kRed);
  EXPECT_EQ(target->Canvas().Pixel(3, 3), kWhite);
}

TEST(PainterBuffers, APaintAndItsReportAreOneCallOntoTheGuiThread) {
  // A call another thread queues while frame 0 is painted waits until the
  // frame's OnFramePainted has run: nothing comes between the two.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {R}, 1}, {0, 0, 1, 1, {G}, 1}}));
  std::string events;
  std::thread other;
  auto target = FilledBitmap(1, 1, clBlack);
  target->Canvas().OnChange = [&](TObject*) {
    if (other.joinable()) return;
    other = std::thread([&events] { TThread::Synchronize([&events] { events += "X "; }); });
    Sleep(50);  // until the call is queued
  };
  image.OnFramePainted = [&events](TObject* sender) {
    events += "F" + std::to_string(static_cast<TGIFPainter*>(sender)->FrameIndex()) + " ";
  };
  image.PlaybackSpeed = -1;
  image.SetPaintFlags(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay) | PaintFlagBit(pfPaintDirect));
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  PlayToEnd(image);
  other.join();
  EXPECT_EQ(events.substr(0, 6), "F0 X F");
}

TEST(PainterBuffers, FramesGetABitmapOnlyWhereTheDrawingNeedsOneOrARenderIsHeard) {
  // Three 2x2 frames of a 4x4 image, the last on the right half. Unscaled
  // onto a 24-bit bitmap they are drawn from their indices; scaled, each
  // needs its bitmap; with a progress handler every render is made and heard.
  const struct {
    const char* name;
    int side;
    bool listens;
    int built;
  } cases[] = {
      {"unscaled", 4, false, 0},
      {"scaled", 8, false, 3},
      {"unscaled, heard", 4, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(4, 4, {{0, 0, 2, 2, std::vector<int>(4, R), 1},
                                         {0, 2, 2, 2, std::vector<int>(4, G), 1},
                                         {2, 0, 2, 4, std::vector<int>(8, B), 1}}));
    int heard = 0;
    if (c.listens) {
      image.OnProgress = [&heard](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&,
                                  const std::string&) { heard += stage == psEnding; };
    }
    image.PlaybackSpeed = -1;
    image.SetPaintFlags(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay) | PaintFlagBit(pfPaintDirect));
    auto target = FilledBitmap(c.side, c.side, clBlack);
    image.Draw(target->Canvas(), TRect{0, 0, c.side, c.side});
    PlayToEnd(image);
    int built = 0;
    for (int i = 0; i < image.Frames().ItemCount(); ++i) built += image.Frames().FrameAt(i)->HasCachedBitmap();
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(heard, c.listens ? 3 : 0);
    const int half = c.side / 2;
    EXPECT_EQ(target->Canvas().Pixel(0, 0), kRed);
    EXPECT_EQ(target->Canvas().Pixel(0, c.side - 1), kGreen);
    EXPECT_EQ(target->Canvas().Pixel(half, 0), kBlue);
    EXPECT_EQ(target->Canvas().Pixel(c.side - 1, c.side - 1), kBlue);
  }
}

TEST(PainterBuffers, RestoringTheBackgroundBringsBackTheTargetAsThePlayFoundItAcrossTiles) {
  // The background is saved in tiles of 64 pixels as frames first cover
  // them: frames here cross tile edges, and the second covers tiles the
  // first saved already, over a target of a different color per pixel.
  constexpr int kWidth = 130;
  std::vector<int> overlay(kWidth, W);
  for (int x = 120; x < kWidth; ++x) overlay[static_cast<std::size_t>(x)] = B;
  const std::vector<FrameSpec> frames = {
      {58, 0, 12, 1, std::vector<int>(12, G), 2},
      {0, 0, kWidth, 1, overlay, 2, 0, W},
      {0, 0, 1, 1, {R}, 1},
  };
  const auto pattern = [](int x) { return static_cast<TColor>(RGB(2 * x, 255 - x, 7)); };
  std::vector<std::vector<TColor>> expected(3);
  for (int x = 0; x < kWidth; ++x) {
    expected[0].push_back(x >= 58 && x < 70 ? kGreen : pattern(x));
    expected[1].push_back(x >= 120 ? kBlue : pattern(x));
    expected[2].push_back(x == 0 ? kRed : pattern(x));
  }
  TAnimgraph image;
  LoadInto(image, MakeAnimation(kWidth, 1, frames));
  image.PlaybackSpeed = -1;
  auto target = FilledBitmap(kWidth, 1, kWhite);
  for (int x = 0; x < kWidth; ++x) target->Canvas().SetPixel(x, 0, pattern(x));
  std::vector<std::vector<TColor>> shown;
  image.OnFramePainted = [&](TObject*) { shown.push_back(Colors(*target)); };
  image.SetPaintFlags(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay) | PaintFlagBit(pfHonorTransparency) |
                      PaintFlagBit(pfPaintDirect));
  image.Draw(target->Canvas(), TRect{0, 0, kWidth, 1});
  PlayToEnd(image);
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
}

}  // namespace
}  // namespace animgraph::test
