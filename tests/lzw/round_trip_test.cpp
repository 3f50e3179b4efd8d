// Encoder output read back by the decoder: LZW and RLE, stored and
// interlaced, every bit depth, random and flat pictures.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

// Runs of random values and random lengths, some long.
Bytes Runs(std::size_t count, int colors, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes pixels;
  while (pixels.size() < count) {
    // About a quarter of the runs draw a length from 0 to 4999, the others one from 1 to 12. A
    // draw of 0 inserts nothing, and the loop just draws again.
    std::size_t length = random() % 4 == 0 ? random() % 5000 : random() % 12 + 1;
    // The last run is cut to the room left, so the result holds exactly count pixels. The
    // subtraction cannot wrap, because the loop body runs only while the size is below count.
    pixels.insert(pixels.end(), std::min(length, count - pixels.size()),
                  static_cast<std::uint8_t>(random() % static_cast<unsigned>(colors)));
  }
  return pixels;
}

void ExpectRoundTrip(int kind, int bits, const Bytes& pixels, int width, int height,
                     bool interlaced) {
  Bytes data = Encode(kind, bits, pixels, width, height, interlaced);
  // One more byte follows the encoded data, so the position check below can tell a decoder that
  // stops right at the end of its data from one that reads into what comes next.
  TDecoded result = Decode(Concat(data, {0x3B}), static_cast<std::size_t>(width),
                           static_cast<std::size_t>(height), interlaced, 0xEE);
  // A failed ASSERT returns from this helper only. The calling loops go on with their next
  // picture, and their SCOPED_TRACE is what names the failing case.
  ASSERT_EQ(result.pixels, pixels);
  ASSERT_TRUE(result.warnings.empty());
  ASSERT_EQ(result.position, static_cast<std::int64_t>(data.size()));
}

TEST(LZWRoundTrip, SmallFrames) {
  std::uint32_t seed = 1;
  for (int kind : {enLZW, enRLE}) {
    for (int bits = 1; bits <= 8; ++bits) {
      // Height 5 is the smallest at which all four interlace passes have a row: 0, then 4, then 2,
      // then 1 and 3. Below it some passes are empty, and 9 gives the first pass a second row.
      for (int height : {1, 2, 3, 4, 5, 9}) {
        for (int width : {1, 7, 64}) {
          for (bool interlaced : {false, true}) {
            const std::size_t count = static_cast<std::size_t>(width * height);
            // Noise, a flat picture of the highest value the depth allows (7 for 3 bits) and runs.
            // Braced initialisers are evaluated left to right, so the two ++seed draws come in a
            // fixed order and a failing picture can be made again.
            const Bytes pictures[] = {RandomPixels(count, 1 << bits, ++seed),
                                      Bytes(count, static_cast<std::uint8_t>((1 << bits) - 1)),
                                      Runs(count, 1 << bits, ++seed)};
            for (const Bytes& pixels : pictures) {
              SCOPED_TRACE(std::string(kind == enRLE ? "rle" : "lzw") + " bits " +
                           std::to_string(bits) + " " + std::to_string(width) + "x" +
                           std::to_string(height) + (interlaced ? " interlaced" : ""));
              ExpectRoundTrip(kind, bits, pixels, width, height, interlaced);
            }
          }
        }
      }
    }
  }
}

// Big enough for many table clears, long runs past one RLE table and frames
// whose rows a single string spans.
TEST(LZWRoundTrip, LargeFrames) {
  const int width = 700, height = 300;
  const std::size_t count = width * height;
  Bytes gradient(count);
  // The sum can pass 255 and then wraps in the cast: the last pixel is 699 / 3 + 299 / 5 = 233 +
  // 59 = 292, stored as 36.
  for (std::size_t i = 0; i < count; ++i)
    gradient[i] = static_cast<std::uint8_t>((i % width) / 3 + (i / width) / 5);
  for (int kind : {enLZW, enRLE}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (interlaced ? " interlaced" : ""));
      ExpectRoundTrip(kind, 8, RandomPixels(count, 256, 5), width, height, interlaced);
      ExpectRoundTrip(kind, 8, gradient, width, height, interlaced);
      ExpectRoundTrip(kind, 8, Bytes(count, 3), width, height, interlaced);
      ExpectRoundTrip(kind, 2, Runs(count, 4, 6), width, height, interlaced);
      ExpectRoundTrip(kind, 8, Runs(count, 256, 7), width, height, interlaced);
    }
  }
}

// Read stored, an interlaced frame shows its rows in pass order.
TEST(LZWRoundTrip, InterlacedRowsGoOutInPassOrder) {
  const std::vector<std::pair<int, std::vector<int>>> orders = {
      {1, {0}}, {2, {0, 1}}, {3, {0, 2, 1}}, {4, {0, 2, 1, 3}}, {5, {0, 4, 2, 1, 3}},
      {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}}};
  const int width = 5;
  for (int kind : {enLZW, enRLE}) {
    for (const auto& [height, rows] : orders) {
      SCOPED_TRACE(height);
      Bytes pixels;
      // Each row is filled with its own number, so the decoded pixels spell out the row order. The
      // largest is 8, which fits the 4 bits per pixel used below.
      for (int r = 0; r < height; ++r) pixels.insert(pixels.end(), width, static_cast<std::uint8_t>(r));
      Bytes expected;
      for (int r : rows) expected.insert(expected.end(), width, static_cast<std::uint8_t>(r));
      Bytes data = Encode(kind, 4, pixels, width, height, true);
      EXPECT_EQ(Decode(data, width, static_cast<std::size_t>(height)).pixels, expected);
    }
  }
}

}  // namespace
}  // namespace animgraph::lzwtest
