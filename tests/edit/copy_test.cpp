// Copying frames and images, and copying them into bitmaps.

#include <gtest/gtest.h>

#include "gif/graphic_control_extension.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

// The frame sits at (1, 1), is two pixels wide and one high, holds R and W, waits 7 units and
// treats W as transparent.
TEST(Copy, FrameCopyIsDeepAndOwnsItsExtensions) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(3, 2, {{1, 1, 2, 1, {R, W}, 2, 7, W}}));
  TGIFSubImage& source = *image.Frames().FrameAt(0);
  // Fills the source's cached bitmap, without which the HasCachedBitmap check on the copy would
  // have nothing to carry over.
  source.RenderFrame();
  TGIFSubImage copy(&image);
  copy.Assign(&source);
  EXPECT_EQ(copy.Left(), 1);
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.PixelAt(0, 0), R);
  EXPECT_TRUE(copy.HasTransparency());
  ASSERT_NE(copy.ControlExt(), nullptr);
  EXPECT_NE(copy.ControlExt(), source.ControlExt());
  EXPECT_EQ(copy.ControlExt()->FrameDelay(), 7);
  EXPECT_TRUE(copy.HasCachedBitmap());
  // Written after the copy was made: if the two shared their pixels, the copy would now show G.
  source.RowPointer(0)[0] = G;
  EXPECT_EQ(copy.PixelAt(0, 0), R);

  copy.Assign(&copy);  // itself: nothing changes
  EXPECT_EQ(copy.Width(), 2);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.Left(), 1);  // a reset keeps the place
}

TEST(Copy, ImageCopyTakesTheDocumentAndMostSettings) {
  TAnimgraph source;
  std::vector<FrameSpec> frames;
  // Four one-pixel frames, each with its own color index, make every copied frame a progress step
  // of 25 percent.
  for (int i = 0; i < 4; ++i) frames.push_back({0, 0, 1, 1, {i}, 1, 3});
  LoadInto(source, MakeAnimation(1, 1, frames));
  source.SetPaintFlags(0x0007);
  source.ForcedFrame = 2;
  source.PaintBackground = kGreen;
  source.PlaybackSpeed = 50;
  source.ReductionBits = 4;
  std::vector<std::pair<int, int>> progress;
  source.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                          const std::string& caption) {
    // The handler sits on the source, as the copy has none. Other operations may report here too,
    // so only the copying caption is recorded.
    if (caption == "Copying...") progress.emplace_back(stage, percent);
  };
  source.OnParseWarning = [](TObject*, int, const std::string&) {};

  TAnimgraph copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.Frames().ItemCount(), 4);
  EXPECT_EQ(copy.GlobalColors().Count(), 4);
  EXPECT_EQ(copy.PaintFlags(), 0x0007);
  EXPECT_EQ(copy.ForcedFrame, 2);
  EXPECT_EQ(copy.PaintBackground, kGreen);
  EXPECT_EQ(copy.PlaybackSpeed, 100);  // its own
  EXPECT_EQ(copy.ReductionBits, 8);    // its own
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}, {1, 25}, {1, 50}, {1, 75}, {1, 100}, {2, 100}}));
  // Event handlers stay with the source, although its handler was called during the copy.
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_FALSE(copy.OnParseWarning);
}

TEST(Copy, ImagesAndFramesCopyIntoBitmaps) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, B}}, {0, 0, 1, 1, {G}}}));
  TBitmap whole;
  // The image gives its first frame at full size. The green second frame would replace the red
  // pixel if later frames were drawn in.
  whole.Assign(&image);
  EXPECT_EQ(whole.Width(), 2);
  EXPECT_EQ(Colors(whole), (std::vector<TColor>{kRed, kBlue}));
  TBitmap second;
  // A single frame gives a bitmap of its own size, here one pixel, not the image's two.
  second.Assign(image.Frames().FrameAt(1));
  EXPECT_EQ(Colors(second), std::vector<TColor>{kGreen});
}

}  // namespace
}  // namespace animgraph::test
