// animgraph convert of a clip of true-color pictures: one global table where
// it serves, a table each where the frames differ too much, and still pixels
// that keep their index for the optimizer's diff.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/png.h"
#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

using test::RunProgram;
using test::RunResult;
using test::TempDir;

// Makes short clips of computed 24-bit pictures, runs them through the convert command and loads
// the GIF it writes to look at each frame's color table and pixel indexes. WriteClip turns a color
// function into numbered PNGs, and a test picks the function by what it wants to provoke: frames
// with nearly the same colors, frames with hardly any in common, or one changed block. The last
// test feeds the result on to the optimize command, which relies on still pixels having kept their
// indexes.
const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kCorpus = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/";

using TPixelColor = std::function<TColor(int frame, int x, int y)>;

// Frames 0 .. count - 1 of color as PNGs; answers their paths.
std::vector<std::string> WriteClip(const TempDir& dir, int count, int width, int height, const TPixelColor& color) {
  std::vector<std::string> paths;
  for (int f = 0; f < count; ++f) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
      // A 24-bit row holds blue, green, red for each pixel: x = 2 fills bytes 6, 7 and 8 in that
      // order.
      std::uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const TColor c = color(f, x, y);
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
      }
    }
    paths.push_back(dir / ("f" + std::to_string(f) + ".png"));
    SaveBitmapToPNGFile(b, paths.back());
  }
  return paths;
}

RunResult Animgraph(const std::vector<std::string>& args) { return RunProgram(kCli, args); }

// A picture of many colors panning one pixel a frame.
TColor Pan(int frame, int x, int y) {
  // The color hangs on x + frame, so column 5 of frame 0 is column 4 of frame 1 and only the last
  // column is new. A 64 x 48 frame has 3072 different colors and must be reduced, yet one table
  // suits all three.
  const int u = x + frame;
  return RGB(static_cast<std::uint8_t>(u * 4), static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>((u + y) * 2));
}

TEST(CliConvertClip, SimilarPicturesShareTheGlobalTableAndAGifKeepsItsPlace) {
  TempDir dir;
  const std::vector<std::string> clip = WriteClip(dir, 3, 64, 48, Pan);
  const std::string gif = kCorpus + "animated_loop.gif";
  TAnimgraph source;
  source.LoadFromFile(gif);
  const std::string out = dir / "out.gif";

  for (const char* tables : {"auto", "global", "local"}) {
    SCOPED_TRACE(tables);
    // The GIF goes in second, so its frames must come out at 1 to gifFrames, with the pictures at
    // 0, gifFrames + 1 and gifFrames + 2.
    RunResult run = Animgraph({"convert", "--color-table", tables, clip[0], gif, clip[1], clip[2], out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    TAnimgraph image;
    image.LoadFromFile(out);
    const int gifFrames = source.Frames().ItemCount();
    ASSERT_EQ(image.Frames().ItemCount(), 3 + gifFrames);
    // auto has to decide for the shared table here, just as global does; an empty local table
    // means that the frame uses the global one.
    const bool shared = std::string(tables) != "local";
    for (int i : {0, gifFrames + 1, gifFrames + 2}) {
      TGIFSubImage& frame = *image.Frames().FrameAt(i);
      EXPECT_EQ(frame.Width(), 64) << i;
      EXPECT_EQ(frame.LocalColors().Count() == 0, shared) << i;
      if (shared) {
        // The entry after the palette is kept for transparency.
        ASSERT_TRUE(frame.HasTransparency()) << i;
        EXPECT_LE(frame.ControlExt()->TransparentIndex(), 255);
      }
    }
    for (int i = 0; i < gifFrames; ++i) {
      EXPECT_EQ(image.Frames().FrameAt(1 + i)->Width(), source.Frames().FrameAt(i)->Width()) << "in its place";
      EXPECT_GT(image.Frames().FrameAt(1 + i)->LocalColors().Count(), 0) << "a GIF's frame keeps its table";
    }
  }
}

TEST(CliConvertClip, ClearPixelsOfASharedClipTakeTheTransparentEntry) {
  TempDir dir;
  // This convert is ImageMagick's command, not the subcommand under test. Its version text is
  // searched because another program may have the same name.
  if (RunProgram("convert", {"-version"}).out.find("ImageMagick") == std::string::npos)
    GTEST_SKIP() << "ImageMagick is not installed";
  // Our PNG writer keeps no alpha: ImageMagick clears column 0 of frame 1.
  std::vector<std::string> clip = WriteClip(dir, 3, 64, 48, Pan);
  const std::string clear = dir / "clear.png";
  // Takes the alpha of a copy as a gray mask, paints column 0 from row 0 to 47 black, and puts the
  // mask back as the alpha, where black is clear. PNG32 makes the file keep that channel.
  RunResult made = RunProgram("convert", {clip[1], "(", "+clone", "-alpha", "extract", "-fill", "black", "-draw",
                                          "rectangle 0,0 0,47", ")", "-alpha", "off", "-compose", "copy_opacity",
                                          "-composite", "PNG32:" + clear});
  ASSERT_EQ(made.status, 0) << made.err;
  clip[1] = clear;
  const std::string out = dir / "out.gif";
  RunResult run = Animgraph({"convert", "--color-table", "global", clip[0], clip[1], clip[2], out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  TAnimgraph image;
  image.LoadFromFile(out);
  ASSERT_EQ(image.Frames().ItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TGIFSubImage& frame = *image.Frames().FrameAt(i);
    ASSERT_TRUE(frame.HasTransparency());
    const int transparent = frame.ControlExt()->TransparentIndex();
    // All three frames have a transparent entry, but only frame 1 may use it in column 0; column 1
    // checks that opaque pixels stay off it.
    EXPECT_EQ(frame.PixelAt(0, 20) == transparent, i == 1);
    EXPECT_NE(frame.PixelAt(1, 20), transparent);
  }
}

TEST(CliConvertClip, PicturesOfDifferentColorsKeepATableEach) {
  // Each frame fills a plane of the color cube of its own.
  TempDir dir;
  const std::vector<std::string> clip = WriteClip(dir, 3, 64, 64, [](int frame, int x, int y) {
    // Pixel (63, 63) is (252, 252, 0) in frame 0, (0, 252, 252) in frame 1 and (252, 0, 252) in
    // frame 2, so a shared table would have to serve three nearly separate sets of 4096 colors.
    const auto u = static_cast<std::uint8_t>(x * 4), v = static_cast<std::uint8_t>(y * 4);
    return frame == 0 ? RGB(u, v, 0) : frame == 1 ? RGB(0, u, v) : RGB(v, 0, u);
  });
  const std::string out = dir / "out.gif";
  for (const char* method : {"quality", "octree"}) {
    SCOPED_TRACE(method);
    RunResult run = Animgraph({"convert", "--method", method, clip[0], clip[1], clip[2], out});
    ASSERT_EQ(run.status, 0) << run.err;
    TAnimgraph image;
    image.LoadFromFile(out);
    ASSERT_EQ(image.Frames().ItemCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_GT(image.Frames().FrameAt(i)->LocalColors().Count(), 0) << i;
  }
}

TEST(CliConvertClip, StillPixelsKeepTheirIndexAndTheOptimizerCutsThemAway) {
  // A smooth gradient, dithered; the second frame changes a block at the
  // top left, whose error would otherwise reach every still pixel after it.
  TempDir dir;
  const std::vector<std::string> clip = WriteClip(dir, 2, 40, 30, [](int frame, int x, int y) {
    // Columns 2 to 7 and rows 1 to 3 turn white: 6 by 3 pixels, the largest size allowed for the
    // optimized frame below.
    if (frame == 1 && x >= 2 && x < 8 && y >= 1 && y < 4) return RGB(255, 255, 255);
    return RGB(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>(x * 3 + y * 3));
  });
  const std::string out = dir / "out.gif", optimized = dir / "optimized.gif";
  RunResult run = Animgraph({"convert", "--bits", "3", clip[0], clip[1], out});
  ASSERT_EQ(run.status, 0) << run.err;
  TAnimgraph image;
  image.LoadFromFile(out);
  ASSERT_EQ(image.Frames().ItemCount(), 2);
  TGIFSubImage& a = *image.Frames().FrameAt(0);
  TGIFSubImage& b = *image.Frames().FrameAt(1);
  // Counted and checked once, so that a spread error gives one number rather than up to 1182
  // failures.
  int moved = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (!(x >= 2 && x < 8 && y >= 1 && y < 4)) moved += a.PixelAt(x, y) != b.PixelAt(x, y);
  EXPECT_EQ(moved, 0);

  run = Animgraph({"optimize", out, optimized});
  ASSERT_EQ(run.status, 0) << run.err;
  TAnimgraph small;
  small.LoadFromFile(optimized);
  ASSERT_EQ(small.Frames().ItemCount(), 2);
  const TGIFSubImage& cut = *small.Frames().FrameAt(1);
  EXPECT_LE(cut.Width(), 6);
  EXPECT_LE(cut.Height(), 3);
}

}  // namespace
}  // namespace animgraph
