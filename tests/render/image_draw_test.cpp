// The image as a graphic: still pictures, animations, palettes, flags.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "errors/error.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

// Draws tiny generated GIFs onto memory bitmaps, then checks pixels, painter counts and
// notifications. The paint flags choose the path: with 0, Draw shows one frame and leaves no
// painter, while threaded plus play starts a painter that fills the image's own bitmap, which
// later draws copy. Adding the direct flag makes the painter write to the caller's canvas instead.
// Painter threads pass their events to the GUI thread, so a test that needs later frames has to
// serve those calls through PlayToEnd or CheckSynchronize.
constexpr TPaintFlags kThreaded = PaintFlagBit(pfThreaded);
constexpr TPaintFlags kPlay = PaintFlagBit(pfPlay);
constexpr TPaintFlags kDirect = PaintFlagBit(pfPaintDirect);

// Five 1x1 frames, each kept after display. The first and last are both red, so a red pixel alone
// does not tell frame 0 from frame 4.
Bytes FiveFrames() {
  std::vector<FrameSpec> frames;
  for (int color : {R, G, B, W, R}) frames.push_back({0, 0, 1, 1, {color}, 1, 3});
  return MakeAnimation(1, 1, frames);
}

TEST(ImageDraw, OneFrameImageDrawsItselfWithoutAPainter) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}}}));
  auto target = FilledBitmap(2, 1, kWhite);
  target->Canvas().StretchDraw(TRect{0, 0, 2, 1}, image);
  EXPECT_EQ(image.PainterCount(), 0);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, kGreen}));
}

TEST(ImageDraw, StillPictureShowsTheForcedFrame) {
  const std::vector<TColor> colors{kRed, kGreen, kBlue, kWhite, kRed};
  struct Case {
    int Forced;
    TColor Shown;
  };
  // Valid indices are 0 to 4. Forced 2 and 1 select blue and green, while 7 and -1 lie outside the
  // range and must still give red, the color of both end frames, rather than fail or leave the
  // target black.
  for (const Case& c : {Case{2, kBlue}, Case{7, kRed}, Case{-1, kRed}, Case{4, kRed}, Case{1, kGreen}}) {
    TAnimgraph image;
    LoadInto(image, FiveFrames());
    image.SetPaintFlags(0);
    image.ForcedFrame = c.Forced;
    auto target = FilledBitmap(1, 1, clBlack);
    image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
    EXPECT_EQ(target->Canvas().Pixel(0, 0), c.Shown) << "forced " << c.Forced;
    EXPECT_EQ(image.PainterCount(), 0);
  }
}

TEST(ImageDraw, FirstDrawOfAnAnimationShowsItsFirstFrame) {
  TAnimgraph image;
  LoadInto(image, FiveFrames());
  image.SetPaintFlags(kThreaded | kPlay);
  image.ForcedFrame = 2;  // no effect on an animation
  auto target = FilledBitmap(1, 1, clBlack);
  // No painter calls are served between this draw and the pixel check, so Draw itself must not
  // return before frame 0 is visible.
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  EXPECT_EQ(target->Canvas().Pixel(0, 0), kRed);
  EXPECT_EQ(image.PainterCount(), 1);
  TGIFPainter* painter = image.ActivePainter();
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});  // a repaint copies the image bitmap
  EXPECT_EQ(image.PainterCount(), 1);
  EXPECT_EQ(image.ActivePainter(), painter);
  image.StopAllPainters();
  EXPECT_EQ(image.PainterCount(), 0);
}

TEST(ImageDraw, DirectPaintingStartsOnePainterPerPlace) {
  TAnimgraph image;
  LoadInto(image, FiveFrames());
  image.SetPaintFlags(kThreaded | kPlay | kDirect);
  auto target = FilledBitmap(4, 4, clBlack);
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  TGIFPainter* first = image.ActivePainter();
  ASSERT_NE(first, nullptr);
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  EXPECT_EQ(image.ActivePainter(), first);
  EXPECT_EQ(image.PainterCount(), 1);
  image.Draw(target->Canvas(), TRect{1, 1, 3, 3});  // the first painter ends before the second starts
  EXPECT_EQ(image.PainterCount(), 1);
  EXPECT_EQ(image.ActivePainter()->TargetRect(), (TRect{1, 1, 3, 3}));
  // The target was declared after the image and is destroyed before it. A painter writing straight
  // to its canvas must therefore end here.
  image.StopAllPainters();
}

TEST(ImageDraw, PaletteOfAnImageWithoutColorTablesCannotBeBuilt) {
  GifBytes gif;
  // Neither the header nor the descriptor brings a color table, so the pixel index 0 has no color
  // to refer to and GetPalette has nothing to build from.
  gif.Header(1, 1).Descriptor(0, 0, 1, 1).ImageData(2, {0}, 1, 1).Trailer();
  TAnimgraph image;
  LoadInto(image, gif.Get());
  image.SetPaintFlags(0);
  try {
    image.GetPalette();
    FAIL() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "No global or local color table defined");
  }
}

TEST(ImageDraw, FlushMovesTheOnlyFramesTableToTheGlobalOne) {
  GifBytes gif;
  // In the GIF descriptor, 0x80 announces a local color table, and its size bits of 0 mean two
  // entries. The six raw bytes are thus (1,2,3) and (4,5,6), and entry 1 must survive the move as
  // (4,5,6).
  gif.Header(1, 1).Descriptor(0, 0, 1, 1, 0x80).Raw({1, 2, 3, 4, 5, 6}).ImageData(1, {1}, 1, 1).Trailer();
  TAnimgraph image;
  LoadInto(image, gif.Get());
  image.FlushRenderCaches();
  EXPECT_EQ(image.GlobalColors().Count(), 2);
  EXPECT_EQ(image.Frames().FrameAt(0)->LocalColors().Count(), 0);
  EXPECT_EQ(image.GlobalColors().Entry(1), (TGIFColor{4, 5, 6}));
}

TEST(ImageDraw, DitheringFollowsTheFlagsAndTheDisplay) {
  struct Case {
    TPaintFlags Flags;
    bool OnTrueColor, OnPalette;
  };
  TAnimgraph image;
  // 0x0200 alone dithers on both displays, and 0x0400 alone on neither. Together, as 0x0600, they
  // dither only while AutoDitherActive is true.
  for (const Case& c : {Case{0x0200, true, true}, Case{0x0600, false, true}, Case{0x0400, false, false}}) {
    image.SetPaintFlags(c.Flags);
    AutoDitherActive = false;
    EXPECT_EQ(image.ShouldDither(), c.OnTrueColor) << c.Flags;
    AutoDitherActive = true;
    EXPECT_EQ(image.ShouldDither(), c.OnPalette) << c.Flags;
  }
  // AutoDitherActive is shared outside this image, so a value left true would carry over into
  // later tests.
  AutoDitherActive = false;
}

TEST(ImageDraw, NewPaintFlagsEmptyTheCachesAndNotifyOnce) {
  TAnimgraph image;
  LoadInto(image, FiveFrames());
  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  image.SetPaintFlags(image.PaintFlags());
  EXPECT_EQ(changes, 0);
  // Fills the cache so that the flag change has something to drop. The count of one at the end
  // also covers this call, so rendering a frame must not raise OnChange itself.
  image.Frames().FrameAt(0)->RenderFrame();
  image.SetPaintFlags(0);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(image.Frames().FrameAt(0)->HasCachedBitmap());
}

TEST(ImageDraw, CopyingTheStillPictureOutDoesNotFreezeTheAnimation) {
  TAnimgraph image;
  LoadInto(image, FiveFrames());
  image.SetPaintFlags(kThreaded | kPlay);
  image.PlaybackSpeed = -1;
  TBitmap copy;
  // The copy is taken before any play. If its still picture stayed behind as the image's finished
  // bitmap, the Draw below could just copy that and never paint frames 0 to 4.
  copy.Assign(&image);
  EXPECT_EQ(copy.Canvas().Pixel(0, 0), kRed);
  std::vector<int> painted;
  image.OnFramePainted = [&](TObject* sender) { painted.push_back(static_cast<TGIFPainter*>(sender)->FrameIndex()); };
  auto target = FilledBitmap(1, 1, clBlack);
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  PlayToEnd(image);
  EXPECT_EQ(painted, (std::vector<int>{0, 1, 2, 3, 4}));
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});  // the surface holds the last frame
  EXPECT_EQ(target->Canvas().Pixel(0, 0), kRed);
  EXPECT_EQ(image.Frames().ItemCount(), 5);
}

TEST(ImageDraw, ChangeNotificationsOfAPainterArriveOnTheGuiThread) {
  TAnimgraph image;
  LoadInto(image, FiveFrames());
  image.SetPaintFlags(kThreaded | kPlay);
  image.PlaybackSpeed = 400;
  // Atomic because it is raised exactly when a handler runs on some other thread.
  std::atomic<int> offThread{0};
  int changes = 0;
  image.OnChange = [&](TObject*) {
    ++changes;
    if (!IsGuiThread()) ++offThread;
  };
  image.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const std::string&) {
    if (!IsGuiThread()) ++offThread;
  };
  auto target = FilledBitmap(1, 1, clBlack);
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  PlayToEnd(image);
  // Without at least one notification, the zero in offThread would prove nothing.
  EXPECT_GT(changes, 0);
  EXPECT_EQ(offThread.load(), 0);
}

TEST(ImageDraw, WaitForAFirstFrameEndsWhenNothingCanBePainted) {
  // Frame 0 has no image: nothing is ever shown, and endless repetition
  // must not keep a painter spinning.
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {G}, 1, 3}, {0, 0, 1, 1, {R}, 1, 3}}));
  // An empty frame ends a pass, so frame 1 is never reached although it has pixels. With both
  // repeat flags set, each new pass would end at once, with no wait to slow the loop.
  image.Frames().FrameAt(0)->ReleasePixels();
  image.SetPaintFlags(kThreaded | kPlay | PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever));
  auto target = FilledBitmap(1, 1, clBlack);
  const std::uint32_t start = TimeGetTime();
  image.Draw(target->Canvas(), TRect{0, 0, 1, 1});
  PlayToEnd(image);
  // The unsigned difference stays correct even if the millisecond counter wraps between the two
  // readings.
  EXPECT_LT(TimeGetTime() - start, 1500u);
}

TEST(ImageDraw, PalettesAndFlagsChangeSafelyWhilePaintersRender) {
  // Painter threads render frames ahead of their delays while the GUI thread
  // asks for the palette and changes flags; sanitizer builds watch this.
  TAnimgraph image;
  std::vector<FrameSpec> frames;
  for (int i = 0; i < 40; ++i) frames.push_back({0, 0, 8, 8, std::vector<int>(64, i % 4), 1, 3});
  LoadInto(image, MakeAnimation(8, 8, frames));
  auto target = FilledBitmap(8, 8, clBlack);
  for (int round = 0; round < 20; ++round) {
    // The two values differ only in bit 0x0200, so from the second round on each call is a real
    // change and empties the frame caches, possibly while the previous round's painter is still
    // rendering.
    image.SetPaintFlags(round % 2 == 0 ? 0x068F : 0x048F);
    image.PlaybackSpeed = 1000;
    image.Draw(target->Canvas(), TRect{0, 0, 8, 8});
    for (int i = 0; i < 5; ++i) {
      CheckSynchronize(2);
      EXPECT_NE(image.GetPalette(), nullptr);
    }
    // Drops the palette with the painter still active. GetPalette must return one again in the
    // next round.
    image.SetPalette(nullptr);
  }
  image.StopAllPainters();
  EXPECT_EQ(image.PainterCount(), 0);
}

}  // namespace
}  // namespace animgraph::test
