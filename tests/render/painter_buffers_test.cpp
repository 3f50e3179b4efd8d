// What a play keeps for its whole length instead of making per frame.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace animgraph::test
