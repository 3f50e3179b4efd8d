// animgraph convert run as a user would: pictures made in the test, the GIF
// it writes read back by the library.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/png.h"
#include "tests/support/cli_run.h"
#include "tests/support/ico_bytes.h"
#include "tests/support/png_bytes.h"

namespace animgraph {
namespace {

using test::RunProgram;
using test::RunResult;
using test::TempDir;

// Builds small pictures in a scratch folder, converts them with the command-line program and loads
// the GIF back to compare it with what went in, or checks the exit status and stderr when the run
// must fail. MakePicture limits a picture to a given number of colors, WritePng saves it, and
// Convert puts the subcommand in front of the arguments. ColorAt looks a pixel up through the
// table its frame uses, so results are compared as colors and the order of the table is free.
const std::string kCli = ANIMGRAPH_CLI_PATH;
const std::string kCorpus = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/";

RunResult Convert(const std::vector<std::string>& args) {
  std::vector<std::string> all{"convert"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(kCli, all);
}

// width x height, color number (x * 13 + y * 7) % colors, each number its
// own color.
void MakePicture(TBitmap& b, int width, int height, int colors) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = (x * 13 + y * 7) % colors;
      // Red and blue depend only on i modulo 256, so green has to tell the higher numbers apart:
      // 43 gives (43, 7, 55) and 299 gives (43, 107, 55). Without it a picture of 300 colors would
      // have no more than 256.
      b.Canvas().SetPixel(x, y, RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(7 + 100 * (i >> 8)),
                                    static_cast<std::uint8_t>(i * 37)));
    }
}

std::string WritePng(const TempDir& dir, const std::string& name, int width, int height, int colors) {
  TBitmap b;
  MakePicture(b, width, height, colors);
  const std::string path = dir / name;
  SaveBitmapToPNGFile(b, path);
  return path;
}

TColor ColorAt(TGIFSubImage& frame, int x, int y) { return frame.EffectiveColors().ColorAt(frame.PixelAt(x, y)); }

void Load(TAnimgraph& image, const std::string& path) { image.LoadFromFile(path); }

TEST(CliConvert, MethodNoneKeepsEveryColorOfASmallPicture) {
  TempDir dir;
  TBitmap source;
  MakePicture(source, 23, 11, 200);
  SaveBitmapToPNGFile(source, dir / "in.png");
  const std::string out = dir / "out.gif";
  RunResult run = Convert({"--method", "none", dir / "in.png", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  TAnimgraph image;
  Load(image, out);
  ASSERT_EQ(image.Frames().ItemCount(), 1);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  EXPECT_EQ(frame.ControlExt(), nullptr) << "one picture is no animation";
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(ColorAt(frame, x, y), source.Canvas().Pixel(x, y)) << x << "," << y;

  // More than 256 colors cannot be kept.
  WritePng(dir, "many.png", 30, 30, 300);
  // stderr is compared as a whole: the message must name the picture, not the output, and nothing
  // else may be printed.
  run = Convert({"--method", "none", dir / "many.png", out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + (dir / "many.png").string() + ": Color table overflow\n");
}

TEST(CliConvert, AnimationGetsOneControlBlockPerFrameAndOneLoop) {
  // A GIF of four frames (global table, its own control blocks and a loop
  // count of 2), then a PNG, a BMP and an icon.
  TempDir dir;
  const std::string png = WritePng(dir, "a.png", 20, 10, 40);
  TBitmap bmp;
  MakePicture(bmp, 8, 8, 5);
  bmp.SaveToFile(dir / "b.bmp");
  test::IcoImage icon;
  icon.Width = 4, icon.Height = 4, icon.Colors = std::vector<TColor>(16, RGB(200, 10, 10));
  icon.Clear = std::vector<bool>(16, false);
  icon.Clear[0] = true;
  {
    std::vector<std::uint8_t> bytes = test::MakeIco({icon});
    std::ofstream(dir / "c.ico", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  const std::string gif = kCorpus + "animated-red-blue.gif";
  const std::string out = dir / "out.gif";
  // The GIF brings a loop count of 2, so finding 3 shows that the option wins and that the old
  // block is gone. Frames come out in input order: 0 to 3 from the GIF, 4 the PNG, 5 the BMP, 6
  // the icon.
  RunResult run = Convert({"--delay", "7", "--loop", "3", gif, png, dir / "b.bmp", dir / "c.ico", out});
  ASSERT_EQ(run.status, 0) << run.err;

  TAnimgraph source, image;
  Load(source, gif);
  Load(image, out);
  ASSERT_EQ(image.Frames().ItemCount(), 7);
  // The PNG, the largest of the single pictures, is 20 x 10, so this size has to come from the
  // GIF.
  EXPECT_EQ(image.GetWidth(), 64);
  EXPECT_EQ(image.GetHeight(), 48);
  for (int i = 0; i < 7; ++i) {
    TGIFSubImage& frame = *image.Frames().FrameAt(i);
    // The extensions are walked and counted, because ControlExt gives a single block and would
    // hide a second one left over from the GIF.
    int controls = 0, loops = 0;
    for (int e = 0; e < frame.Extensions().ItemCount(); ++e) {
      controls += dynamic_cast<TGIFGraphicControlExtension*>(frame.Extensions().ExtensionAt(e)) != nullptr;
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(frame.Extensions().ExtensionAt(e))) {
        ++loops;
        EXPECT_EQ(loop->FLoopCount, 3);
      }
    }
    EXPECT_EQ(controls, 1) << "frame " << i;
    EXPECT_EQ(loops, i == 0 ? 1 : 0) << "frame " << i;
    ASSERT_NE(frame.ControlExt(), nullptr);
    EXPECT_EQ(frame.ControlExt()->FrameDelay(), 7) << "frame " << i;
  }
  // The GIF's frames look as they did, at their places, with their
  // transparency, though they now carry the global colors as their own.
  for (int i = 0; i < 4; ++i) {
    TGIFSubImage& from = *source.Frames().FrameAt(i);
    TGIFSubImage& to = *image.Frames().FrameAt(i);
    ASSERT_EQ(to.FrameBounds(), from.FrameBounds()) << i;
    EXPECT_EQ(to.HasTransparency(), from.HasTransparency()) << i;
    for (int y = 0; y < from.Height(); ++y)
      for (int x = 0; x < from.Width(); ++x) {
        // HasTransparency is asked first because a frame without a control block has none to ask
        // for an index. Clear pixels are compared as clear, not by index, for the two files may
        // use different transparent entries; the color under a clear pixel does not count.
        const bool clear = from.HasTransparency() && from.PixelAt(x, y) == from.ControlExt()->TransparentIndex();
        ASSERT_EQ(to.HasTransparency() && to.PixelAt(x, y) == to.ControlExt()->TransparentIndex(), clear);
        if (!clear) {
          ASSERT_EQ(ColorAt(to, x, y), ColorAt(from, x, y)) << i << ": " << x << "," << y;
        }
      }
  }
  // The icon's clear corner.
  TGIFSubImage& last = *image.Frames().FrameAt(6);
  ASSERT_TRUE(last.HasTransparency());
  EXPECT_EQ(last.PixelAt(0, 0), last.ControlExt()->TransparentIndex());
  // Row 3 is where the clear pixel would land if the icon's rows, stored bottom up in the file,
  // were read upside down.
  EXPECT_NE(last.PixelAt(0, 3), last.ControlExt()->TransparentIndex());
}

TEST(CliConvert, OctreeLeavesRoomForTheMask) {
  // 300 colors and a clear column: octree leaves an entry for the clear
  // pixels at any bit count, so nothing is ignored and nothing is said.
  TempDir dir;
  if (RunProgram("convert", {"-version"}).out.find("ImageMagick") == std::string::npos)
    GTEST_SKIP() << "ImageMagick is not installed";
  const std::string opaque = WritePng(dir, "opaque.png", 40, 40, 300);
  // Our PNG writer keeps no alpha: ImageMagick clears column 0.
  const std::string rgba = dir / "clear.png";
  RunResult made = RunProgram("convert", {opaque, "(", "+clone", "-alpha", "extract", "-fill", "black", "-draw",
                                          "rectangle 0,0 0,39", ")", "-alpha", "off", "-compose", "copy_opacity",
                                          "-composite", "PNG32:" + rgba});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string out = dir / "out.gif";
  TAnimgraph image;
  // At 8 bits the table cannot grow past 256 entries, so the 300 colors have to share 255 of them
  // and leave one for the clear column.
  for (const char* bits : {"8", "7"}) {
    RunResult run = Convert({"--method", "octree", "--bits", bits, "--dither", "nearest", rgba, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << bits;
    Load(image, out);
    TGIFSubImage& frame = *image.Frames().FrameAt(0);
    ASSERT_TRUE(frame.HasTransparency()) << bits;
    EXPECT_EQ(frame.PixelAt(0, 20), frame.ControlExt()->TransparentIndex());
    EXPECT_NE(frame.PixelAt(1, 20), frame.ControlExt()->TransparentIndex());
  }

}

TEST(CliConvert, CustomPaletteComesFromAGif) {
  TempDir dir;
  const std::string png = WritePng(dir, "in.png", 16, 16, 50);
  const std::string palette = kCorpus + "animated_loop.gif";
  TAnimgraph source;
  Load(source, palette);
  std::set<TColor> allowed;
  // Takes the global table, or the first frame's own if there is none. The cast gives both arms
  // one type, so the reference binds to the table in the image and not to a copy.
  const TGIFColorMap& table = source.GlobalColors().Count() > 0
                                  ? static_cast<const TGIFColorMap&>(source.GlobalColors())
                                  : source.Frames().FrameAt(0)->LocalColors();
  for (int i = 0; i < table.Count(); ++i) allowed.insert(TGIFColorMap::TripleToColor(table.Entry(i)));
  const std::string out = dir / "out.gif";
  RunResult run = Convert({"--method", "custom", "--palette", palette, png, out});
  ASSERT_EQ(run.status, 0) << run.err;
  TAnimgraph image;
  Load(image, out);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(allowed.count(ColorAt(frame, x, y)), 1u) << x << "," << y;
}

TEST(CliConvert, ErrorsNameTheFileAndFail) {
  TempDir dir;
  const std::string png = WritePng(dir, "in.png", 4, 4, 3);
  const std::string out = dir / "out.gif";
  {
    std::ofstream(dir / "text.txt") << "hello";
  }
  // Err is matched at the start of stderr, so an empty one fits any text and leaves only the
  // status to check.
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    std::string Err;  // start of stderr
  };
  // Status 1 is for a run that fails at its work or lacks the palette it needs, 2 for arguments
  // that are refused: a value outside an option's choices or range, or too few paths. The last row
  // has a good input and a bad output folder, so the error must name the output.
  const std::vector<TCase> cases{
      {{dir / "missing.png", out}, 1, "animgraph: " + (dir / "missing.png").string() + ": "},
      {{dir / "text.txt", out}, 1, "animgraph: " + (dir / "text.txt").string() + ": Not a PNG, BMP, ICO or GIF picture"},
      {{"--method", "custom", png, out}, 1, "animgraph: convert: --method custom needs --palette FILE"},
      {{"--method", "best", png, out}, 2, ""},
      {{"--dither", "blue-noise", png, out}, 2, ""},
      {{"--bits", "9", png, out}, 2, ""},
      {{"--color-table", "shared", png, out}, 2, ""},
      {{png}, 2, "animgraph: convert: wants at least one INPUT and then OUT.gif"},
      {{png, dir / "no-such-dir" / "out.gif"}, 1, "animgraph: " + (dir / "no-such-dir" / "out.gif").string() + ": "},
  };
  for (const TCase& c : cases) {
    RunResult run = Convert(c.Args);
    EXPECT_EQ(run.status, c.Status) << c.Args[0] << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.Err, 0), 0u) << run.err;
  }
  // The rows share one folder, so this single check covers them all: no out.gif and no temporary
  // file may be there.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.png", "text.txt"})) << "nothing written on failure";
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// 32 KB that would be read as 805 MB of rows; and two pictures each within
// the budget of one load but not together: the error names the input that
// passes it, before its rows are allocated, and nothing is written.
TEST(CliConvert, PictureBudgetHoldsForEachInputAndAcrossThem) {
  TempDir dir;
  const std::string bomb = dir / "bomb.png", small = dir / "small.png", big = dir / "big.png";
  // 16384 x 16384 pixels at 3 bytes each make 805,306,368 bytes, past the budget with this one
  // file.
  WriteBytes(bomb, test::MakeZeroPng(16384, 16384, 1, 0));
  WriteBytes(small, test::MakeZeroPng(2100, 2100, 1, 0));  // 24 bits a pixel: 13.2 MB
  WriteBytes(big, test::MakeZeroPng(16000, 16000, 1, 3));  // 8 bits a pixel: 256 MB of 268
  const std::string out = dir / "out.gif";
  RunResult run = Convert({bomb, out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + bomb + ": Image too large\n");
  // 13,230,000 and 256,000,000 bytes make 269,230,000, just past the 268 MB that either keeps to
  // alone. small comes first, so blaming big shows that the sum is carried from input to input.
  run = Convert({small, big, out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + big + ": Image too large\n");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.png", "bomb.png", "small.png"}));
}

// An RLE8 BMP, the form ImageMagick writes 8-bit BMPs in, converts with its
// own colors; a broken one is named with what is wrong with it.
TEST(CliConvert, ReadsCompressedBmpsAndNamesABrokenOne) {
  TempDir dir;
  const std::string rle = std::string(ANIMGRAPH_TEST_DATA) + "/bmp/rle8_runs.bmp";
  const std::string expected = test::ReadFile(std::string(ANIMGRAPH_TEST_DATA) + "/bmp/rle8_runs.rgba");
  const std::string out = dir / "out.gif";
  RunResult run = Convert({rle, out});
  ASSERT_EQ(run.status, 0) << run.err;
  TAnimgraph image;
  Load(image, out);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  // Four bytes a pixel, rows top down. The size is checked first because the loops below read
  // expected through a bare pointer.
  ASSERT_EQ(frame.Width() * frame.Height() * 4, static_cast<int>(expected.size()));
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      // The bytes are read as unsigned, since a plain char may be signed and would turn 200 into
      // -56. The fourth byte, alpha, is not compared.
      const auto* p = reinterpret_cast<const std::uint8_t*>(expected.data()) + 4 * (y * frame.Width() + x);
      ASSERT_EQ(ColorAt(frame, x, y), RGB(p[0], p[1], p[2])) << x << "," << y;
    }

  const std::string file = test::ReadFile(rle);
  const std::string broken = dir / "broken.bmp";
  // 40 bytes hold the 14-byte file header and only 26 bytes of the info header, which needs at
  // least 40. The good file goes first below, so the error has to name the second input.
  WriteBytes(broken, std::vector<std::uint8_t>(file.begin(), file.begin() + 40));
  run = Convert({rle, broken, out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "animgraph: " + broken + ": Bitmap image is not valid: the header is cut short\n");
}

}  // namespace
}  // namespace animgraph
