// Frames as bitmaps: masks, progress, placement, tiling, transparency.

#include <gtest/gtest.h>

#include "color/palettes.h"
#include "gif/graphic_control_extension.h"
#include "platform/base/exception.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph::test {
namespace {

// The tests load small animations built in memory, put frames through RenderFrame, DrawFrame and
// the mask calls, and look at the pixels or at what stays cached. RenderFrame builds a frame's
// bitmap and reports through the image's OnProgress, where a handler can stop the build by
// throwing. The bitmap is kept until the frame's width or color table changes; the mask is tracked
// separately and can be built anew after DropMask. Handlers are installed after LoadInto, so that
// they see only the work under test.
struct Progress {
  TProgressStage Stage;
  int Percent;
};

// The image owns the frame, so the reference is good only while the image lives and keeps it.
TGIFSubImage& OnlyFrame(TAnimgraph& image) { return *image.Frames().FrameAt(0); }

TEST(FrameRender, MaskBitsFollowTheRowLayout) {
  struct Case {
    int Width;
    int TransparentX;
    int Byte;
    std::uint8_t Bit;
  };
  // The leftmost pixel is the highest bit of its byte. For x = 9 the byte is 9 / 8 = 1 and the bit
  // is 0x80 >> 1 = 0x40; x = 7 is the last bit of byte 0, and x = 16 opens byte 2.
  for (const Case& c : {Case{1, 0, 0, 0x80}, Case{17, 16, 2, 0x80}, Case{17, 9, 1, 0x40}, Case{10, 7, 0, 0x01}}) {
    std::vector<int> pixels(static_cast<std::size_t>(c.Width) * 2, R);
    pixels[static_cast<std::size_t>(c.Width + c.TransparentX)] = W;  // row 1
    TAnimgraph image;
    LoadInto(image, MakeAnimation(c.Width, 2, {{0, 0, c.Width, 2, pixels, 1, 0, W}}));
    TGIFSubImage& frame = OnlyFrame(image);
    ASSERT_NE(frame.RenderFrame(), nullptr);
    ASSERT_TRUE(frame.MaskAvailable());
    TPixelMap* mask = frame.MaskBitmap();
    EXPECT_EQ(mask->BitsPerPixel(), 1);
    // The byte count is rounded up, 17 pixels taking 3 bytes, so the unused bits at the end of a
    // row are checked to be zero as well.
    for (int b = 0; b < (c.Width + 7) / 8; ++b) {
      EXPECT_EQ(mask->Row(0)[b], 0) << "width " << c.Width;
      EXPECT_EQ(mask->Row(1)[b], b == c.Byte ? c.Bit : 0) << "width " << c.Width << " byte " << b;
    }
  }
}

TEST(FrameRender, TransparentFrameWithoutTransparentPixelsIsDrawnOpaque) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, G}, 1, 0, B}}));
  TGIFSubImage& frame = OnlyFrame(image);
  // No pixel uses B, the transparent index, so there is no mask, and the draw below is opaque
  // although transparency is asked for.
  EXPECT_FALSE(frame.MaskAvailable());
  auto target = FilledBitmap(2, 1, kBlue);
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 2, 1}, true, false);
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, kGreen}));
}

TEST(FrameRender, TransparentPixelsKeepTheCanvasAlsoStretched) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 1, {{0, 0, 2, 1, {R, W}, 1, 0, W}}));
  TGIFSubImage& frame = OnlyFrame(image);
  auto target = FilledBitmap(4, 2, kBlue);
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 4, 2}, true, false);
  // Each source pixel becomes a 2 x 2 block: red on the left, and on the right the blue that was
  // already on the canvas.
  EXPECT_EQ(Colors(*target), (std::vector<TColor>{kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}));
  // Asked to ignore transparency, the index's own color shows.
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 4, 2}, false, false);
  EXPECT_EQ(target->Canvas().Pixel(3, 1), kWhite);
}

TEST(FrameRender, EmptyFrameRendersNothingAndReportsNothing) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 2, {{0, 0, 2, 2, {R, R, R, R}}}));
  TGIFSubImage frame(&image);  // no pixels
  int notifications = 0;
  image.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const std::string&) {
    ++notifications;
  };
  EXPECT_EQ(frame.RenderFrame(), nullptr);
  auto target = FilledBitmap(2, 2, kBlue);
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 2, 2}, true, false);
  // The handler counts every stage, so zero means that not even a start or an end was reported.
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(Colors(*target), std::vector<TColor>(4, kBlue));
}

TEST(FrameRender, ProgressEvery32Rows) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 100, {{0, 0, 1, 100, std::vector<int>(100, R)}}));
  std::vector<Progress> seen;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    EXPECT_EQ(caption, "Rendering...");
    seen.push_back({stage, percent});
  };
  OnlyFrame(image).RenderFrame();
  std::vector<std::pair<int, int>> got;
  for (const Progress& p : seen) got.emplace_back(p.Stage, p.Percent);
  // With 100 rows the percentage equals the row number, so the running reports fall on rows 0, 32,
  // 64 and 96, between a single start and a single end.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 32}, {1, 64}, {1, 96}, {2, 100}}));
}

TEST(FrameRender, AbortedBuildCachesNothingAndLeavesTheMaskSettled) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 2, {{0, 0, 1, 2, {W, R}, 1, 0, W}}));
  TGIFSubImage& frame = OnlyFrame(image);
  std::vector<int> ends;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string&) {
    // EAbort is the quiet way to cancel: RenderFrame does not let it out but returns null.
    if (stage == psRunning) throw EAbort("cancelled");
    if (stage == psEnding) ends.push_back(percent);
  };
  EXPECT_EQ(frame.RenderFrame(), nullptr);
  EXPECT_FALSE(frame.HasCachedBitmap());
  // The end is reported for a cancelled build too, with the percentage reached instead of 100, so
  // a handler that opened something at the start can close it.
  EXPECT_EQ(ends, std::vector<int>{0});
  image.OnProgress = nullptr;
  // The stale mark went with the aborted build: no mask until it is dropped.
  ASSERT_NE(frame.RenderFrame(), nullptr);
  EXPECT_EQ(frame.MaskBitmap(), nullptr);
  // After this the mask counts as not yet built, and MaskAvailable builds it.
  frame.DropMask();
  EXPECT_TRUE(frame.MaskAvailable());
}

TEST(FrameRender, OtherErrorsOfTheBuildPropagate) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {R}}}));
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&, const std::string&) {
    if (stage == psRunning) throw EInvalidGraphic("broken");
  };
  // Unlike EAbort, this exception reaches the caller, and again no partly built bitmap is kept.
  EXPECT_THROW(OnlyFrame(image).RenderFrame(), EInvalidGraphic);
  EXPECT_FALSE(OnlyFrame(image).HasCachedBitmap());
}

TEST(FrameRender, PlaceInRectScalesTheFrameRectangle) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(10, 20, {{2, 4, 3, 5, std::vector<int>(15, R)}}));
  TGIFSubImage& frame = OnlyFrame(image);
  EXPECT_EQ(frame.PlaceInRect(TRect{0, 0, 10, 20}), (TRect{2, 4, 5, 9}));
  EXPECT_EQ(frame.PlaceInRect(TRect{0, 0, 20, 40}), (TRect{4, 8, 10, 18}));
  // The scale is 1.5 both ways: left 2 becomes 3, top 4 becomes 6, right 5 becomes 7.5 and then 8,
  // bottom 9 becomes 13.5 and then 14, and the corner 100, 50 is added.
  EXPECT_EQ(frame.PlaceInRect(TRect{100, 50, 115, 80}), (TRect{103, 56, 108, 64}));  // 7.5 and 13.5 round up
}

TEST(FrameRender, TilesRepeatAtNaturalSizePastTheRectangle) {
  TAnimgraph image;
  std::vector<int> pixels(100, R);
  LoadInto(image, MakeAnimation(10, 10, {{0, 0, 10, 10, pixels}}));
  auto target = FilledBitmap(40, 40, kBlue);
  // Tiles start at 0, 10 and 20 in each direction, the starts that lie inside 25. The last ones
  // are not cut off, so pixels up to 29 are painted outside the rectangle.
  OnlyFrame(image).DrawFrame(target->Canvas(), TRect{0, 0, 25, 25}, false, true);
  TCanvas& c = target->Canvas();
  EXPECT_EQ(c.Pixel(0, 0), kRed);
  EXPECT_EQ(c.Pixel(29, 29), kRed);   // the third tile reaches 5 pixels past
  EXPECT_EQ(c.Pixel(30, 30), kBlue);  // no fourth tile
  EXPECT_EQ(c.Pixel(35, 5), kBlue);
}

TEST(FrameRender, FramePaletteComesFromTheLocalTableTheImageOrTheCube) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {G}}}));
  TGIFSubImage& frame = OnlyFrame(image);
  image.SetPaintFlags(0);  // no dithering
  const TPalette* palette = frame.FramePalette();
  ASSERT_NE(palette, nullptr);
  // The pointers are compared, not the colors: a frame without a local table shares the image's
  // palette object.
  EXPECT_EQ(palette, image.GetPalette());  // no local table: the image's
  EXPECT_EQ(palette->EntryCount(), 4);
  EXPECT_EQ(palette->Entries()[2], (TPaletteEntry{0, 255, 0, PC_NOCOLLAPSE}));

  frame.LocalColors().AppendColor(kBlue);
  frame.LocalColors().AppendColor(kRed);
  palette = frame.FramePalette();
  EXPECT_NE(palette, image.GetPalette());
  EXPECT_EQ(palette->EntryCount(), 2);

  image.SetPaintFlags(PaintFlagBit(pfDither));  // dithering on every display
  // Dithering takes precedence over the local table, whose two colors are still there.
  EXPECT_EQ(frame.FramePalette()->EntryCount(), 216);
}

TEST(FrameRender, ChangingTheLocalTableDropsTheBitmapAndNotifies) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {R}}}));
  TGIFSubImage& frame = OnlyFrame(image);
  frame.LocalColors().AppendColor(kGreen);
  frame.LocalColors().AppendColor(kBlue);
  ASSERT_NE(frame.RenderFrame(), nullptr);
  int changes = 0;
  // Installed after the two appends, so that only the edit below is counted.
  image.OnChange = [&](TObject*) { ++changes; };
  frame.LocalColors().Entry(1) = TGIFColor{0, 0, 0};
  // The entry was overwritten in place, and this call announces it. The frame's one pixel has
  // index R, which is entry 1, so it turns from blue to black.
  frame.LocalColors().ColorsChanged();
  EXPECT_FALSE(frame.HasCachedBitmap());
  EXPECT_EQ(changes, 1);
  auto target = FilledBitmap(1, 1, kWhite);
  frame.DrawFrame(target->Canvas(), TRect{0, 0, 1, 1}, false, false);
  EXPECT_EQ(target->Canvas().Pixel(0, 0), clBlack);  // the edited color reaches the screen
}

TEST(FrameRender, RenderWhileLoadingBuildsBitmapsAsFramesArrive) {
  RenderWhileLoading = true;
  TAnimgraph image;
  LoadInto(image, MakeAnimation(1, 1, {{0, 0, 1, 1, {R}}, {0, 0, 1, 1, {G}}}));
  // The flag is global and is put back before the checks, or later tests would render while
  // loading too.
  RenderWhileLoading = false;
  // Nothing in this test calls RenderFrame, so a cached bitmap can only come from loading.
  EXPECT_TRUE(image.Frames().FrameAt(0)->HasCachedBitmap());
  EXPECT_TRUE(image.Frames().FrameAt(1)->HasCachedBitmap());
}

TEST(FrameRender, ResizingAFrameDropsItsCaches) {
  TAnimgraph image;
  LoadInto(image, MakeAnimation(2, 2, {{0, 0, 2, 2, {W, R, R, R}, 1, 0, W}}));
  TGIFSubImage& frame = OnlyFrame(image);
  // Makes sure a mask exists first, so that finding none after SetWidth means it was dropped, not
  // that it was never built.
  ASSERT_TRUE(frame.MaskAvailable());
  frame.SetWidth(1);
  EXPECT_FALSE(frame.HasCachedBitmap());
  EXPECT_EQ(frame.MaskBitmap(), nullptr);
}

}  // namespace
}  // namespace animgraph::test
