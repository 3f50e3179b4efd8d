// animgraph edit --resize-method: smooth scaling averages colors and maps
// them back to the frame's table; sample keeps the nearest pixel's index.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cli_run.h"
#include "tests/support/gif_bytes.h"

namespace animgraph {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RunProgram;
using test::RunResult;
using test::TempDir;

const std::string kCli = ANIMGRAPH_CLI_PATH;

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The first frame's indices after edit with args on in, row by row.
Bytes EditedPixels(const TempDir& dir, const Bytes& in, const std::vector<std::string>& args) {
  const std::string inPath = (dir / "in.gif").string(), outPath = (dir / "out.gif").string();
  WriteBytes(inPath, in);
  std::vector<std::string> all = {"edit", inPath};
  all.insert(all.end(), args.begin(), args.end());
  all.insert(all.end(), {"-o", outPath});
  const RunResult run = RunProgram(kCli, all);
  EXPECT_EQ(run.status, 0) << run.err;
  test::WatchedImage out;
  EXPECT_EQ(out.Load(test::ReadFileBytes(outPath)), "");
  Bytes pixels;
  if (out.Image.Frames().ItemCount() == 0) return pixels;
  TGIFSubImage& frame = *out.Image.Frames().FrameAt(0);
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) pixels.push_back(frame.PixelAt(x, y));
  return pixels;
}

// A 4x4 checkerboard of indices 0 (black) and 1 (white); the table given.
Bytes Checkerboard(const Bytes& table) {
  const int entries = static_cast<int>(table.size()) / 3;
  const int bits = entries > 2 ? 2 : 1;
  Bytes pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels.push_back(static_cast<std::uint8_t>((x + y) % 2));
  test::GifBytes gif;
  gif.Header(4, 4, 0x80 | (bits - 1)).Raw(table);
  return gif.Descriptor(0, 0, 4, 4).ImageData(bits, pixels, 4, 4).Trailer().Get();
}

TEST(CliEditResize, SmoothGivesTheMidColorOnlyWhenTheTableHasIt) {
  TempDir dir;
  const Bytes withGray = Checkerboard({0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0});
  const Bytes blackWhite = Checkerboard({0, 0, 0, 255, 255, 255});
  EXPECT_EQ(EditedPixels(dir, withGray, {"--resize", "2x2", "--resize-method", "smooth"}), Bytes(4, 2));
  EXPECT_EQ(EditedPixels(dir, withGray, {"--resize", "2x_", "--resize-method", "mix"}), Bytes(4, 2));
  // The default and sample keep indices the picture had.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--resize", "2x2"}, {"--resize", "2x2", "--resize-method", "sample"}}) {
    for (std::uint8_t p : EditedPixels(dir, withGray, args)) EXPECT_LT(p, 2);
  }
  for (std::uint8_t p : EditedPixels(dir, blackWhite, {"--resize", "2x2", "--resize-method", "smooth"}))
    EXPECT_LT(p, 2);
}

// Three 2x2 blocks into three pixels, index 3 transparent: three quarters
// transparent, exactly half transparent, and an average as near the
// transparent entry's color as to the lowest opaque one.
TEST(CliEditResize, SmoothKeepsTransparencyByAreaAndNeverPicksItForAShownPixel) {
  TempDir dir;
  test::GifBytes gif;
  gif.Header(6, 2, 0x82)
      .Raw({0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0, 255, 0, 40, 255, 40, 0, 0, 0, 0, 0, 0, 0})
      .Control(0x01, 0, 3)
      .Descriptor(0, 0, 6, 2)
      .ImageData(3, {3, 3, 3, 3, 4, 5,  //
                     3, 1, 0, 1, 5, 4},
                 6, 2)
      .Trailer();
  // (255, 20, 20) lies 40 from red, from (255, 0, 40) and from (255, 40, 0).
  EXPECT_EQ(EditedPixels(dir, gif.Get(), {"--resize", "3x1", "--resize-method", "smooth"}), Bytes({3, 2, 4}));
}

TEST(CliEditResize, MethodWithoutResizeOrUnknownIsAUsageError) {
  TempDir dir;
  const std::string in = (dir / "in.gif").string(), out = (dir / "out.gif").string();
  WriteBytes(in, Checkerboard({0, 0, 0, 255, 255, 255}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--resize-method", "smooth"}, {"--resize", "2x2", "--resize-method", "bilinear"}}) {
    std::vector<std::string> all = {"edit", in};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-o", out});
    const RunResult run = RunProgram(kCli, all);
    EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace animgraph
