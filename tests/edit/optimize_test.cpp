// The optimization steps one by one, the frame operations they use, their
// progress and failure, and the optimized form data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "gif/text_extension.h"
#include "tests/render/render_fixture.h"
#include "tests/support/failure_of.h"

namespace animgraph::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr TOptimizeSteps kTrim = OptimizeStepBit(opTrimTransparent);
constexpr TOptimizeSteps kDiff = OptimizeStepBit(opDiffFrames);
constexpr TOptimizeSteps kDrop = OptimizeStepBit(opDropRedundant);
constexpr TOptimizeSteps kReduce = OptimizeStepBit(opColorReduction);

std::vector<std::string> ExtensionNames(const TGIFSubImage& frame) {
  std::vector<std::string> names;
  for (int e = 0; e < frame.Extensions().ItemCount(); ++e)
    names.push_back(frame.Extensions().ExtensionAt(e)->ClassName());
  return names;
}

std::vector<int> PixelsOf(const TGIFSubImage& frame) {
  return std::vector<int>(frame.Pixels(), frame.Pixels() + frame.PixelCount());
}

struct Progress {
  int Stage;
  int Percent;
};

TEST(Optimize, ImageWithoutFramesIsLeftAloneWithoutProgress) {
  TAnimgraph image;
  int notifications = 0;
  image.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const std::string&) {
    ++notifications;
  };
  image.OptimizeAnimation(kAllOptimizeSteps, rdNone);
  EXPECT_EQ(notifications, 0);
}

TEST(Optimize, CustomPaletteIsRefusedOnlyWithoutDropAndTheEndReportsFailure) {
  const Bytes gif = MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}}, {0, 0, 2, 1, {G, R}}});
  TAnimgraph all;
  LoadInto(all, gif);
  EXPECT_EQ(FailureOf([&] { all.OptimizeAnimation(kAllOptimizeSteps, rdCustomPalette); }), "");

  TAnimgraph reduceOnly;
  LoadInto(reduceOnly, gif);
  std::vector<Progress> progress;
  reduceOnly.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                              const std::string& caption) {
    EXPECT_EQ(caption, "Optimizing...");
    progress.push_back({stage, percent});
  };
  EXPECT_EQ(FailureOf([&] { reduceOnly.OptimizeAnimation(kReduce, rdCustomPalette); }), "Invalid reduction method");
  ASSERT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.front().Stage, psStarting);
  EXPECT_EQ(progress.back().Stage, psEnding);
  EXPECT_EQ(progress.back().Percent, 0);
}

TEST(Optimize, RunningProgressCountsSixStepsPerFrame) {
  // Two frames: 12 steps planned, 2 of them passed over without packing.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}, 1, 5, B}, {0, 0, 2, 1, {G, R}, 1, 5, B}}));
  std::vector<int> running;
  int last = -1;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&, const std::string&) {
    if (stage == psRunning) running.push_back(percent);
    if (stage == psEnding) last = percent;
  };
  image.OptimizeAnimation(kAllOptimizeSteps & ~OptimizeStepBit(opPackColorTables), rdNone);
  // 3/12 and 4/12: both transparent indices unused; 5/12 the disposal
  // pass, 6/12 diff; trim finds no transparent frame; 10/12 the extensions.
  EXPECT_THAT(running, ElementsAre(25, 33, 42, 50, 83));
  EXPECT_EQ(last, 100);
}

TEST(Optimize, PlayingPaintersAreStoppedFirst) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}}, {0, 0, 2, 1, {R, B}}}));
  auto target = FilledBitmap(2, 1, kWhite);
  image.PlaybackSpeed = 0;  // shows frame 0, then waits until stopped
  image.Draw(target->Canvas(), TRect{0, 0, 2, 1});
  ASSERT_EQ(image.PainterCount(), 1);
  image.OptimizeAnimation(kAllOptimizeSteps, rdNone);
  EXPECT_EQ(image.PainterCount(), 0);
}

TEST(Optimize, UnusedTransparentIndexIsDropped) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}, 1, 5, B}, {0, 0, 2, 1, {B, R}, 1, 5, B}}));
  image.OptimizeAnimation(kDrop, rdNone);
  EXPECT_FALSE(image.Frames().FrameAt(0)->HasTransparency());
  EXPECT_TRUE(image.Frames().FrameAt(1)->HasTransparency());
}

TEST(Optimize, TrimCropsToTheVisiblePixels) {
  TAnimgraph image;
  std::vector<int> pixels(100, B);
  pixels[7 * 10 + 3] = R;
  LoadInto(image, MakeAnimation(10, 10, {{0, 0, 10, 10, pixels, 1, 5, B}}));
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  frame.TrimToContent();
  EXPECT_EQ(frame.FrameBounds(), (TRect{3, 7, 4, 8}));
  EXPECT_THAT(PixelsOf(frame), ElementsAre(R));
  EXPECT_EQ(image.Width(), 10);
}

TEST(Optimize, TrimLeavesARestoreToBackgroundFrameWhole) {
  // Its disposal clears its rectangle: a smaller one would leave the rest.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(3, 1, {{0, 0, 3, 1, {B, R, B}, 2, 5, B}}));
  image.Frames().FrameAt(0)->TrimToContent();
  EXPECT_EQ(image.Frames().FrameAt(0)->FrameBounds(), (TRect{0, 0, 3, 1}));
}

TEST(Optimize, WhollyTransparentFrameIsResetByTrim) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(3, 1, {{1, 0, 2, 1, {B, B}, 1, 5, B}}));
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  frame.TrimToContent();
  EXPECT_TRUE(frame.IsEmpty());
  EXPECT_EQ(frame.ControlExt(), nullptr);
  EXPECT_EQ(frame.Left(), 1);
}

TEST(Optimize, WhollyTransparentFrameHandsItsTimeAndLoopToItsNeighbours) {
  // Frame 1 shows nothing new: it goes, frame 0 (without control block,
  // so 10 units) gets its 7 units, frame 2 its (second) looping extension.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(3, 1,
                                {{0, 0, 3, 1, {R, G, R}, 1, 0, -1, false, 2},
                                 {0, 0, 2, 1, {B, B}, 1, 7, B, true, 4},
                                 {2, 0, 1, 1, {G}, 1, 5}}));
  image.OptimizeAnimation(kTrim, rdNone);
  ASSERT_EQ(image.Frames().ItemCount(), 2);
  ASSERT_NE(image.Frames().FrameAt(0)->ControlExt(), nullptr);
  EXPECT_EQ(image.Frames().FrameAt(0)->ControlExt()->FrameDelay(), 17);
  const TGIFSubImage& next = *image.Frames().FrameAt(1);
  ASSERT_THAT(ExtensionNames(next), ElementsAre("TGIFAppExtNSLoop", "TGIFGraphicControlExtension"));
  EXPECT_EQ(static_cast<const TGIFAppExtNSLoop*>(next.Extensions().ExtensionAt(0))->FLoopCount, 4);
}

TEST(Optimize, WhollyTransparentFrameStaysWhereItWouldChangeThePicture) {
  struct Row {
    const char* Why;
    std::vector<FrameSpec> Frames;
  };
  const std::vector<Row> rows = {
      {"first frame shows the background", {{0, 0, 2, 1, {B, B}, 1, 5, B}, {0, 0, 1, 1, {R}}}},
      {"it clears itself", {{0, 0, 2, 1, {R, G}}, {0, 0, 2, 1, {B, B}, 2, 5, B}, {0, 0, 1, 1, {R}}}},
      {"the frame before is cleared", {{0, 0, 2, 1, {R, G}, 2}, {0, 0, 2, 1, {B, B}, 1, 5, B}, {0, 0, 1, 1, {R}}}},
      {"later passes start at it", {{0, 0, 2, 1, {R, G}}, {0, 0, 2, 1, {B, B}, 1, 5, B, true, 0}, {0, 0, 1, 1, {R}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Why);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(2, 1, row.Frames));
    const int frames = image.Frames().ItemCount();
    image.OptimizeAnimation(kTrim, rdNone);
    EXPECT_EQ(image.Frames().ItemCount(), frames);
  }
}

TEST(Optimize, DiffMakesARepeatedFrameTransparent) {
  TAnimgraph image;
  LoadInto(
      image,
      MakeAnimation(2, 2, {{0, 0, 2, 2, {R, G, B, W}, 1, 5, -1, false}, {0, 0, 2, 2, {R, G, B, W}, 1, 5, -1, false}}));
  image.OptimizeAnimation(kDiff, rdNone);
  const TGIFSubImage& first = *image.Frames().FrameAt(0);
  const TGIFSubImage& second = *image.Frames().FrameAt(1);
  EXPECT_THAT(PixelsOf(first), ElementsAre(R, G, B, W));
  EXPECT_EQ(first.ControlExt(), nullptr);
  ASSERT_NE(second.ControlExt(), nullptr);
  ASSERT_TRUE(second.HasTransparency());
  // The 4-entry table had no room left for an unused index: black was added.
  EXPECT_EQ(image.GlobalColors().Count(), 5);
  EXPECT_EQ(second.ControlExt()->TransparentIndex(), 4);
  EXPECT_THAT(PixelsOf(second), Each(4));
}

TEST(Optimize, DiffComparesWithTheFrameThatStaysOnScreen) {
  const std::vector<int> picture = {R, G, B, W};
  struct Row {
    const char* Why;
    std::vector<FrameSpec> Frames;
    bool Masked;
  };
  const std::vector<Row> rows = {
      {"after a cleared frame", {{0, 0, 2, 2, picture, 2}, {0, 0, 2, 2, picture}}, false},
      {"past restore-to-previous frames",
       {{0, 0, 2, 2, picture}, {0, 0, 1, 1, {B}, 3}, {1, 0, 1, 1, {B}, 3}, {0, 0, 2, 2, picture}},
       true},
      {"restore-to-previous back to frame 0",
       {{0, 0, 2, 2, picture, 3}, {0, 0, 1, 1, {B}, 3}, {0, 0, 2, 2, picture}},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Why);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(2, 2, row.Frames));
    image.OptimizeAnimation(kDiff, rdNone);
    const TGIFSubImage& last = *image.Frames().FrameAt(image.Frames().ItemCount() - 1);
    EXPECT_EQ(last.HasTransparency(), row.Masked);
    if (!row.Masked) {
      EXPECT_THAT(PixelsOf(last), ElementsAreArray(picture));
    }
  }
}

TEST(Optimize, DiffUsesAnUnusedTransparentIndexOfAFullTableBeforeDropClearsIt) {
  // 256 global entries, all distinct: no room for a new index. Frame 1
  // repeats frame 0 and marks entry 255, which no pixel uses, transparent.
  GifBytes gif;
  gif.Header(2, 1, 0x87);
  Bytes table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {static_cast<std::uint8_t>(i), 0, 0});
  gif.Raw(table);
  for (int frame = 0; frame < 2; ++frame) {
    gif.Control(1 << 2 | 1, 5, 255);
    gif.Descriptor(0, 0, 2, 1);
    gif.ImageData(8, {7, 9}, 2, 1);
  }
  TAnimgraph image;
  LoadInto(image, gif.Trailer().Get());
  image.OptimizeAnimation(kDrop | kDiff, rdNone);
  const TGIFSubImage& second = *image.Frames().FrameAt(1);
  ASSERT_TRUE(second.HasTransparency());
  EXPECT_THAT(PixelsOf(second), Each(255));
  EXPECT_FALSE(image.Frames().FrameAt(0)->HasTransparency()) << "frame 0 uses no transparent pixel";
}

// The masking loop takes one of three ways by how the two frames' tables
// lie (one table of distinct colors, local tables each color once, tables
// with a color twice); each must mask exactly the pixels whose color
// repeats the one below, over rows whose lengths are not whole words.
TEST(Optimize, DiffMasksTheSameColorsWhateverTheTablesLookLike) {
  using Entries = std::vector<TGIFColor>;
  const Entries base = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  struct Row {
    const char* Why;
    Entries Local0, Local1;  // empty: the global table
    int PreviousTransparent;  // -1: none
  };
  const std::vector<Row> rows = {
      {"one table", {}, {}, -1},
      {"one table, the one below transparent", {}, {}, 2},
      {"one table with a color twice", {}, {}, -1},
      {"local tables, each color once", base, {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}, -1},
      {"local tables, the one below transparent", base, {{0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}, 1},
      {"local tables, a color twice", base, {{0, 0, 255}, {0, 0, 255}, {255, 255, 255}, {255, 0, 0}}, -1},
      {"local tables of other colors", base, {{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}}, -1},
  };
  constexpr int kWidth = 37, kHeight = 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Why);
    // Frame 1 repeats frame 0 in runs and differs between them.
    std::vector<int> below(kWidth * kHeight), above(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      below[i] = (i * 7 / 5) % 4;
      above[i] = i % 9 < 5 ? below[i] : (below[i] + i) % 4;
    }
    TAnimgraph image;
    LoadInto(image, MakeAnimation(kWidth, kHeight,
                                  {{0, 0, kWidth, kHeight, below, 1, 5, row.PreviousTransparent},
                                   {0, 0, kWidth, kHeight, above, 1, 5}}));
    // Index 5 lies past both tables: the same stray index in one table is
    // the same pixel, in two tables it is no color.
    for (int i : {40, 41, 75}) {
      below[i] = 5;
      image.Frames().FrameAt(0)->Pixels()[i] = 5;
    }
    for (int i : {40, 58, 75}) {
      above[i] = 5;
      image.Frames().FrameAt(1)->Pixels()[i] = 5;
    }
    if (std::string(row.Why) == "one table with a color twice") {
      image.GlobalColors().Entry(3) = image.GlobalColors().Entry(0);  // blue becomes a second white
      image.GlobalColors().ColorsChanged();
    }
    TGIFSubImage& first = *image.Frames().FrameAt(0);
    TGIFSubImage& second = *image.Frames().FrameAt(1);
    for (const TGIFColor& c : row.Local0) first.LocalColors().AppendColor(TGIFColorMap::TripleToColor(c));
    for (const TGIFColor& c : row.Local1) second.LocalColors().AppendColor(TGIFColorMap::TripleToColor(c));
    const TGIFColorMap& belowColors = first.EffectiveColors();
    const TGIFColorMap& aboveColors = second.EffectiveColors();
    const bool oneTable = &belowColors == &aboveColors;
    std::vector<bool> expected(above.size());
    for (std::size_t i = 0; i < above.size(); ++i) {
      const int f = above[i], p = below[i];
      const bool inTables = f < aboveColors.Count() && p < belowColors.Count();
      expected[i] = p != row.PreviousTransparent &&
                    ((oneTable && f == p) || (inTables && aboveColors.Entry(f) == belowColors.Entry(p)));
    }

    second.MaskUnchangedPixels(&first);

    // Nothing repeats: the frame takes no transparent index.
    const bool any = std::find(expected.begin(), expected.end(), true) != expected.end();
    ASSERT_EQ(second.HasTransparency(), any);
    const int t = any ? second.ControlExt()->TransparentIndex() : -1;
    for (std::size_t i = 0; i < above.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(second.Pixels()[i], expected[i] ? t : above[i]);
    }
  }
}

// Content bounds are scanned many pixels at a time: content in the first
// or last pixel of a row, or just either side of a word, must still count.
TEST(Optimize, ContentBoundsFindASinglePixelAnywhere) {
  for (int width : {1, 7, 8, 9, 31, 32, 33, 41, 70}) {
    for (int x : {0, 7, 8, 31, 32, 40, width - 1}) {
      if (x >= width) continue;
      SCOPED_TRACE(std::to_string(width) + " wide, content at " + std::to_string(x));
      std::vector<int> pixels(static_cast<std::size_t>(width) * 3, B);
      pixels[static_cast<std::size_t>(width) + x] = R;
      TAnimgraph image;
      LoadInto(image, MakeAnimation(width, 3, {{0, 0, width, 3, pixels, 1, 5, B}}));
      EXPECT_EQ(image.Frames().FrameAt(0)->ContentBounds(), (TRect{x, 1, x + 1, 2}));
    }
  }
}

TEST(Optimize, TransparentIndexOfAnotherFrameIsReusedOnlyWhenUnused) {
  for (bool usesGreen : {false, true}) {
    SCOPED_TRACE(usesGreen ? "frame shows green" : "frame never shows green");
    TAnimgraph image;
    LoadInto(
        image,
        MakeAnimation(2, 1, {{0, 0, 2, 1, {R, R}}, {0, 0, 1, 1, {R}, 1, 5, G}, {0, 0, 2, 1, {R, usesGreen ? G : B}}}));
    image.OptimizeAnimation(kDiff, rdNone);
    const TGIFSubImage& last = *image.Frames().FrameAt(2);
    ASSERT_TRUE(last.HasTransparency());
    EXPECT_EQ(last.ControlExt()->TransparentIndex(), usesGreen ? 4 : G);
    EXPECT_EQ(image.GlobalColors().Count(), usesGreen ? 5 : 4);
  }
}

TEST(Optimize, DiffNeverTakesAnIndexThePixelsCarryPastTheTable) {
  // A frame's pixels may hold indices past its table (they show black). The
  // new transparent entry was once the table's next index even when pixels
  // carried it, and those pixels turned transparent.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 2, {{0, 0, 2, 2, {R, G, B, W}}, {0, 0, 2, 2, {R, G, B, W}}}));
  TGIFSubImage& second = *image.Frames().FrameAt(1);
  second.Pixels()[3] = 4;  // past the 4-entry table
  second.Pixels()[2] = 6;
  image.OptimizeAnimation(kDiff, rdNone);
  ASSERT_TRUE(second.HasTransparency());
  EXPECT_EQ(second.ControlExt()->TransparentIndex(), 5);
  EXPECT_THAT(PixelsOf(second), ElementsAre(5, 5, 6, 4));
  EXPECT_EQ(image.GlobalColors().Count(), 6);  // black up to the new entry
}

TEST(Optimize, ClearingDisposalNeedsTheFrameInsideAnOpaqueNextFrame) {
  struct Row {
    const char* Why;
    std::vector<FrameSpec> Frames;
    int Disposal;  // of frame 0 afterwards
  };
  const std::vector<Row> rows = {
      {"inside the next", {{1, 0, 1, 1, {R}, 2, 5}, {0, 0, 3, 1, {G, G, G}}}, 0},
      {"inside the next, restore previous", {{1, 0, 1, 1, {R}, 3, 5}, {0, 0, 3, 1, {G, G, G}, 2}}, 0},
      {"the next inside it", {{0, 0, 3, 1, {R, R, R}, 2, 5}, {1, 0, 1, 1, {G}}}, 2},
      {"the next is transparent", {{1, 0, 1, 1, {R}, 2, 5}, {0, 0, 3, 1, {G, B, G}, 1, 5, B}}, 2},
      {"the next restores to previous", {{1, 0, 1, 1, {R}, 2, 5}, {0, 0, 3, 1, {G, G, G}, 3}}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Why);
    TAnimgraph image;
    LoadInto(image, MakeAnimation(3, 1, row.Frames));
    image.OptimizeAnimation(kDrop, rdNone);
    ASSERT_NE(image.Frames().FrameAt(0)->ControlExt(), nullptr);
    EXPECT_EQ(image.Frames().FrameAt(0)->ControlExt()->FrameDisposal(), row.Disposal);
  }
}

TEST(Optimize, DropRemovesWhatPlaybackDoesNotNeed) {
  // Loops on frames 1 and 2: the first one is where later passes start, and
  // stays; comments, plain text and unknown application data go; a control
  // block that only says "delay 0, keep" goes.
  GifBytes gif;
  gif.Header(2, 1, 0x81).Colors(4);
  auto loop = [&](int count) { gif.Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1}).Word(count).Raw({0}); };
  gif.Comment("made by hand").Control(1 << 2, 0).Descriptor(0, 0, 2, 1).ImageData(2, {1, 2}, 2, 1);
  loop(3);
  gif.Raw({0x21, 0xFF, 11}).Text("XTRADATA1.0").Raw({2, 7, 7, 0});
  gif.Raw({0x21, 0x01, 12, 0, 0, 0, 0, 2, 0, 1, 0, 1, 1, 1, 0, 2}).Text("hi").Raw({0});
  gif.Control(1 << 2, 5).Descriptor(0, 0, 2, 1).ImageData(2, {2, 1}, 2, 1);
  loop(5);
  gif.Control(0, 0, 0).Descriptor(0, 0, 2, 1).ImageData(2, {3, 1}, 2, 1);
  gif.Comment("trailing").Trailer();
  TAnimgraph image;
  LoadInto(image, gif.Get());
  ASSERT_EQ(image.Frames().ItemCount(), 4);

  image.OptimizeAnimation(kDrop, rdNone);
  ASSERT_EQ(image.Frames().ItemCount(), 3);
  EXPECT_TRUE(ExtensionNames(*image.Frames().FrameAt(0)).empty());
  EXPECT_THAT(ExtensionNames(*image.Frames().FrameAt(1)),
              ElementsAre("TGIFAppExtNSLoop", "TGIFGraphicControlExtension"));
  EXPECT_TRUE(ExtensionNames(*image.Frames().FrameAt(2)).empty());
}

// Zero-width files load as frames without pixels; dropping them all left a
// document that cannot be saved ("Unsupported GIF version").
TEST(Optimize, DropKeepsTheLastFrameOfAPictureWithoutPixels) {
  struct Row {
    const char* Name;
    int Frames;
    bool Comments;
  };
  for (const Row& row : {Row{"bare", 1, false}, Row{"with comments", 1, true}, Row{"two frames", 2, true}}) {
    SCOPED_TRACE(row.Name);
    GifBytes gif;
    gif.Header(0, 3, 0x80).Colors(2);
    for (int f = 0; f < row.Frames; ++f) {
      if (row.Comments) gif.Comment("empty");
      gif.Descriptor(0, 0, 0, 3).ImageData(1, {}, 0, 3);
    }
    TAnimgraph image;
    LoadInto(image, gif.Trailer().Get());
    ASSERT_EQ(image.Frames().ItemCount(), row.Frames);
    ASSERT_TRUE(image.Frames().FrameAt(0)->IsEmpty());
    image.OptimizeAnimation(kAllOptimizeSteps, rdNone);
    EXPECT_EQ(image.Frames().ItemCount(), 1);
    TMemoryStream saved;
    EXPECT_EQ(FailureOf([&] { image.SaveToStream(saved); }), "");
  }
}

// A still keeps its looping extension: the loop count a reader reports stays.
TEST(Optimize, StillLosesItsControlBlockUnlessItIsTransparentOrWaits) {
  struct Row {
    int Flags;
    bool Kept;
  };
  for (const Row& row : {Row{2 << 2, false}, Row{3 << 2 | 1, true}, Row{1 << 2 | 2, true}}) {
    SCOPED_TRACE("flags " + std::to_string(row.Flags));
    GifBytes gif;
    gif.Header(2, 1, 0x81).Colors(4).Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1}).Word(2).Raw({0});
    gif.Control(row.Flags, 50, 3).Descriptor(0, 0, 2, 1).ImageData(2, {3, 1}, 2, 1);
    TAnimgraph image;
    LoadInto(image, gif.Trailer().Get());
    image.OptimizeAnimation(kDrop, rdNone);
    const TGIFSubImage& frame = *image.Frames().FrameAt(0);
    EXPECT_EQ(frame.ControlExt() != nullptr, row.Kept);
    ASSERT_GE(frame.Extensions().ItemCount(), 1);
    EXPECT_STREQ(frame.Extensions().ExtensionAt(0)->ClassName(), "TGIFAppExtNSLoop");
  }
}

TEST(Optimize, FormDataIsOptimizedOnlyWhenAsked) {
  std::vector<int> first(256, R), second(256, R);
  for (int i = 0; i < 256; i += 3) first[i] = second[i] = G;
  second[100] = B;
  const Bytes gif = MakeAnimation(16, 16, {{0, 0, 16, 16, first, 1, 5}, {0, 0, 16, 16, second, 1, 5}});
  std::size_t sizes[2];
  for (bool optimize : {false, true}) {
    TAnimgraph image;
    LoadInto(image, gif);
    OptimizeFormData = optimize;
    TMemoryStream data;
    image.WriteFormData(data);
    OptimizeFormData = false;
    sizes[optimize] = data.Bytes().size();
    // Only the pixel that changed is kept when asked.
    EXPECT_EQ(image.Frames().FrameAt(1)->Width(), optimize ? 1 : 16);
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

}  // namespace
}  // namespace animgraph::test
