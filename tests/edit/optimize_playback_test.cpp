// Optimization keeps what a viewer shows: small animations are played by the
// painter (as `animgraph frames` plays them, over two passes) before and
// after every set of steps, saved and loaded again, and the pictures and the
// time each stays on screen must match.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"
#include "tests/support/playback_watch.h"

namespace animgraph::test {
namespace {

// Under the frames, a color no frame uses, so what shows through is visible.
constexpr TColor kScreen = 0x808080;

// Pixels written as rows of W, R, G, B.
std::vector<int> Px(const std::string& rows) {
  std::vector<int> out;
  for (char c : rows) out.push_back(c == 'W' ? W : c == 'R' ? R : c == 'G' ? G : B);
  return out;
}

using Shown = TShownPicture;

// Two passes as the frames command paints them (plus repeating).
std::vector<Shown> Watch(TAnimgraph& image) {
  auto target = FilledBitmap(image.Width(), image.Height(), kScreen);
  return WatchTwoPasses(image, *target,
                        PaintFlagBit(pfThreaded) | PaintFlagBit(pfHonorTransparency) | PaintFlagBit(pfPlay) |
                            PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever) | PaintFlagBit(pfPaintDirect) |
                            PaintFlagBit(pfWipeOnRepeat) | PaintFlagBit(pfDitherIfPaletted));
}

std::optional<unsigned> LoopCountOf(const TAnimgraph& image) {
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFExtensionList& list = image.Frames().FrameAt(f)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e)
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.ExtensionAt(e))) return loop->FLoopCount;
  }
  return std::nullopt;
}

struct Case {
  const char* Name;
  int Width, Height;
  std::vector<FrameSpec> Frames;
};

// Frame fields: left, top, width, height, pixels, disposal, delay,
// transparent index, control block, loop count.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"MovingSpriteAndARepeatedFrame", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WRRWWW" "WRRWWW" "WWWWWW"), 1, 5, -1, true, 0},
        {0, 0, 6, 4, Px("WWWWWW" "WWRRWW" "WWRRWW" "WWWWWW"), 1, 6},
        {0, 0, 6, 4, Px("WWWWWW" "WWRRWW" "WWRRWW" "WWWWWW"), 1, 7},
        {0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWRRWW" "WWRRWW"), 1, 0}}},
      {"RestoreBackgroundFrameUncropped", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {1, 1, 2, 2, Px("RRRR"), 2, 5},
        {3, 1, 2, 2, Px("WGGW"), 2, 5, W},
        {0, 0, 6, 4, Px("BBBBBB" "BBBGBB" "BBBBBB" "BBBBBB"), 2, 5, B},
        {5, 3, 1, 1, Px("R"), 1, 5}}},
      {"RestorePreviousFramesAreWalkedOver", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WGGWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {1, 1, 2, 2, Px("RRRR"), 3, 5},
        {3, 1, 2, 2, Px("BBBB"), 3, 5},
        {0, 0, 6, 4, Px("WWWWWW" "WGGWWW" "WWWWRW" "WWWWWW"), 1, 5}}},
      {"ClearedFrameInsideAnOpaqueNext", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {1, 1, 2, 2, Px("RRRR"), 2, 5},
        {0, 0, 4, 3, Px("GGGG" "GRRG" "GRBG"), 1, 5},
        {5, 0, 1, 1, Px("B"), 1, 5}}},
      {"OpaqueNextInsideAClearedFrame", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 6, 4, Px("RRRRRR" "RRRRRR" "RRRRRR" "RRRRRR"), 2, 5},
        {1, 1, 2, 2, Px("GGGG"), 1, 5}}},
      {"ClearedFrameBeforeARestorePreviousFrame", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {1, 1, 2, 2, Px("RRRR"), 2, 5},
        {0, 0, 4, 3, Px("GGGG" "GGGG" "GGGG"), 3, 5},
        {5, 3, 1, 1, Px("B"), 1, 5}}},
      {"LoopPointAfterFrameZero", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 6, 4, Px("WWWWWW" "WRRWWW" "WWWWWW" "WWWWWW"), 1, 5, -1, true, 0},
        {0, 0, 6, 4, Px("WWWWWW" "WWRRWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 6, 4, Px("GGGGGG" "GGGGGG" "GGGGGW" "GGGGGG"), 1, 5}}},
      {"TransparentFrameZeroIsWipedWhole", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WRRWWW" "WRRWWW" "WWWWWW"), 1, 5, W, true, 0},
        {5, 3, 1, 1, Px("G"), 1, 5},
        {0, 3, 1, 1, Px("B"), 1, 5}}},
      {"TransparentFrameAfterAClearedFrameStays", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {1, 1, 2, 2, Px("RRRR"), 2, 5},
        {4, 1, 1, 1, Px("R"), 1, 9, R},
        {5, 3, 1, 1, Px("G"), 1, 5}}},
      {"TransparentFrameTimeMovesToAFrameWithoutControl", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WRWWWW" "WWWWWW" "WWWWWW"), 1, 0, -1, false, 3},
        {1, 1, 2, 2, Px("RRRR"), 1, 7, R, true, 5},
        {5, 3, 1, 1, Px("G"), 1, 4}}},
      {"TransparentLoopPointStays", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 2, 2, Px("RRRR"), 1, 9, R, true, 0},
        {5, 3, 1, 1, Px("G"), 1, 5},
        {0, 3, 1, 1, Px("B"), 1, 5}}},
      {"RestorePreviousFrameAfterAnUndefinedDisposalIsNotDrawn", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {4, 0, 2, 2, Px("RRRR"), 4, 5},
        {1, 1, 2, 2, Px("GGGG"), 3, 5},
        {0, 0, 6, 4, Px("BBBBBB" "BBBBBB" "BBBBBB" "BBBBBB"), 1, 5}}},
      {"AnotherFramesTransparentIndexInUse", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 1, 1, Px("R"), 1, 5, G},
        {0, 0, 6, 4, Px("RWWWWW" "WWGWWW" "WWWWWW" "WWWWWB"), 1, 5}}},
      // A sprite cleared after each frame over a cleared screen: the
      // transparent border around it shows the background in every pass.
      {"SpriteClearedOverTheBackground", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 2, 5, W},
        {0, 0, 6, 4, Px("WWWWWW" "WRRWWW" "WRRWWW" "WWWWWW"), 2, 5, W},
        {0, 0, 6, 4, Px("WWWWWW" "WWWGGW" "WWWGGW" "WWWWWW"), 2, 5, W}}},
      // The strip frame 2 would cut away shows frame 1's red, which its
      // clearing removes: cropping would leave it on screen.
      {"ClearedFrameOverAKeptOne", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 2, 2, Px("RRRR"), 1, 5},
        {0, 0, 6, 4, Px("BBBBBB" "BBBBBB" "BBBGGB" "BBBBBB"), 2, 5, B},
        {5, 3, 1, 1, Px("G"), 1, 5}}},
      // What frame 2 would leave of frame 1's red row is painted over by
      // frame 3; the rest of its strip shows the cleared screen.
      {"ClearedFramePaintedOverByTheNext", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 2, 5},
        {0, 0, 6, 1, Px("RRRRRR"), 1, 5},
        {0, 0, 6, 4, Px("BBBBBB" "BBBBBB" "BBBGGB" "BBBBBB"), 2, 5, B},
        {0, 0, 6, 2, Px("GGGGGG" "GGGGGG"), 1, 5}}},
      // Frame 2's holes show frame 0's white in the first pass only: from
      // the second pass on, frame 3's red shows through frame 1's holes
      // beneath them.
      {"HolesOverFramesBeforeTheLoopPoint", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WWWWWW" "WWWWWW" "WWWWWW"), 1, 5},
        {0, 0, 6, 4, Px("GGGGGG" "GBBGGG" "GBBGGG" "GGGGGG"), 1, 5, B, true, 0},
        {0, 0, 6, 4, Px("WWWWWW" "WBBWWW" "WBBWWW" "WWWWWW"), 1, 5, B},
        {0, 0, 6, 4, Px("RRRRRR" "RRRRRR" "RRRRRR" "RRRRRR"), 1, 5}}},
      // A transparent index past the table is no index: its pixels show.
      {"TransparentIndexPastTheTable", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WRRWWW" "WWWWWW" "WWWWWW"), 1, 5, 57},
        {1, 1, 2, 1, Px("WW"), 1, 5, 57}}},
      {"UnusedTransparencyAndFramesWithoutControl", 6, 4,
       {{0, 0, 6, 4, Px("WWWWWW" "WBBWWW" "WWWWWW" "WWWWWW"), 1, 5, G},
        {2, 1, 3, 2, Px("BBRWWW"), 0, 0, -1, false},
        {2, 1, 3, 2, Px("BBRWWG"), 0, 0, -1, false}}},
  };
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class OptimizeKeepsPlayback : public ::testing::TestWithParam<Case> {};

TEST_P(OptimizeKeepsPlayback, SameAfterEveryStepSet) {
  const Case& c = GetParam();
  const Bytes original = MakeAnimation(c.Width, c.Height, c.Frames);
  TAnimgraph reference;
  LoadInto(reference, original);
  const std::vector<Shown> expected = Watch(reference);
  const bool stillBefore = reference.Frames().ItemCount() == 1;

  for (int steps = 0; steps <= kBestOptimizeSteps; ++steps) {
    SCOPED_TRACE("steps 0x" + std::to_string(steps));
    TAnimgraph image;
    LoadInto(image, original);
    image.OptimizeAnimation(static_cast<TOptimizeSteps>(steps), rdNone);
    TMemoryStream saved;
    image.SaveToStream(saved);
    TAnimgraph optimized;
    LoadInto(optimized, saved.Bytes());

    EXPECT_EQ(LoopCountOf(optimized), LoopCountOf(reference));
    const std::vector<Shown> shown = Watch(optimized);
    if (stillBefore || optimized.Frames().ItemCount() == 1) {
      // A still has no time: each picture the animation showed is the one.
      for (const Shown& s : expected) EXPECT_EQ(s.Picture, shown.front().Picture);
      continue;
    }
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(shown[i].Picture, expected[i].Picture) << "picture " << i;
      EXPECT_EQ(shown[i].Units, expected[i].Units) << "picture " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Animations, OptimizeKeepsPlayback, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace animgraph::test
