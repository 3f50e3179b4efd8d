// The steps beyond the classic five: merged table entries, cropped
// restore-to-background frames, code sizes that follow the pixels, and
// diffs kept where they pay.
// What each keeps of the playback is the playback test's; here, that each
// does its work and refuses where the work would change the picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"
#include "tests/support/playback_watch.h"

namespace animgraph::test {
namespace {

using ::testing::ElementsAreArray;

constexpr TOptimizeSteps kMerge = OptimizeStepBit(opMergeColors);
constexpr TOptimizeSteps kCrop = OptimizeStepBit(opCropCleared);
constexpr TOptimizeSteps kFit = OptimizeStepBit(opFitCodeSize);
constexpr TOptimizeSteps kDiff = OptimizeStepBit(opDiffFrames);
constexpr TOptimizeSteps kChoose = OptimizeStepBit(opDiffWherePaying);
constexpr TOptimizeSteps kSmallest = OptimizeStepBit(opEncodeSmallest);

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

// Sorting a table as if merged first must leave what merging and then
// sorting leave: pixels, entries and transparent index.
TEST(OptimizeMerge, SortingThroughTheMergeIsMergingThenSorting) {
  for (int transparent : {-1, 1, 3}) {
    SCOPED_TRACE("transparent " + std::to_string(transparent));
    TColorIndexMap merged;
    for (std::size_t k = 0; k < merged.size(); ++k) merged[k] = static_cast<std::uint8_t>(k);
    merged[2] = 0;  // the second white onto the first
    TAnimgraph together, apart;
    LoadInto(together, TwoWhites(transparent, true));
    LoadInto(apart, TwoWhites(transparent, true));
    TGIFSubImage& one = *together.Frames().FrameAt(0);
    TGIFSubImage& two = *apart.Frames().FrameAt(0);
    one.LocalColors().SortByUsage(merged);
    two.LocalColors().RemapPixels(merged);
    two.LocalColors().SortByUsage();
    EXPECT_EQ(PixelsOf(one), PixelsOf(two));
    ASSERT_EQ(one.LocalColors().Count(), two.LocalColors().Count());
    for (int k = 0; k < one.LocalColors().Count(); ++k) EXPECT_EQ(one.LocalColors().Entry(k), two.LocalColors().Entry(k));
    if (transparent >= 0) EXPECT_EQ(one.ControlExt()->TransparentIndex(), two.ControlExt()->TransparentIndex());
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

// Two passes played over a gray screen, as the playback test plays them.
std::vector<TShownPicture> Watch(TAnimgraph& image) {
  auto target = FilledBitmap(image.Width(), image.Height(), 0x808080);
  return WatchTwoPasses(image, *target,
                        PaintFlagBit(pfThreaded) | PaintFlagBit(pfHonorTransparency) | PaintFlagBit(pfPlay) |
                            PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever) | PaintFlagBit(pfPaintDirect) |
                            PaintFlagBit(pfWipeOnRepeat));
}

// An animation of two frames with local tables, one row showing every
// entry: frame 0 white, red, then colors of its own; frame 1 red, a pixel
// transparent through its index 1 (blue), then colors of its own.
// globalColors: gray entries of the global table (0: none), background 0.
// shared: both frames' own colors are the same.
Bytes LocalTables(int globalColors, int localColors = 2, bool shared = false) {
  GifBytes gif;
  gif.Header(localColors, 1, globalColors > 0 ? 0x80 | (globalColors > 2 ? 7 : 0) : 0);
  if (globalColors > 0) gif.Colors(globalColors);
  int depth = 1;
  while ((1 << depth) < localColors) ++depth;
  const int flags = 0x80 | (depth - 1);
  Bytes pixels;
  for (int k = 0; k < localColors; ++k) pixels.push_back(static_cast<std::uint8_t>(k));
  auto frame = [&](int control, std::initializer_list<int> first, int own) {
    gif.Control(control, 5, 1).Descriptor(0, 0, localColors, 1, flags);
    gif.Raw(first);
    for (int k = 2; k < localColors; ++k) gif.Raw({k, own, 77});
    gif.ImageData(std::max(depth, 2), pixels, localColors, 1);
  };
  frame(0x04, {255, 255, 255, 255, 0, 0}, 1);
  frame(0x05, {255, 0, 0, 0, 0, 255}, shared ? 1 : 2);
  return gif.Trailer().Get();
}

TEST(OptimizeGather, LocalTablesGoIntoTheGlobalOneAndPlayTheSame) {
  TAnimgraph reference;
  LoadInto(reference, LocalTables(2));
  const std::vector<TShownPicture> before = Watch(reference);

  TAnimgraph image;
  LoadInto(image, LocalTables(2));
  image.OptimizeAnimation(kMerge, rdNone);
  for (int f = 0; f < 2; ++f) EXPECT_EQ(image.Frames().FrameAt(f)->LocalColors().Count(), 0) << f;
  // Black (the background), white, red: the transparent frame takes an
  // entry it does not show instead of a fourth.
  EXPECT_EQ(image.GlobalColors().Count(), 3);
  const TGIFSubImage& second = *image.Frames().FrameAt(1);
  EXPECT_EQ(second.Pixels()[1], second.ControlExt()->TransparentIndex());
  EXPECT_NE(second.Pixels()[0], second.ControlExt()->TransparentIndex());

  TMemoryStream saved;
  image.SaveToStream(saved);
  TAnimgraph back;
  LoadInto(back, saved.Bytes());
  EXPECT_EQ(Watch(back), before);
}

TEST(OptimizeGather, TablesStayWhereOneTableWouldNotDo) {
  struct Case {
    const char* Name;
    int GlobalColors, LocalColors;
    bool Shared;
  };
  // Without a global table the painter's background is the system color, not
  // a table entry (one table of 4 would do otherwise); the 511 colors the
  // frames show do not fit one table.
  for (const Case& c : {Case{"no global table", 0, 4, true}, Case{"too many colors", 2, 256, false}}) {
    SCOPED_TRACE(c.Name);
    TAnimgraph image;
    LoadInto(image, LocalTables(c.GlobalColors, c.LocalColors, c.Shared));
    image.OptimizeAnimation(kMerge, rdNone);
    for (int f = 0; f < 2; ++f) EXPECT_EQ(image.Frames().FrameAt(f)->LocalColors().Count(), c.LocalColors) << f;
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

TEST(OptimizeChoose, DiffIsKeptOnlyWhereItEncodesSmaller) {
  // Frame 1 is fresh noise, a quarter of it the same as frame 0's by chance:
  // masking that adds a fifth value to the noise and a fifth entry to the
  // table, so it does not pay. Frame 2 repeats frame 1 whole: masked, it is
  // nothing.
  std::vector<int> noise(256), changed(256);
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>(seed >> 16) % 4;
  };
  for (int& p : noise) p = next();
  for (int& p : changed) p = next();
  const Bytes gif = MakeAnimation(16, 16, {{0, 0, 16, 16, noise, 1, 5}, {0, 0, 16, 16, changed, 1, 5}, {0, 0, 16, 16, changed, 1, 5}});
  TAnimgraph always;
  LoadInto(always, gif);
  always.OptimizeAnimation(kDiff, rdNone);
  EXPECT_TRUE(always.Frames().FrameAt(1)->HasTransparency());

  TAnimgraph chosen;
  LoadInto(chosen, gif);
  chosen.OptimizeAnimation(kDiff | kChoose, rdNone);
  const TGIFSubImage& kept = *chosen.Frames().FrameAt(1);
  EXPECT_FALSE(kept.HasTransparency());
  EXPECT_THAT(PixelsOf(kept), ElementsAreArray(changed));
  const TGIFSubImage& masked = *chosen.Frames().FrameAt(2);
  ASSERT_TRUE(masked.HasTransparency());
  EXPECT_THAT(PixelsOf(masked), ::testing::Each(static_cast<int>(masked.ControlExt()->TransparentIndex())));
  // The entry masking took for frame 1 went back out; frame 2's is the only one.
  EXPECT_EQ(chosen.GlobalColors().Count(), 5);
}

std::size_t SavedSize(TAnimgraph& image) {
  TMemoryStream saved;
  image.SaveToStream(saved);
  return saved.Bytes().size();
}

TEST(OptimizeRuns, MaskIsKeptWhereItLengthensTheRuns) {
  // Frame 1 repeats frame 0's noise in its top half and paints its bottom
  // half white over noise, a quarter of which was white already. Masked
  // whole, the bottom's run of white is broken at every such pixel; unmasked,
  // the top is noise again. Run by run, the top goes transparent and the
  // bottom keeps its white.
  constexpr int kSide = 32, kHalf = kSide * kSide / 2;
  std::vector<int> noise(kSide * kSide);
  unsigned seed = 11;
  for (int& p : noise) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<int>(seed >> 16) % 4;
  }
  std::vector<int> next(noise.begin(), noise.begin() + kHalf);
  next.resize(noise.size(), W);
  const Bytes gif = MakeAnimation(kSide, kSide, {{0, 0, kSide, kSide, noise, 1, 5}, {0, 0, kSide, kSide, next, 1, 5}});

  std::size_t sizes[2];
  for (int runs = 0; runs < 2; ++runs) {
    TAnimgraph image;
    LoadInto(image, gif);
    image.OptimizeAnimation(kDiff | (runs ? kSmallest : kChoose), rdNone);
    sizes[runs] = SavedSize(image);
    if (!runs) continue;
    const TGIFSubImage& frame = *image.Frames().FrameAt(1);
    ASSERT_TRUE(frame.HasTransparency());
    const int t = frame.ControlExt()->TransparentIndex();
    const std::vector<int> pixels = PixelsOf(frame);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.begin() + kHalf, [t](int p) { return p == t; }));
    EXPECT_GT(std::count(pixels.begin() + kHalf, pixels.end(), W), kHalf * 9 / 10);
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

TEST(OptimizeSmallest, FewColorFramesCodeWithFewBits) {
  // Frame 0 shows all 256 grays; frame 1 four of the last ones and its
  // transparent index 200. Reordered, frame 1's colors come first and its
  // transparent index takes the lowest free one: three bits instead of
  // eight, every pixel showing the gray it showed.
  GifBytes gif;
  gif.Header(16, 16, 0x87).Colors(256).Control(4, 5).Descriptor(0, 0, 16, 16);
  Bytes all(256), few(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 256; ++i) few[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 200 : 250 + (i * 7) % 4);
  gif.ImageData(8, all, 16, 16).Control(5, 5, 200).Descriptor(0, 0, 16, 16).ImageData(8, few, 16, 16);
  const Bytes bytes = gif.Trailer().Get();

  std::size_t sizes[2];
  for (int smallest = 0; smallest < 2; ++smallest) {
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(kFit | (smallest ? kSmallest : 0), rdNone);
    sizes[smallest] = SavedSize(image);
    TGIFSubImage& frame = *image.Frames().FrameAt(1);
    const int t = frame.ControlExt()->TransparentIndex();
    const std::vector<int> pixels = PixelsOf(frame);
    if (smallest) EXPECT_LT(*std::max_element(pixels.begin(), pixels.end()), 8);
    for (int i = 0; i < 256; ++i) {
      if (few[i] == 200) {
        EXPECT_EQ(pixels[i], t);
      } else {
        EXPECT_EQ(frame.EffectiveColors().ColorAt(pixels[i]), RGB(few[i], few[i], few[i])) << i;
      }
    }
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

TEST(OptimizeSmallest, InterlacedFrameIsWrittenProgressiveWhereSmaller) {
  struct Case {
    const char* Name;
    int (*RowColor)(int y);
    bool Progressive;
  };
  // Halves: interlaced rows alternate between them. Alternate rows: the
  // interlaced passes bring all even rows, then all odd ones.
  const Case cases[] = {{"halves", [](int y) { return y < 16 ? 0 : 1; }, true},
                        {"alternate rows", [](int y) { return y % 2; }, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes pixels;
    for (int y = 0; y < 32; ++y) pixels.insert(pixels.end(), 32, static_cast<std::uint8_t>(c.RowColor(y)));
    GifBytes gif;
    gif.Header(32, 32, 0x81).Colors(4).Descriptor(0, 0, 32, 32, 0x40).ImageData(2, pixels, 32, 32, true);
    const Bytes bytes = gif.Trailer().Get();
    for (TOptimizeSteps steps : {kFit, static_cast<TOptimizeSteps>(kFit | kSmallest)}) {
      TAnimgraph image;
      LoadInto(image, bytes);
      image.OptimizeAnimation(steps, rdNone);
      const TGIFSubImage& frame = *image.Frames().FrameAt(0);
      EXPECT_EQ(frame.IsInterlaced(), !(steps & kSmallest) || !c.Progressive);
      EXPECT_THAT(PixelsOf(frame), ElementsAreArray(pixels));
    }
  }
}

TEST(OptimizeSmallest, BackgroundEntryGoesOnlyWhereNothingShowsIt) {
  // Four grays, the background black at 0; two frames of pixels 1 to 3
  // unless a case says otherwise.
  struct Case {
    const char* Name;
    int Disposal;     // of frame 0
    int Transparent;  // of frame 1, -1 for none
    int Pixel;        // the last pixel of frame 1
    bool Dropped;
  };
  const Case cases[] = {{"nothing shows it", 1, -1, 3, true},
                        {"a frame restores to background", 2, -1, 3, false},
                        {"a pixel shows it", 1, -1, 0, false},
                        {"a transparent index names it", 1, 0, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GifBytes gif;
    gif.Header(4, 1, 0x81, 0).Colors(4).Control(c.Disposal << 2, 5).Descriptor(0, 0, 4, 1);
    gif.ImageData(2, {1, 2, 3, 1}, 4, 1);
    gif.Control(4 | (c.Transparent >= 0 ? 1 : 0), 5, std::max(c.Transparent, 0)).Descriptor(0, 0, 4, 1);
    const Bytes frame1 = {3, 2, 1, static_cast<std::uint8_t>(c.Pixel)};
    gif.ImageData(2, frame1, 4, 1);
    TAnimgraph image;
    LoadInto(image, gif.Trailer().Get());
    image.OptimizeAnimation(OptimizeStepBit(opPackColorTables) | kSmallest, rdNone);
    EXPECT_EQ(image.GlobalColors().Count(), c.Dropped ? 3 : 4);
    EXPECT_LT(image.Header().Screen().BackgroundIndex, image.GlobalColors().Count());
    TGIFSubImage& frame = *image.Frames().FrameAt(1);
    const std::vector<int> pixels = PixelsOf(frame);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame.EffectiveColors().ColorAt(pixels[i]), RGB(frame1[i], frame1[i], frame1[i]));
  }
}

TEST(OptimizeSmallest, HolesAreFilledWithTheKeptFrameBeneath) {
  // Frame 0 is noise of white and red; frame 1 paints the red white and
  // leaves holes over the white. Filled, frame 1 is one run of white. Where
  // frame 0 is cleared after showing, the holes show the background: they
  // stay holes.
  constexpr int kSide = 32;
  std::vector<int> noise(kSide * kSide), over(noise.size());
  unsigned seed = 3;
  for (std::size_t i = 0; i < noise.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    noise[i] = (seed >> 16) % 2 ? R : W;
    over[i] = noise[i] == R ? W : B;
  }
  for (int disposal : {1, 2}) {
    SCOPED_TRACE(disposal);
    const Bytes gif =
        MakeAnimation(kSide, kSide, {{0, 0, kSide, kSide, noise, disposal, 5}, {0, 0, kSide, kSide, over, 1, 5, B}});
    TAnimgraph reference;
    LoadInto(reference, gif);
    TAnimgraph image;
    LoadInto(image, gif);
    image.OptimizeAnimation(kDiff | kSmallest, rdNone);
    const TGIFSubImage& frame = *image.Frames().FrameAt(1);
    const std::vector<int> pixels = PixelsOf(frame);
    const int t = frame.HasTransparency() ? frame.ControlExt()->TransparentIndex() : -1;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), t), disposal == 1 ? 0 : std::count(over.begin(), over.end(), B));
    TAnimgraph back;
    LoadInto(back, [&] {
      TMemoryStream saved;
      image.SaveToStream(saved);
      return saved.Bytes();
    }());
    EXPECT_EQ(Watch(back), Watch(reference));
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
// The transparent index moves down to the lowest index no pixel shows, and
// only inside the table: past it an index would draw black, not nothing.
TEST(OptimizeLowerTransparent, TakesTheLowestFreeIndexInsideTheTable) {
  struct Case {
    const char* name;
    int entries;  // of the global table: 2 or 4
    int transparent;
    Bytes pixels;
    int wantIndex;
    std::vector<int> wantPixels;
  };
  const Case cases[] = {
      {"already lowest", 4, 0, {0, 1, 2, 3}, 0, {0, 1, 2, 3}},
      {"every lower index shown", 4, 3, {2, 1, 0, 3}, 3, {2, 1, 0, 3}},
      {"a gap below", 4, 3, {0, 3, 2, 3}, 1, {0, 1, 2, 1}},
      {"the gap found last", 4, 3, {0, 1, 3, 0}, 2, {0, 1, 2, 0}},
      {"free only past the table", 2, 3, {0, 1, 3, 1}, 3, {0, 1, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifBytes gif;
    gif.Header(4, 1, c.entries == 2 ? 0x80 : 0x81).Colors(c.entries).Control(1, 5, c.transparent);
    gif.Descriptor(0, 0, 4, 1).ImageData(2, c.pixels, 4, 1);
    TAnimgraph image;
    LoadInto(image, gif.Trailer().Get());
    TGIFSubImage& frame = *image.Frames().FrameAt(0);
    optimize::LowerTransparentIndex(frame);
    EXPECT_EQ(frame.ControlExt()->TransparentIndex(), c.wantIndex);
    EXPECT_THAT(PixelsOf(frame), ElementsAreArray(c.wantPixels));
  }
}

}  // namespace animgraph::test
