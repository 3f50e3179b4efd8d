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

// The code bytes of image data, out of their sub-blocks.
Bytes Unframed(const Bytes& data) {
  Bytes codes;
  for (std::size_t at = 1; at < data.size() && data[at] != 0; at += data[at] + 1u)
    codes.insert(codes.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 data.begin() + static_cast<std::ptrdiff_t>(at + 1 + data[at]));
  return codes;
}

// The ways a frame is coded on once its table fills.
struct TWay {
  const char* Name;
  int Last;
  int Stretch;  // 0: the table is cleared when full
  double Factor;
  void Configure(TLZWEncoder& encoder) const {
    encoder.SetFullAt(Last);
    if (Stretch > 0) encoder.SetKeepFullTable(Stretch, Factor);
  }
};
const TWay kWays[] = {{"cleared", 4095, 0, 0},          {"cleared at 4093", 4093, 0, 0},
                      {"cleared at 4096", 4096, 0, 0},  {"kept 8192", 4096, 8192, 1.3},
                      {"kept 2048", 4096, 2048, 1.1},   {"kept 32768", 4096, 32768, 1.0}};

struct TPicture {
  const char* Name;
  int Bits;
  Bytes Pixels;
};
constexpr int kWidth = 300, kHeight = 200;

std::vector<TPicture> Pictures() {
  const Bytes stretch = RandomPixels(9000, 16, 3);
  Bytes repeated;
  while (repeated.size() < kWidth * kHeight) repeated.insert(repeated.end(), stretch.begin(), stretch.end());
  repeated.resize(kWidth * kHeight);
  return {{"repeated noise", 4, repeated}, {"noise", 8, RandomPixels(kWidth * kHeight, 256, 9)}};
}

Bytes EncodeWay(const TWay& way, const Bytes& pixels, int bits, bool interlaced, const TLZWFork* fork = nullptr,
                const Bytes* shared = nullptr, TLZWEncoder* used = nullptr) {
  TMemoryStream out;
  TLZWEncoder own;
  TLZWEncoder& encoder = used != nullptr ? *used : own;
  way.Configure(encoder);
  if (fork != nullptr) encoder.GoOnFrom(fork, shared->data());
  encoder.Encode(out, bits, 1 << bits, pixels.data(), interlaced, kWidth, kHeight);
  return out.Bytes();
}

TEST(LZWFullTable, GoingOnFromTheForkCodesAsFromTheStart) {
  for (const TPicture& picture : Pictures()) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(picture.Name) + (interlaced ? " interlaced" : ""));
      TLZWFork first;
      TMemoryStream recorded;
      TLZWEncoder recorder;
      recorder.RecordFork(&first);
      recorder.Encode(recorded, picture.Bits, 1 << picture.Bits, picture.Pixels.data(), interlaced, kWidth, kHeight);
      ASSERT_TRUE(first.Taken);
      EXPECT_EQ(recorded.Bytes(), EncodeWay(kWays[0], picture.Pixels, picture.Bits, interlaced));
      const Bytes codes = Unframed(recorded.Bytes());
      const Bytes toFirst(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(first.Bytes));
      // Every way codes alike up to the first fork.
      for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        EXPECT_EQ(EncodeWay(way, picture.Pixels, picture.Bits, interlaced, &first, &toFirst),
                  EncodeWay(way, picture.Pixels, picture.Bits, interlaced));
      }
    }
  }
}

TEST(LZWFullTable, AWayThatFallsBehindStopsAndTheWinnerIsWhole) {
  for (const TPicture& picture : Pictures()) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::string(picture.Name) + (interlaced ? " interlaced" : ""));
      TLZWFork first;
      TMemoryStream recorded;
      TLZWEncoder recorder;
      recorder.RecordFork(&first);
      recorder.Encode(recorded, picture.Bits, 1 << picture.Bits, picture.Pixels.data(), interlaced, kWidth, kHeight);
      const Bytes codes = Unframed(recorded.Bytes());
      const Bytes shared(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(first.Bytes));
      std::size_t smallest = recorded.Bytes().size();
      std::vector<Bytes> wholes;
      for (const TWay& way : kWays) {
        SCOPED_TRACE(way.Name);
        const Bytes whole = EncodeWay(way, picture.Pixels, picture.Bits, interlaced);
        if (way.Last != 4096 || way.Stretch > 0) {  // the ways tried
          smallest = std::min(smallest, whole.size());
          wholes.push_back(whole);
        }
        // Stopped halfway: cut short, not complete, and its codes the
        // whole's but for the last pixel's and the end code.
        TLZWEncoder stopping;
        stopping.StopAtBytes(Unframed(whole).size() / 2);
        const Bytes cut = EncodeWay(way, picture.Pixels, picture.Bits, interlaced, &first, &shared, &stopping);
        EXPECT_FALSE(stopping.Complete());
        EXPECT_LT(cut.size(), whole.size());
        const std::vector<TCode> cutCodes = ListCodes(cut), wholeCodes = ListCodes(whole);
        ASSERT_LT(cutCodes.size(), wholeCodes.size());
        EXPECT_TRUE(std::equal(cutCodes.begin(), cutCodes.end() - 2, wholeCodes.begin()));
        EXPECT_EQ(cutCodes.back().code, (1 << std::max(picture.Bits, 2)) + 1);
        // A kept table on noise falls far behind the cleared one and gives
        // up within a few thousand pixels of the fork; on repeated noise it
        // is ahead and goes on to the end.
        if (way.Stretch > 0) {
          TLZWEncoder behind;
          behind.SetGiveUpBehind(64);
          const Bytes given = EncodeWay(way, picture.Pixels, picture.Bits, interlaced, &first, &shared, &behind);
          if (picture.Bits == 8) {
            EXPECT_FALSE(behind.Complete());
            EXPECT_LT(behind.StoppedAt(), behind.FirstFrozenAt() + 8192);
            EXPECT_LT(given.size(), whole.size() / 2);
          } else {
            EXPECT_TRUE(behind.Complete());
            EXPECT_EQ(given, whole);
          }
        }
      }
      // The choice writes a whole way's bytes, never a cut one: the
      // smallest (the guess gives up only kept tables on noise, which lose
      // by far).
      const Bytes chosen = EncodeKeeping(picture.Bits, picture.Pixels, kWidth, kHeight, interlaced, true);
      EXPECT_EQ(chosen.size(), smallest);
      EXPECT_NE(std::find(wholes.begin(), wholes.end(), chosen), wholes.end());
      const TDecoded back = Decode(Concat(chosen, {0x3B}), kWidth, kHeight, interlaced, 0xEE);
      EXPECT_EQ(back.pixels, picture.Pixels);
      EXPECT_TRUE(back.warnings.empty());
    }
  }
}

TEST(LZWFullTable, FrameThatNeverFillsTheTableCodesAsBefore) {
  const Bytes pixels = RandomPixels(2000, 256, 4);
  EXPECT_EQ(EncodeKeeping(8, pixels, 50, 40, false, true), EncodeKeeping(8, pixels, 50, 40, false, false));
}

}  // namespace
}  // namespace animgraph::lzwtest
