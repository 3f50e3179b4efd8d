// Code sequences of the run-length encoder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzw/rle_encoder.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

std::vector<TCode> AtWidth(std::vector<int> codes, int width) {
  std::vector<TCode> out;
  for (int code : codes) out.push_back({code, width});
  return out;
}

std::vector<TCode> OneHundredSevens() {
  // One pixel code, run codes for 2 to 13 pixels (91 pixels), the run code for 9.
  std::vector<int> codes = {256, 7};
  for (int code = 258; code <= 269; ++code) codes.push_back(code);
  codes.push_back(265);
  codes.push_back(257);
  return AtWidth(codes, 9);
}

TEST(TRLEEncoder, CodeSequences) {
  struct TCase {
    const char* name;
    int bitsPerPixel;
    Bytes row;
    std::vector<TCode> codes;
  };
  const TCase cases[] = {
      {"one_pixel", 1, {0}, AtWidth({4, 0, 5}, 3)},
      {"ten_fives", 8, Bytes(10, 5), AtWidth({256, 5, 258, 259, 260, 257}, 9)},
      {"hundred_sevens", 8, Bytes(100, 7), OneHundredSevens()},
      // A second run of another value clears first; the width grows to 4 bits
      // after the third code that follows the second clear.
      {"two_runs",
       2,
       {1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2},
       {{4, 3}, {1, 3}, {6, 3}, {4, 3}, {2, 3}, {6, 3}, {7, 3}, {6, 4}, {5, 4}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = Encode(enRLE, c.bitsPerPixel, c.row, static_cast<int>(c.row.size()), 1);
    EXPECT_EQ(ListCodes(data), c.codes);
  }
}

// Pixels that never repeat go out as plain codes, with a clear code every 9
// codes for 2 and 3 bits per pixel and every 254 codes for 8.
TEST(TRLEEncoder, ClearLimit) {
  for (const auto& [bits, limit] : std::vector<std::pair<int, std::size_t>>{{2, 9}, {3, 9}, {8, 254}}) {
    SCOPED_TRACE(bits);
    Bytes row(2000);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i % (1u << bits));
    std::vector<TCode> codes = ListCodes(Encode(enRLE, bits, row, 2000, 1));
    const int clear = 1 << bits;
    std::vector<std::size_t> gaps;
    std::size_t last = 0;
    for (std::size_t i = 1; i < codes.size(); ++i) {
      if (codes[i].code == clear) {
        gaps.push_back(i - last - 1);
        last = i;
      }
    }
    ASSERT_FALSE(gaps.empty());
    for (std::size_t gap : gaps) EXPECT_EQ(gap, limit);
  }
}

TEST(TRLEEncoder, TriangleCount) {
  // The smallest k with k (k + 1) / 2 >= count, per table of `codes` codes.
  struct TCase {
    std::int64_t count, codes, cost;
  };
  const TCase cases[] = {{0, 4089, 0},  {1, 4089, 1},  {2, 4089, 2},   {3, 4089, 2},
                         {4, 4089, 3},  {8, 4089, 4},  {91, 4089, 13}, {92, 4089, 14},
                         {10, 4, 4},    {11, 4, 5},    {25, 4, 11},
                         // A frame of 65535 x 65535 pixels in one run.
                         {4294836225LL, 3837, 2239015}};
  for (const TCase& c : cases) {
    EXPECT_EQ(TRLEEncoder::TriangleCount(c.count, c.codes), c.cost) << c.count << " " << c.codes;
  }
  for (std::int64_t x : {0LL, 1LL, 2LL, 3LL, 4LL, 15LL, 16LL, 17LL, 99LL, 1000000LL, 4294836225LL}) {
    std::int64_t r = TRLEEncoder::IntSqrt(x);
    EXPECT_TRUE(r * r <= x && (r + 1) * (r + 1) > x) << x;
  }
}

}  // namespace
}  // namespace animgraph::lzwtest
