// The unseen step: bytes no player shows go, and where taking them would
// change what plays they stay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/render/render_fixture.h"
#include "tests/support/playback_watch.h"

namespace animgraph::test {
namespace {

constexpr TOptimizeSteps kUnseen = OptimizeStepBit(opDropUnseen);
constexpr TOptimizeSteps kDrop = OptimizeStepBit(opDropRedundant);

Bytes Saved(TAnimgraph& image) {
  TMemoryStream saved;
  image.SaveToStream(saved);
  return saved.Bytes();
}

// Played as the frames command plays, and again without the wipe on
// repeat, where the painter keeps the back buffers only for the disposals
// the frames' first control blocks name.
std::vector<std::vector<TShownPicture>> Played(TAnimgraph& image) {
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(image.Width(), image.Height());
  target.Canvas().Brush.Color = 0x808080;
  target.Canvas().FillRect(TRect{0, 0, image.Width(), image.Height()});
  const auto flags = static_cast<TPaintFlags>(0x0047 | PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever));
  return {WatchOverGray(image), WatchTwoPasses(image, target, flags, true)};
}

std::vector<std::vector<TShownPicture>> PlayedAfterSaving(TAnimgraph& image) {
  TAnimgraph back;
  LoadInto(back, Saved(image));
  return Played(back);
}

int ControlBlocks(const TGIFSubImage& frame) {
  int blocks = 0;
  for (int e = 0; e < frame.Extensions().ItemCount(); ++e)
    blocks += dynamic_cast<const TGIFGraphicControlExtension*>(frame.Extensions().ExtensionAt(e)) != nullptr;
  return blocks;
}

TEST(OptimizeUnseen, LoopBufferHintGoesWithTheStepOnly) {
  GifBytes gif;
  gif.Header(1, 1, 0x80).Raw({0, 0, 0, 255, 255, 255});
  gif.Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1}).Word(3).Raw({5, 2, 0, 4, 0, 0, 0});
  for (int pixel : {0, 1}) gif.Control(4, 5).Descriptor(0, 0, 1, 1).ImageData(2, {static_cast<std::uint8_t>(pixel)}, 1, 1);
  const Bytes bytes = gif.Trailer().Get();
  for (TOptimizeSteps steps : {kDrop, static_cast<TOptimizeSteps>(kDrop | kUnseen)}) {
    SCOPED_TRACE(steps);
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(steps, rdNone);
    TAnimgraph back;
    LoadInto(back, Saved(image));
    const TGIFAppExtNSLoop* loop = optimize::FirstLoop(back);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->FLoopCount, 3);
    EXPECT_EQ(loop->FBufferHint, (steps & kUnseen) ? 0u : 0x400u);
  }
}

TEST(OptimizeUnseen, ControlBlocksMergeWherePlaybackStays) {
  // Frame 1 carries two control blocks: the first with its delay and
  // transparency, the second with the disposal the painter follows. Which
  // back buffers the painter keeps it reads from the frames' first blocks,
  // so the merge is refused where that set would change.
  struct Case {
    const char* Name;
    int FirstDisposal0;  // of frame 0's block
    int First, Last;     // disposals of frame 1's two blocks
    bool Merged;
  };
  const Case cases[] = {
      {"same disposal", 1, 1, 1, true},
      {"restore to background another frame's first block has", 2, 1, 2, true},
      {"the only first block restoring to background", 1, 2, 1, false},
      {"a restore to background no first block has", 1, 1, 2, false},
      {"a restore to previous no first block has", 1, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GifBytes gif;
    gif.Header(2, 1, 0x81).Raw({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    gif.Control(c.FirstDisposal0 << 2, 5).Descriptor(0, 0, 2, 1).ImageData(2, {W, R}, 2, 1);
    gif.Control(c.First << 2 | 1, 7, B).Control(c.Last << 2, 9).Descriptor(0, 0, 2, 1).ImageData(2, {G, B}, 2, 1);
    gif.Control(4, 5).Descriptor(1, 0, 1, 1).ImageData(2, {G}, 1, 1);
    const Bytes bytes = gif.Trailer().Get();
    TAnimgraph reference;
    LoadInto(reference, bytes);
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(kUnseen, rdNone);
    const TGIFSubImage& frame = *image.Frames().FrameAt(1);
    EXPECT_EQ(ControlBlocks(frame), c.Merged ? 1 : 2);
    EXPECT_EQ(frame.ControlExt()->FrameDelay(), 7);
    EXPECT_EQ(frame.ControlExt()->TransparentIndex(), B);
    EXPECT_EQ(optimize::PlayedDisposal(frame), c.Last);
    EXPECT_EQ(PlayedAfterSaving(image), Played(reference));
  }
}

TEST(OptimizeUnseen, StillKeepsOneControlBlockOrNone) {
  // Two blocks on a still: merged, and then the drop step takes the one
  // left, which says nothing a still needs.
  GifBytes gif;
  gif.Header(1, 1, 0x80).Raw({0, 0, 0, 255, 255, 255}).Control(0, 20).Control(0, 30);
  const Bytes bytes = gif.Descriptor(0, 0, 1, 1).ImageData(2, {1}, 1, 1).Trailer().Get();
  for (TOptimizeSteps steps : {kDrop, static_cast<TOptimizeSteps>(kDrop | kUnseen)}) {
    SCOPED_TRACE(steps);
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(steps, rdNone);
    EXPECT_EQ(ControlBlocks(*image.Frames().FrameAt(0)), (steps & kUnseen) ? 0 : 2);
  }
}

TEST(OptimizeUnseen, TableTailGoesWhereNothingNamesIt) {
  // Eight grays; frame 0 shows 0 to 3, frame 1 as a case says. Cut to four
  // entries the table takes 12 bytes instead of 24.
  struct Case {
    const char* Name;
    int Background;
    int Pixel;        // frame 1's last pixel
    int Transparent;  // frame 1's, -1 for none
    int Count;        // entries left
  };
  const Case cases[] = {
      {"nothing names past 3", 0, 3, -1, 4},
      {"a transparent index no pixel uses", 0, 3, 6, 4},
      {"a pixel shows 5", 0, 5, -1, 8},
      {"a transparent pixel at 6", 0, 6, 6, 8},
      {"the background at 4", 4, 3, -1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    GifBytes gif;
    gif.Header(4, 1, 0x82, c.Background).Colors(8);
    gif.Control(4, 5).Descriptor(0, 0, 4, 1).ImageData(3, {0, 1, 2, 3}, 4, 1);
    gif.Control(4 | (c.Transparent >= 0 ? 1 : 0), 5, std::max(c.Transparent, 0)).Descriptor(0, 0, 4, 1);
    gif.ImageData(3, {3, 2, 1, static_cast<std::uint8_t>(c.Pixel)}, 4, 1);
    const Bytes bytes = gif.Trailer().Get();
    TAnimgraph reference;
    LoadInto(reference, bytes);
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(kUnseen, rdNone);
    EXPECT_EQ(image.GlobalColors().Count(), c.Count);
    EXPECT_EQ(image.Frames().FrameAt(1)->HasTransparency(), c.Transparent >= 0 && c.Pixel == c.Transparent);
    EXPECT_EQ(PlayedAfterSaving(image), Played(reference));
  }
}

TEST(OptimizeUnseen, CropWithoutTransparentPixelsCostsNoEntry) {
  // A full two-color table: the diff's transparent index would take a third
  // entry, doubling the table. Frame 1 changes only the top row of frame
  // 0's noise, so its crop to that row holds no transparent pixel and needs
  // no entry.
  const Bytes bytes = [] {
    Bytes noise(64);
    unsigned seed = 5;
    for (std::uint8_t& p : noise) {
      seed = seed * 1103515245u + 12345u;
      p = static_cast<std::uint8_t>((seed >> 16) & 1);
    }
    Bytes next = noise;
    for (int x = 0; x < 8; ++x) next[x] ^= 1;
    GifBytes gif;
    gif.Header(8, 8, 0x80).Raw({0, 0, 0, 255, 255, 255});
    gif.Control(4, 50).Descriptor(0, 0, 8, 8).ImageData(2, noise, 8, 8);
    gif.Control(4, 50).Descriptor(0, 0, 8, 8).ImageData(2, next, 8, 8);
    return gif.Trailer().Get();
  }();
  std::size_t sizes[2];
  for (bool unseen : {false, true}) {
    SCOPED_TRACE(unseen);
    TAnimgraph image;
    LoadInto(image, bytes);
    image.OptimizeAnimation(unseen ? kBestOptimizeSteps : kBestOptimizeSteps & ~kUnseen, rdNone);
    sizes[unseen] = Saved(image).size();
    if (!unseen) continue;
    const TGIFSubImage& frame = *image.Frames().FrameAt(1);
    EXPECT_EQ(frame.Height(), 1);
    EXPECT_FALSE(frame.HasTransparency());
    EXPECT_EQ(image.GlobalColors().Count(), 2);
  }
  EXPECT_LT(sizes[1], sizes[0]);
}

}  // namespace
}  // namespace animgraph::test
