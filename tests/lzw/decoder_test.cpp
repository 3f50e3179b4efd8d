// Decoder behaviour on hand-built image data. Every stream is followed by the
// bytes of a next block (kNext), so each case also shows where the stream is left.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors/messages.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

// An image separator and a little of its descriptor: what follows a frame.
const Bytes kNext = {0x2C, 0x10, 0x00};

const std::string kUnderrun = sDecoderUnderrun;
const std::string kPremature = sPrematureEnd;
const std::string kCircular = sCircularTableEntry;

struct TCase {
  const char* name;
  Bytes data;  // image data: min code size, sub-blocks, terminator
  std::size_t width, height;
  std::uint8_t fill;
  Bytes pixels;
  std::vector<std::string> warnings;
  std::string error = {};
  bool nextIntact = true;  // the stream is left right before kNext
};

Bytes Image(int rootBits, std::initializer_list<int> codes, std::size_t blockSize = 255) {
  return ImageData(rootBits, TCodeStream(rootBits).Put(codes).Data(), blockSize);
}

// m = 8 data whose third code is cut: its low 6 bits (33) come before the
// terminator, its high bits are missing.
Bytes CutCode() {
  TCodePacker packer;
  packer.Put(256, 9).Put(65, 9).Put(33, 6);
  return ImageData(8, packer.Data());
}

// m = 3 data that makes entries 11 and 12 each other's prefix.
Bytes TwoEntryLoop() {
  // After the clear: 1; 12 (beyond the table) defines 10; 11 defines 11 with
  // prefix 12; 1 defines 12 with prefix 11; then 11 walks the loop.
  return Image(3, {8, 1, 12, 11, 1, 11});
}

std::vector<TCase> Cases() {
  return {
      {"m2_clear_1_1_6_end", Image(2, {4, 1, 1, 6, 5}), 4, 1, 0, {1, 1, 1, 1}, {}},
      {"first_code_not_clear", Image(2, {1, 1, 6, 5}), 4, 1, 0, {1, 1, 1, 1}, {}},
      {"m12_reads_as_m8", ImageData(12, TCodeStream(8).Put({256, 65, 66, 258, 257}).Data()), 4, 1,
       0, {65, 66, 65, 66}, {}},
      {"m8", Image(8, {256, 65, 66, 258, 257}), 4, 1, 0, {65, 66, 65, 66}, {}},
      // The clear code is followed by the end code, which is taken as a value.
      {"clear_then_end_is_a_value", Image(2, {4, 5, 2, 5}), 3, 1, 9, {5, 2, 9}, {}},
      {"only_terminator", {2, 0}, 3, 1, 9, {0, 9, 9}, {kUnderrun, kUnderrun}},
      {"only_terminator_transparent_fill", {8, 0}, 2, 2, 5, {0, 5, 5, 5}, {kUnderrun, kUnderrun}},
      {"cut_code_reads_missing_bits_as_zero", CutCode(), 3, 1, 7, {65, 33, 7},
       {kUnderrun, kUnderrun}},
      // The end code comes with 5 bits left in its byte: the request after it
      // must not take the next block's first byte for a sub-block length.
      {"early_end_code", Image(8, {256, 65, 257}), 3, 1, 7, {65, 7, 7}, {}},
      {"early_end_code_at_block_end", Image(2, {4, 1, 1, 1, 5}), 5, 1, 7, {1, 1, 1, 7, 7}, {}},
      // More values than pixels: the rest of the data is skipped.
      {"surplus_codes", Image(2, {4, 1, 1, 1, 1, 1, 5}), 2, 1, 0, {1, 1}, {}},
      {"surplus_codes_many_blocks", Image(2, {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5}, 1), 2, 1, 0,
       {1, 1}, {}},
      {"surplus_inside_a_string", Image(2, {4, 1, 1, 6, 1, 5}, 1), 3, 1, 0, {1, 1, 1}, {}},
      {"surplus_without_end_code", Image(2, {4, 1, 1, 1}), 2, 1, 0, {1, 1}, {}},
      {"exact_fit_without_end_code", Image(2, {4, 1, 2}), 2, 1, 0, {1, 2}, {}},
      {"no_pixels", Image(8, {257}), 0, 0, 0, {}, {}},
      {"no_pixels_clear_end", Image(8, {256, 257}), 0, 5, 0, {}, {}},
      {"self_loop", Image(2, {4, 1, 7, 6, 7}), 10, 1, 0, {}, {}, kCircular, false},
      {"two_entry_loop", TwoEntryLoop(), 20, 1, 0, {}, {}, kCircular, false},
  };
}

TEST(DecodeLZW, EdgeCases) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TDecoded result = Decode(Concat(c.data, kNext), c.width, c.height, false, c.fill);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.warnings, c.warnings);
    if (c.error.empty()) {
      EXPECT_EQ(result.pixels, c.pixels);
    }
    if (c.nextIntact) {
      EXPECT_EQ(result.position, static_cast<std::int64_t>(c.data.size()));
    }
  }
}

TEST(DecodeLZW, AnErrorLeavesTheFillValueWhereDecodingStopped) {
  // Five values of 1, then a code whose chain loops.
  const Bytes data = Image(2, {4, 1, 7, 6, 7});
  struct TShape {
    std::size_t width, height;
    bool interlaced;
    Bytes pixels;
  };
  for (const TShape& shape : {TShape{10, 1, false, {1, 1, 1, 1, 1, 3, 3, 3, 3, 3}},
                              // rows 0, 4, 2 get values; 1 and 3 never do
                              TShape{2, 5, true, {1, 1, 3, 3, 1, 3, 3, 3, 1, 1}}}) {
    SCOPED_TRACE(shape.interlaced);
    TDecoded result = Decode(data, shape.width, shape.height, shape.interlaced, 3);
    EXPECT_EQ(result.error, kCircular);
    EXPECT_EQ(result.pixels, shape.pixels);
  }
}

TEST(DecodeLZW, StreamEndsWhereALengthByteIsDue) {
  // clear, 1, 1 in one sub-block and no terminator. The zero padding after
  // them still reads as one code 0; then the data stops without a warning.
  Bytes data = Image(2, {4, 1, 1});
  data.pop_back();
  TDecoded result = Decode(data, 5, 1, false, 9);
  EXPECT_EQ(result.pixels, (Bytes{1, 1, 0, 9, 9}));
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
}

TEST(DecodeLZW, NothingAfterTheFrameDescriptor) {
  TDecoded result = Decode({}, 2, 1, false, 4);
  EXPECT_EQ(result.pixels, (Bytes{4, 4}));
  EXPECT_EQ(result.position, 0);
}

TEST(DecodeLZW, LengthByteBeyondTheStream) {
  // A length byte of 200 with 50 bytes left: clear and 43 values fill 396 bits.
  TCodeStream codes(8);
  codes.Put(256);
  for (int i = 0; i < 43; ++i) codes.Put(i);
  ASSERT_EQ(codes.Data().size(), 50u);
  Bytes data = Concat({8, 200}, codes.Data());
  TDecoded result = Decode(data, 50, 1, false, 0xEE);
  Bytes expected(50, 0xEE);
  for (int i = 0; i < 43; ++i) expected[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(result.pixels, expected);
  EXPECT_EQ(result.warnings, std::vector<std::string>{kPremature});
  EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
}

TEST(DecodeLZW, FullTableWithoutClear) {
  // After the clear, 3839 literals fill entries 258..4095; later codes stay
  // 12 bits wide and make no entry, so entry 4095 keeps its string.
  TCodeStream codes(8);
  codes.Put(256);
  Bytes expected;
  for (int i = 0; i < 3839; ++i) {
    codes.Put(i % 256);
    expected.push_back(static_cast<std::uint8_t>(i % 256));
  }
  ASSERT_EQ(codes.Width(), 12);
  auto entry = [](int code) {  // entry k holds literals k - 258 and k - 257
    return Bytes{static_cast<std::uint8_t>((code - 258) % 256),
                 static_cast<std::uint8_t>((code - 257) % 256)};
  };
  codes.Put({65, 4095, 300, 4095, 257});
  expected.push_back(65);
  for (int code : {4095, 300, 4095}) expected = Concat(expected, entry(code));
  Bytes data = ImageData(8, codes.Data());
  TDecoded result = Decode(Concat(data, kNext), expected.size(), 1);
  EXPECT_EQ(result.pixels, expected);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
}

TEST(DecodeLZW, CodesSpanningOneByteSubBlocks) {
  // 12-bit codes in 1-byte sub-blocks: each code needs two refills.
  TCodeStream codes(8);
  codes.Put(256);
  Bytes expected;
  for (int i = 0; i < 2000; ++i) {
    codes.Put(i * 7 % 256);
    expected.push_back(static_cast<std::uint8_t>(i * 7 % 256));
  }
  ASSERT_EQ(codes.Width(), 12);
  codes.Put({2000, 257});
  expected = Concat(expected, {static_cast<std::uint8_t>((2000 - 258) * 7 % 256),
                               static_cast<std::uint8_t>((2000 - 257) * 7 % 256)});
  for (std::size_t blockSize : {1, 2, 3}) {
    SCOPED_TRACE(blockSize);
    Bytes data = ImageData(8, codes.Data(), blockSize);
    TDecoded result = Decode(Concat(data, kNext), expected.size(), 1);
    EXPECT_EQ(result.pixels, expected);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
  }
}

// m = 1 data, packed by hand: the first free code (4) already equals 2^2, so
// the code after the first one is 3 bits wide, and 4 bits once entry 7 is made.
Bytes MinimumCodeSizeOne() {
  TCodePacker packer;
  packer.Put(2, 2).Put(1, 2);                                 // clear, 1
  packer.Put(0, 3).Put(4, 3).Put(5, 3).Put(6, 3);             // 0, 10, 01, 100
  packer.Put(7, 4).Put(3, 4);                                 // 011, end
  return ImageData(1, packer.Data());
}

TEST(DecodeLZW, MinimumCodeSizeOneWidensAfterTheFirstCode) {
  Bytes data = MinimumCodeSizeOne();
  TDecoded result = Decode(Concat(data, kNext), 12, 1);
  EXPECT_EQ(result.pixels, (Bytes{1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1}));
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
}

TEST(DecodeLZW, InterlacedRowOrder) {
  // Row k in visiting order receives the value k.
  const std::vector<std::pair<std::size_t, Bytes>> orders = {
      {1, {0}}, {2, {0, 1}}, {3, {0, 2, 1}}, {5, {0, 4, 2, 1, 3}},
      {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}}};
  const std::size_t width = 3;
  for (const auto& [height, rows] : orders) {
    SCOPED_TRACE(height);
    TCodeStream codes(8);
    codes.Put(256);
    for (std::size_t k = 0; k < height * width; ++k) codes.Put(static_cast<int>(k / width));
    codes.Put(257);
    TDecoded result = Decode(ImageData(8, codes.Data()), width, height, true);
    Bytes expected;
    for (std::size_t r = 0; r < height; ++r) {
      std::size_t k = 0;
      while (rows[k] != r) ++k;
      expected.insert(expected.end(), width, static_cast<std::uint8_t>(k));
    }
    EXPECT_EQ(result.pixels, expected);
  }
}

TEST(DecodeLZW, InterlacedStringsCrossRows) {
  // One string of 8 values runs over the rows 0, 2 and 1 of a 3 x 3 frame.
  TCodeStream codes(2);
  codes.Put({4, 1, 6, 7, 8});  // 1, 11, 111, 1111: 10 values
  codes.Put(5);
  TDecoded result = Decode(ImageData(2, codes.Data()), 3, 3, true, 0);
  EXPECT_EQ(result.pixels, Bytes(9, 1));
}

}  // namespace
}  // namespace animgraph::lzwtest
