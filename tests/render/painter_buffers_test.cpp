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

}  // namespace
}  // namespace animgraph::test
