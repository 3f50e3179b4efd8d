// Frame bounds and the logical screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gif/document.h"
#include "errors/error.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets up an image with one empty frame and records what it reports, so that the tests can check
// sizes, warnings and change counts together. The handlers are set before the frame is appended,
// and Image owns the frame while Frame only points to it. The tests change the frame's bounds or
// the screen's size and watch how one limits the other.
struct Fixture {
  Fixture() {
    Image.OnParseWarning = [this](TObject*, int, const std::string& m) { Warnings.push_back(m); };
    Image.OnChange = [this](TObject*) { ++Changes; };
    auto owned = std::make_unique<TGIFSubImage>(&Image);
    Frame = owned.get();
    Image.Frames().Append(std::move(owned));
  }
  TAnimgraph Image;
  TGIFSubImage* Frame;
  std::vector<std::string> Warnings;
  int Changes = 0;
};

TEST(Resize, SizeChangesReallocateMovesKeepPixels) {
  Fixture f;
  f.Frame->SetFrameBounds(0, 0, 4, 4);
  f.Frame->RowPointer(0)[0] = 9;
  f.Frame->SetLeft(1);
  f.Frame->SetTop(1);
  EXPECT_EQ(f.Frame->PixelAt(0, 0), 9);
  f.Frame->SetWidth(3);
  EXPECT_EQ(f.Frame->PixelCount(), 12u);
  EXPECT_EQ(f.Frame->PixelAt(0, 0), 0);
  // The width change cleared the pixel, so it is set again to show that a height change clears it
  // too.
  f.Frame->RowPointer(0)[0] = 9;
  f.Frame->SetHeight(2);
  EXPECT_EQ(f.Frame->PixelAt(0, 0), 0);
}

TEST(Resize, FirstFrameGrowsANewScreenSilently) {
  Fixture f;
  // The screen reaches the frame's far edges: 2 + 10 = 12 wide and 3 + 20 = 23 high.
  f.Frame->SetFrameBounds(2, 3, 10, 20);
  EXPECT_EQ(f.Image.GetWidth(), 12);
  EXPECT_EQ(f.Image.GetHeight(), 23);
  EXPECT_THAT(f.Warnings, IsEmpty());
}

TEST(Resize, FrameCrossingTheScreenEdgeGrowsItWithWarnings) {
  Fixture f;
  f.Image.SetWidth(100);
  f.Image.SetHeight(100);
  // The right edge is 90 + 20 = 110, past 100, while the bottom edge at 10 fits, so the height
  // stays.
  f.Frame->SetFrameBounds(90, 0, 20, 10);
  EXPECT_EQ(f.Image.GetWidth(), 110);
  EXPECT_EQ(f.Image.GetHeight(), 100);
  EXPECT_THAT(f.Warnings,
              ElementsAre("Image width too small for contained frames", "Image exceeds Logical Screen size"));
}

TEST(Resize, ScreenRefusesToCutOffAFrame) {
  Fixture f;
  f.Frame->SetFrameBounds(90, 0, 20, 10);
  // Counted after the frame is placed, so that neither the refused width nor the repeated one may
  // add to it.
  int changes = f.Changes;
  try {
    f.Image.SetWidth(109);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Image width too small for contained frames");
  }
  EXPECT_EQ(f.Image.GetWidth(), 110);
  f.Image.SetWidth(110);
  EXPECT_EQ(f.Changes, changes) << "the same width again sends no change";
  f.Image.SetWidth(111);
  EXPECT_EQ(f.Changes, changes + 1);
  EXPECT_THROW(f.Image.SetHeight(9), GIFException);
}

TEST(Resize, SizesBeyondTheSixteenBitScreenAreRefused) {
  Fixture f;
  f.Frame->SetFrameBounds(10, 10, 5, 5);
  // The far edge counts, not the size alone: 65535 + 1 and 65000 + 1000 both pass 65535. A refused
  // call leaves the old bounds in place.
  EXPECT_THROW(f.Frame->SetFrameBounds(65535, 0, 1, 1), GIFException);
  EXPECT_THROW(f.Frame->SetFrameBounds(0, 65000, 1, 1000), GIFException);
  EXPECT_EQ(f.Frame->Left(), 10);
  EXPECT_EQ(f.Frame->Height(), 5);
  EXPECT_THROW(f.Image.SetWidth(65536), GIFException);
  EXPECT_THROW(f.Image.SetHeight(-1), GIFException);
  EXPECT_EQ(f.Image.GetWidth(), 15);
  f.Frame->SetFrameBounds(0, 0, 65535, 1);
  EXPECT_EQ(f.Image.GetWidth(), 65535);
}

}  // namespace
}  // namespace animgraph::test
