// Saving frames whose color indices reach past the table they are drawn
// with: the table grows to hold them, and the file reloads the same.

#include <gtest/gtest.h>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/render/render_fixture.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

std::vector<int> PixelsOf(const TGIFSubImage& frame) {
  return std::vector<int>(frame.Pixels(), frame.Pixels() + frame.PixelCount());
}

std::vector<TColor> ColorsOf(TGIFColorMap& table) {
  std::vector<TColor> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(table.ColorAt(i));
  return colors;
}

TEST(TableGrowth, TablesGrowToHoldTheIndicesOfTheirFrames) {
  struct Case {
    const char* name;
    GifBytes gif;
    bool global;   // the table drawn with: global or the frame's own
    int size;      // entries written
    bool warned;
  };
  const Bytes pixels = {0, 4, 4, 3};
  Case cases[] = {
      // gifsicle's test file: transparent index 4 with 4 colors, and pixels of it
      {"global table of 4, index 4", GifBytes().Header(4, 1, 0x81).Colors(4).Control(1, 0, 4), true, 8, true},
      {"own table of 2, index 4", GifBytes().Header(4, 1), false, 8, true},
      {"no table anywhere", GifBytes().Header(4, 1), true, 0, false},
      {"index 4 in a table of 8", GifBytes().Header(4, 1, 0x82).Colors(8), true, 8, false},
  };
  cases[1].gif.Descriptor(0, 0, 4, 1, 0x80).Colors(2).ImageData(3, pixels, 4, 1).Trailer();
  for (int c : {0, 2, 3}) cases[c].gif.Descriptor(0, 0, 4, 1).ImageData(3, pixels, 4, 1).Trailer();

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedImage w;
    ASSERT_EQ(w.Load(c.gif.Get()), "");
    TGIFSubImage& frame = *w.Image.Frames().FrameAt(0);
    TGIFColorMap& table = c.global ? static_cast<TGIFColorMap&>(w.Image.GlobalColors()) : frame.LocalColors();
    const std::vector<TColor> before = ColorsOf(table);

    Bytes saved = w.Save();
    ASSERT_EQ(w.Warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(w.Warnings[0].Message, "Color table enlarged to hold the color indices of its frames");
      EXPECT_EQ(w.Warnings[0].Sender, &table);
    }
    std::vector<TColor> grown = before;
    grown.resize(static_cast<std::size_t>(c.size), 0);  // new entries are black
    EXPECT_EQ(ColorsOf(table), grown);

    WatchedImage again;
    ASSERT_EQ(again.Load(saved), "");
    TGIFSubImage& reloaded = *again.Image.Frames().FrameAt(0);
    EXPECT_EQ(PixelsOf(reloaded), PixelsOf(frame));
    EXPECT_EQ(reloaded.EffectiveColors().Count(), c.size);
    EXPECT_EQ(again.Save(), saved);
    EXPECT_TRUE(again.Warnings.empty());
  }
}

// The transparent index is kept as it is, and counts when the table grows;
// alone it grows nothing, for it is no pixel the encoder must write.
TEST(TableGrowth, TransparentIndexIsKeptAndHeldOnceATableGrows) {
  struct Case {
    const char* name;
    Bytes pixels;
    int size;
  };
  for (const Case& c : {Case{"pixel 2 of 2 colors", {2, 1}, 16}, Case{"pixels inside", {1, 0}, 2}}) {
    SCOPED_TRACE(c.name);
    GifBytes gif;
    gif.Header(2, 1, 0x80).Colors(2).Control(1, 0, 9).Descriptor(0, 0, 2, 1).ImageData(2, c.pixels, 2, 1).Trailer();
    WatchedImage w;
    ASSERT_EQ(w.Load(gif.Get()), "");
    WatchedImage again;
    ASSERT_EQ(again.Load(w.Save()), "");
    EXPECT_EQ(again.Image.GlobalColors().Count(), c.size);
    const TGIFSubImage& frame = *again.Image.Frames().FrameAt(0);
    ASSERT_TRUE(frame.HasTransparency());
    EXPECT_EQ(frame.ControlExt()->TransparentIndex(), 9);
    EXPECT_EQ(PixelsOf(frame), std::vector<int>(c.pixels.begin(), c.pixels.end()));
  }
}

// Painter threads read the tables while they render: they end before a
// table grows, and play on through a save that changes nothing.
TEST(TableGrowth, PaintersStopOnlyWhenATableMustGrow) {
  for (int largest : {3, 5}) {
    SCOPED_TRACE(largest);
    GifBytes gif;
    gif.Header(2, 1);
    for (int f = 0; f < 2; ++f) {
      // Own tables: growing one drops no image palette, which would stop them too.
      gif.Descriptor(0, 0, 2, 1, 0x81).Colors(4).ImageData(3, {static_cast<std::uint8_t>(largest), 1}, 2, 1);
    }
    TAnimgraph image;
    LoadInto(image, gif.Trailer().Get());
    auto target = FilledBitmap(2, 1, kWhite);
    image.PlaybackSpeed = 0;  // shows frame 0, then waits until stopped
    image.Draw(target->Canvas(), TRect{0, 0, 2, 1});
    ASSERT_EQ(image.PainterCount(), 1);
    TMemoryStream saved;
    image.SaveToStream(saved);
    EXPECT_EQ(image.PainterCount(), largest < 4 ? 1 : 0);
    image.StopAllPainters();
  }
}

}  // namespace
}  // namespace animgraph::test
