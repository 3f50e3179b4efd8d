// Coding on with a full LZW table: chosen per frame by size when asked for,
// read back by the decoder as it was written.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lzw/encoder.h"
#include "lzw/lzw_encoder.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

Bytes EncodeKeeping(int bits, const Bytes& pixels, int width, int height, bool interlaced, bool keep) {
  TMemoryStream out;
  EncodeLZWData(out, enLZW, bits, 1 << bits, pixels.data(), interlaced, width, height, keep);
  return out.Bytes();
}

int Clears(const Bytes& data, int bits) {
  int clears = 0;
  for (const TCode& c : ListCodes(data)) clears += c.code == (1 << bits) ? 1 : 0;
  return clears;
}

TEST(LZWFullTable, KeptWhereSmallerAndReadBackTheSame) {
  constexpr int kWidth = 300, kHeight = 200, kCount = kWidth * kHeight;
  // One stretch of noise over and over: a table full of its strings keeps
  // matching them, where a new table learns them again.
  const Bytes stretch = RandomPixels(9000, 16, 3);
  Bytes repeated;
  while (repeated.size() < kCount) repeated.insert(repeated.end(), stretch.begin(), stretch.end());
  repeated.resize(kCount);
  Bytes gradient(kCount);
  for (int i = 0; i < kCount; ++i) gradient[i] = static_cast<std::uint8_t>((i % kWidth) / 3 + (i / kWidth) / 5);
  struct Case {
    const char* Name;
    int Bits;
    Bytes Pixels;
    bool Smaller;  // keeping the table pays
  };
  const Case cases[] = {{"repeated noise", 4, repeated, true},
                        {"gradient", 8, gradient, false},
                        {"noise", 8, RandomPixels(kCount, 256, 9), false}};
  for (const Case& c : cases) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (interlaced ? " interlaced" : ""));
      const Bytes cleared = EncodeKeeping(c.Bits, c.Pixels, kWidth, kHeight, interlaced, false);
      const Bytes kept = EncodeKeeping(c.Bits, c.Pixels, kWidth, kHeight, interlaced, true);
      EXPECT_LE(kept.size(), cleared.size());
      if (c.Smaller && !interlaced) {
        EXPECT_LT(kept.size(), cleared.size() * 9 / 10);
        EXPECT_LT(Clears(kept, c.Bits), Clears(cleared, c.Bits));
      }
      const TDecoded back = Decode(Concat(kept, {0x3B}), kWidth, kHeight, interlaced, 0xEE);
      EXPECT_EQ(back.pixels, c.Pixels);
      EXPECT_TRUE(back.warnings.empty());
      EXPECT_EQ(back.position, static_cast<std::int64_t>(kept.size()));
    }
  }
}

TEST(LZWFullTable, ClearComesWhereTheTableCountsAsFull) {
  // 4096 fills the decoder's table to its last entry before the clear.
  const Bytes pixels = RandomPixels(20000, 256, 7);
  for (int last : {4093, 4095, 4096}) {
    SCOPED_TRACE(last);
    TMemoryStream out;
    TLZWEncoder encoder;
    encoder.SetFullAt(last);
    encoder.Encode(out, 8, 256, pixels.data(), false, 200, 100);
    const std::vector<TCode> codes = ListCodes(out.Bytes());
    // The first clear, then codes 258 ... last - 1 assigned, one a code.
    ASSERT_GT(codes.size(), static_cast<std::size_t>(last - 255));
    EXPECT_EQ(codes[static_cast<std::size_t>(last - 256)], (TCode{256, 12}));
    for (int k = 1; k < last - 256; ++k) ASSERT_NE(codes[static_cast<std::size_t>(k)].code, 256) << k;
    const TDecoded back = Decode(Concat(out.Bytes(), {0x3B}), 200, 100);
    EXPECT_EQ(back.pixels, pixels);
    EXPECT_TRUE(back.warnings.empty());
  }
}

TEST(LZWFullTable, GivingUpCutsTheStreamShortButWellFormed) {
  const Bytes pixels = RandomPixels(60000, 256, 8);
  TMemoryStream whole;
  TLZWEncoder plain;
  plain.Encode(whole, 8, 256, pixels.data(), false, 300, 200);
  TMemoryStream cut;
  TLZWEncoder giving;
  giving.SetGiveUpPast(1000);
  giving.Encode(cut, 8, 256, pixels.data(), false, 300, 200);
  EXPECT_GT(cut.Bytes().size(), 1000u);
  EXPECT_LT(cut.Bytes().size(), whole.Bytes().size() / 2);
  // Its codes are the whole's up to the end code, which comes early.
  const std::vector<TCode> codes = ListCodes(cut.Bytes()), all = ListCodes(whole.Bytes());
  ASSERT_LT(codes.size(), all.size());
  EXPECT_TRUE(std::equal(codes.begin(), codes.end() - 1, all.begin()));
  EXPECT_EQ(codes.back().code, 257);
}

TEST(LZWFullTable, FrameThatNeverFillsTheTableCodesAsBefore) {
  const Bytes pixels = RandomPixels(2000, 256, 4);
  EXPECT_EQ(EncodeKeeping(8, pixels, 50, 40, false, true), EncodeKeeping(8, pixels, 50, 40, false, false));
}

}  // namespace
}  // namespace animgraph::lzwtest
