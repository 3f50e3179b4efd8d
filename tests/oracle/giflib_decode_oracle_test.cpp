// Hand-made streams outside the format's range that real files carry: we
// decode them to the indices giflib's DGifSlurp gives.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>

#include "bench/giflib_memory.h"
#include "tests/lzw/lzw_test_util.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

TEST(GiflibDecodeOracle, MinimumCodeSizeOne) {
  lzwtest::TCodePacker packer;
  packer.Put(2, 2).Put(1, 2);                      // clear, 1
  packer.Put(0, 3).Put(4, 3).Put(5, 3).Put(6, 3);  // the table reaches 8 entries
  packer.Put(7, 4).Put(3, 4);                      // 4 bits wide, end
  const Bytes gif = GifBytes()
                        .Header(12, 1, 0x80)
                        .Colors(2)
                        .Descriptor(0, 0, 12, 1)
                        .Raw(lzwtest::ImageData(1, packer.Data()))
                        .Trailer()
                        .Get();

  giflib::SlurpedGif theirs = giflib::GiflibDecode(gif);
  ASSERT_EQ(theirs->ImageCount, 1);
  WatchedImage ours;
  ASSERT_EQ(ours.Load(gif), "");
  EXPECT_TRUE(ours.Messages().empty());
  TGIFSubImage* frame = ours.Image.Frames().FrameAt(0);
  ASSERT_EQ(frame->PixelCount(), 12u);
  EXPECT_EQ(std::memcmp(theirs->SavedImages[0].RasterBits, frame->Pixels(), 12), 0);
}

}  // namespace
}  // namespace animgraph::test
