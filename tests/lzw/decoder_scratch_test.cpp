// One load's frames share the decoder's set-up: frames of other code sizes,
// interlaced or not, after each other decode as they do alone.

#include <gtest/gtest.h>

#include "lzw/encoder.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

struct TFrame {
  int bits;
  std::size_t width, height;
  bool interlaced;
  std::size_t run;  // pixels of one value in a row; 1: noise
};

// Runs of many values: strings of many lengths, and roots read from the
// table (the decoder reads roots by themselves only in busy data).
Bytes Pixels(const TFrame& f, int seed) {
  Bytes pixels(f.width * f.height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(((i / f.run) * 37 + (f.run == 1 ? i * i % 5 : 0) + seed) % (1 << f.bits));
  return pixels;
}

Bytes Encoded(const TFrame& f, const Bytes& pixels) {
  TMemoryStream out;
  EncodeLZWData(out, enLZW, f.bits, 1 << f.bits, pixels.data(), f.interlaced, static_cast<int>(f.width),
                static_cast<int>(f.height));
  return out.Bytes();
}

TEST(DecoderScratch, FramesDecodeAsAloneWhateverCameBefore) {
  // A root table of 8 bits, then 2 (its clear and end codes were roots
  // before, and its strings take the places of roots), then 8 again with a
  // smaller interlace buffer, then 4 bits. Each also stops short once.
  const TFrame frames[] = {
      {8, 200, 48, true, 1}, {2, 60, 40, false, 1}, {8, 200, 40, true, 9}, {4, 40, 3, false, 2}};
  TLZWDecodeScratch scratch;
  int seed = 0;
  for (const TFrame& f : frames) {
    SCOPED_TRACE("frame of " + std::to_string(f.bits) + " bits, " + std::to_string(f.width) + "x" +
                 std::to_string(f.height));
    const Bytes pixels = Pixels(f, ++seed);
    const Bytes data = Encoded(f, pixels);
    auto shared = [&scratch](TStream& s, std::uint8_t* p, std::size_t w, std::size_t h, bool i, std::uint8_t fill,
                             const TWarningSink& warn) { DecodeLZW(s, p, w, h, i, fill, warn, &scratch); };
    const TDecoded got = DecodeWith(shared, data, f.width, f.height, f.interlaced, 0x5A);
    EXPECT_EQ(got.pixels, pixels);
    EXPECT_TRUE(got.warnings.empty());
    EXPECT_EQ(got.position, static_cast<std::int64_t>(data.size()));
    // Cut short: as the decoder without a scratch gives it.
    const Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2));
    const TDecoded alone = Decode(cut, f.width, f.height, f.interlaced, 0x5A);
    const TDecoded after = DecodeWith(shared, cut, f.width, f.height, f.interlaced, 0x5A);
    EXPECT_EQ(after.pixels, alone.pixels);
    EXPECT_EQ(after.warnings, alone.warnings);
  }
}

}  // namespace
}  // namespace animgraph::lzwtest
