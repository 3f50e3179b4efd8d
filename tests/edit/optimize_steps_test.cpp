// The steps beyond the classic five: merged table entries, cropped
// restore-to-background frames, and code sizes that follow the pixels.
// What each keeps of the playback is the playback test's; here, that each
// does its work and refuses where the work would change the picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

using ::testing::ElementsAreArray;

constexpr TOptimizeSteps kMerge = OptimizeStepBit(opMergeColors);
constexpr TOptimizeSteps kCrop = OptimizeStepBit(opCropCleared);
constexpr TOptimizeSteps kFit = OptimizeStepBit(opFitCodeSize);

std::vector<int> PixelsOf(const TGIFSubImage& frame) {
  return std::vector<int>(frame.Pixels(), frame.Pixels() + frame.PixelCount());
}

// A 4 x 1 screen whose global table holds white at 0 and again at 2; the
// frame draws pixels 0, 1, 2, 3, transparent index as given.
Bytes TwoWhites(int transparent, bool localTable = false) {
  GifBytes gif;
  const Bytes table = {255, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
  gif.Header(4, 1, localTable ? 0 : 0x81);
  if (!localTable) gif.Raw(table);
  if (transparent >= 0) gif.Control(1, 5, transparent);
  gif.Descriptor(0, 0, 4, 1, localTable ? 0x81 : 0);
  if (localTable) gif.Raw(table);
  gif.ImageData(2, {0, 1, 2, 3}, 4, 1);
  return gif.Trailer().Get();
}

TEST(OptimizeMerge, DuplicateEntryPixelsMoveToTheFirstOfTheirColor) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local table" : "global table");
    TAnimgraph image;
    LoadInto(image, TwoWhites(-1, local));
    image.OptimizeAnimation(kMerge, rdNone);
    EXPECT_THAT(PixelsOf(*image.Frames().FrameAt(0)), ElementsAreArray({0, 1, 0, 3}));

    // With packing the unused white goes: three entries are left.
    TAnimgraph packed;
    LoadInto(packed, TwoWhites(-1, local));
    packed.OptimizeAnimation(kMerge | OptimizeStepBit(opPackColorTables), rdNone);
    EXPECT_EQ(packed.Frames().FrameAt(0)->EffectiveColors().Count(), 3);
  }
}

TEST(OptimizeMerge, TransparentEntryIsNeverMerged) {
  // Entry 2 is transparent: moving it to 0 would show white there, moving
  // the white of entry 0 to 2 would hide it.
  for (int transparent : {0, 2}) {
    SCOPED_TRACE(transparent);
    TAnimgraph image;
    LoadInto(image, TwoWhites(transparent));
    image.OptimizeAnimation(kMerge, rdNone);
    EXPECT_THAT(PixelsOf(*image.Frames().FrameAt(0)), ElementsAreArray({0, 1, 2, 3}));
    EXPECT_EQ(image.Frames().FrameAt(0)->ControlExt()->TransparentIndex(), transparent);
  }
}

TEST(OptimizeCrop, ClearedFrameIsCroppedOnlyWhereTheStripShowsTheSame) {
  struct Case {
    const char* Name;
    std::vector<FrameSpec> Frames;
    TRect Expected;  // frame 2 after the step
  };
  const std::vector<Case> cases = {
      {"over the cleared screen",
       {{0, 0, 6, 4, std::vector<int>(24, W), 2, 5, W},
        {0, 0, 2, 1, {R, R}, 2, 5},
        {0, 0, 6, 4, {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, G, G, B, B, B, B, B, B, B}, 2, 5, B}},
       TRect{3, 2, 5, 3}},
      // Frame 1 stays on screen under frame 2's strip: clearing it there
      // after frame 2 is what playback shows.
      {"over a kept frame",
       {{0, 0, 6, 4, std::vector<int>(24, W), 2, 5, W},
        {0, 0, 2, 1, {R, R}, 1, 5},
        {0, 0, 6, 4, {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, G, G, B, B, B, B, B, B, B}, 2, 5, B}},
       TRect{0, 0, 6, 4}},
      // ... unless the next frame paints over that part.
      {"over a kept frame the next one hides",
       {{0, 0, 6, 4, std::vector<int>(24, W), 2, 5, W},
        {0, 0, 2, 1, {R, R}, 1, 5},
        {0, 0, 6, 4, {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, G, G, B, B, B, B, B, B, B}, 2, 5, B},
        {0, 0, 2, 1, {G, G}, 1, 5}},
       TRect{3, 2, 5, 3}},
      // The last frame's strip, left as it is, is what the next pass
      // starts from: frame 1 red there instead of cleared.
      {"last frame over a kept frame",
       {{0, 0, 6, 4, std::vector<int>(24, W), 1, 5, W},
        {0, 0, 2, 1, {R, R}, 1, 5},
        {0, 0, 6, 4, {B, B, B, B, B, B, B, B, B, B, B, B, B, B, B, G, G, B, B, B, B, B, B, B}, 2, 5, B}},
       TRect{0, 0, 6, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(6, 4, c.Frames));
    image.OptimizeAnimation(kCrop, rdNone);
    EXPECT_EQ(image.Frames().FrameAt(2)->FrameBounds(), c.Expected);
  }
}

TEST(OptimizeCodeSize, FollowsTheLargestIndexOnlyWhenOptimizing) {
  struct Case {
    int Largest;
    int CodeSize;
  };
  for (const Case& c : {Case{0, 2}, Case{3, 2}, Case{4, 3}, Case{200, 8}, Case{255, 8}}) {
    SCOPED_TRACE(c.Largest);
    GifBytes gif;
    gif.Header(3, 1, 0x87).Colors(256).Descriptor(0, 0, 3, 1);
    const Bytes pixels = {0, static_cast<std::uint8_t>(c.Largest), 1};
    const Bytes bytes = gif.ImageData(8, pixels, 3, 1).Trailer().Get();
    // Header, 256 colors, descriptor: then the code size byte.
    constexpr std::size_t kCodeSizeAt = 13 + 768 + 10;
    for (bool optimized : {false, true}) {
      TAnimgraph image;
      LoadInto(image, bytes);
      if (optimized) image.OptimizeAnimation(kFit, rdNone);
      TMemoryStream saved;
      image.SaveToStream(saved);
      ASSERT_GT(saved.Bytes().size(), kCodeSizeAt);
      EXPECT_EQ(saved.Bytes()[kCodeSizeAt], optimized ? c.CodeSize : 8);
      TAnimgraph back;
      LoadInto(back, saved.Bytes());
      EXPECT_THAT(PixelsOf(*back.Frames().FrameAt(0)), ElementsAreArray(pixels));
    }
  }
}

}  // namespace
}  // namespace animgraph::test
