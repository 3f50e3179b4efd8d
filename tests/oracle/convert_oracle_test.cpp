// What animgraph convert writes, giflib and ImageMagick read: frame count,
// sizes and the very indices we hold, for a spread of methods and dithers.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/giflib_memory.h"
#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"
#include "tests/support/cli_run.h"

namespace animgraph::test {
namespace {

TEST(ConvertOracle, OutputDecodesWithGiflibAndImageMagick) {
  TempDir dir;
  // A smooth gradient, which every method reduces differently, and a small
  // paletted frame from the corpus.
  TBitmap picture;
  // The channels stay in range without wrapping: red ends at 60 * 4 = 240, green at 36 * 7 = 252,
  // and blue falls from 255 to 135.
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(61, 37);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x)
      picture.Canvas().SetPixel(x, y, RGB(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 7),
                                          static_cast<std::uint8_t>(255 - x * 2)));
  const std::string png = dir / "in.png";
  SaveBitmapToPNGFile(picture, png);
  const std::string gif = std::string(ANIMGRAPH_TEST_DATA) + "/corpus/animated_loop.gif";
  // Another program may go by the name identify, so its version text has to name ImageMagick.
  // Otherwise only the giflib half of the test runs.
  const bool haveMagick = RunProgram("identify", {"-version"}).out.find("ImageMagick") != std::string::npos;

  // Each row goes between "convert" and the file names. A row that is not empty needs the method
  // name as its second entry, because that entry labels the failures below.
  const std::vector<std::vector<std::string>> options{
      {},
      {"--method", "webcube", "--dither", "nearest"},
      {"--method", "monochrome", "--dither", "stucki"},
      {"--method", "octree-system", "--dither", "burkes"},
      {"--method", "halftone", "--dither", "sierra", "--rle"},
      {"--method", "grayscale", "--dither", "jarvis"},
      {"--method", "octree", "--bits", "3", "--dither", "stevenson-arce"},
  };
  for (const std::vector<std::string>& option : options) {
    const std::string what = option.empty() ? "defaults" : option[1];
    const std::string out = dir / "out.gif";
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), option.begin(), option.end());
    args.insert(args.end(), {png, gif, out});
    RunResult run = RunProgram(ANIMGRAPH_CLI_PATH, args);
    // Every round writes to the same out.gif. Ending the test here keeps a failed run from being
    // judged by the file an earlier round left behind.
    ASSERT_EQ(run.status, 0) << what << ": " << run.err;

    TMemoryStream bytes;
    bytes.LoadFromFile(out);
    TAnimgraph image;
    bytes.SetPosition(0);
    image.LoadFromStream(bytes);
    giflib::SlurpedGif theirs = giflib::GiflibDecode(bytes.Bytes());
    // The loop below uses one index for both frame lists, so a difference in count has to end the
    // test before it.
    ASSERT_EQ(theirs->ImageCount, image.Frames().ItemCount()) << what;
    // The same five frames are expected for every row of options: no method or dither may add,
    // drop or merge one.
    EXPECT_EQ(theirs->ImageCount, 5) << what;
    for (int i = 0; i < theirs->ImageCount; ++i) {
      TGIFSubImage& frame = *image.Frames().FrameAt(i);
      const SavedImage& saved = theirs->SavedImages[i];
      // Both sizes must agree before the memcmp, which reads PixelCount() bytes from giflib's
      // raster as well and would run past a smaller one.
      ASSERT_EQ(saved.ImageDesc.Width, frame.Width()) << what << " frame " << i;
      ASSERT_EQ(saved.ImageDesc.Height, frame.Height()) << what << " frame " << i;
      EXPECT_EQ(std::memcmp(saved.RasterBits, frame.Pixels(), frame.PixelCount()), 0) << what << " frame " << i;
    }
    if (haveMagick) {
      RunResult identify = RunProgram("identify", {"-regard-warnings", out});
      // With -regard-warnings, ImageMagick's warnings count towards the exit status too, so a file
      // it reads with complaints fails here.
      EXPECT_EQ(identify.status, 0) << what << ": " << identify.err;
      // By default identify prints one line per frame, so the number of newlines is the number of
      // frames it found.
      EXPECT_EQ(std::count(identify.out.begin(), identify.out.end(), '\n'), 5) << what << ": " << identify.out;
    }
  }
}

}  // namespace
}  // namespace animgraph::test
