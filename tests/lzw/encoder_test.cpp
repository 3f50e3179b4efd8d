// Image data bytes and code streams written by the LZW encoder and the
// sub-block writer.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.h"
#include "errors/messages.h"
#include "lzw/encoder.h"
#include "lzw/gif_writer.h"
#include "platform/base/exception.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

TEST(EncodeLZWData, FixedOutputs) {
  const Bytes empty8 = {0x08, 0x02, 0x01, 0x01, 0x00};
  const Bytes empty2 = {0x02, 0x01, 0x05, 0x00};
  struct TCase {
    const char* name;
    int bitsPerPixel;
    Bytes pixels;
    int width, height;
    Bytes expected;
  };
  const TCase cases[] = {
      // No pixels: the end code alone, no clear code in front.
      {"no_pixels", 8, {}, 5, 5, empty8},
      {"zero_width", 8, {1, 2}, 0, 2, empty8},
      {"zero_height", 8, {1, 2}, 2, 0, empty8},
      {"one_bit_no_pixels", 1, {}, 0, 0, empty2},
      // Minimum code size 2, codes clear 4, pixel 0, end 5 at 3 bits.
      {"one_pixel_two_colors", 1, {0}, 1, 1, {0x02, 0x02, 0x44, 0x01, 0x00}},
  };
  for (const TCase& c : cases) {
    for (int kind : {enLZW, enRLE}) {
      SCOPED_TRACE(std::string(c.name) + (kind == enRLE ? " rle" : " lzw"));
      EXPECT_EQ(Encode(kind, c.bitsPerPixel, c.pixels, c.width, c.height), c.expected);
    }
  }
}

TEST(EncodeLZWData, ColorCountIsChecked) {
  for (int kind : {enLZW, enRLE}) {
    SCOPED_TRACE(kind);
    // One below the count is fine.
    EXPECT_NO_THROW(Encode(kind, 8, {1, 2, 3, 15}, 4, 1, false, 16));
    TMemoryStream out;
    const Bytes pixels = {1, 2, 3, 16};
    try {
      EncodeLZWData(out, static_cast<TEncodingKind>(kind), 8, 16, pixels.data(), false, 4, 1);
      ADD_FAILURE() << "no exception";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), sColorNotInTable);
    }
    // What was produced stays, the partial block included, without a terminator.
    const Bytes& written = out.Bytes();
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written[0], 8);
    EXPECT_EQ(written.size(), 2u + written[1]);
    EXPECT_NE(written.back(), 0);
  }
}

TEST(EncodeLZWData, MinimumCodeSizeFromBitsPerPixel) {
  for (int bits = 1; bits <= 8; ++bits) {
    SCOPED_TRACE(bits);
    Bytes data = Encode(enLZW, bits, {0, 1, 0, 1}, 4, 1);
    const int rootBits = bits < 2 ? 2 : bits;
    EXPECT_EQ(data[0], rootBits);
    std::vector<TCode> codes = ListCodes(data);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), (TCode{1 << rootBits, rootBits + 1}));
    EXPECT_EQ(codes.back().code, (1 << rootBits) + 1);
  }
}

// With 8 bits per pixel and pixels that rarely repeat, nearly every pixel is a
// code: the widths step at 512, 1024 and 2048 entries and the table clears
// after code 4094 has been assigned.
TEST(EncodeLZWData, WidthStepsAndTableFullClear) {
  Bytes pixels = RandomPixels(20000, 256, 7);
  Bytes data = Encode(enLZW, 8, pixels, 200, 100);
  std::vector<TCode> codes = ListCodes(data);
  ASSERT_GT(codes.size(), 3841u);
  EXPECT_EQ(codes[0], (TCode{256, 9}));
  // Code k after the clear goes out while the next code to assign is 257 + k.
  for (int k = 1; k <= 3838; ++k) {
    int nextCode = 257 + k;
    int width = nextCode <= 512 ? 9 : nextCode <= 1024 ? 10 : nextCode <= 2048 ? 11 : 12;
    ASSERT_EQ(codes[k].width, width) << "code " << k;
    ASSERT_LT(codes[k].code, nextCode - 1 + (k > 1)) << "code " << k;
  }
  // The prefix code with code 4094 assigned, then a 12-bit clear, then 9 bits again.
  EXPECT_EQ(codes[3839], (TCode{256, 12}));
  EXPECT_EQ(codes[3840].width, 9);
}

// Plain greedy LZW over a map, in the pixels' visiting order: the codes
// and widths every encoder of this format must write, whatever its table.
std::vector<TCode> ReferenceCodes(const Bytes& pixels, int width, int height, bool interlaced, int rootBits) {
  Bytes order;
  const int first[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = interlaced ? 0 : 3; pass < 4; ++pass)
    for (int y = interlaced ? first[pass] : 0; y < height; y += interlaced ? step[pass] : 1)
      order.insert(order.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
  const int clear = 1 << rootBits;
  std::map<std::pair<int, int>, int> table;
  int next = clear + 2, codeWidth = rootBits + 1;
  std::vector<TCode> codes{{clear, codeWidth}};
  auto put = [&](int code) {
    codes.push_back({code, codeWidth});
    if (codeWidth < 12 && next > (1 << codeWidth) - 1) ++codeWidth;
  };
  int prefix = order[0];
  for (std::size_t i = 1; i < order.size(); ++i) {
    const int c = order[i];
    auto found = table.find({prefix, c});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(prefix);
    if (next >= 4095) {
      codes.push_back({clear, codeWidth});
      codeWidth = rootBits + 1;
      table.clear();
      next = clear + 2;
    } else {
      table[{prefix, c}] = next++;
    }
    prefix = c;
  }
  put(prefix);
  codes.push_back({clear + 1, codeWidth});
  return codes;
}

// Flat areas, repeated patterns and few colors, where strings recur and the
// table clears many times, give the same codes as the plain encoder.
TEST(EncodeLZWData, CodesAreGreedyLongestMatches) {
  Bytes stripes(160 * 120);
  for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>((i / 7 + i / 160) % 3);
  Bytes sprinkled = stripes;
  const Bytes noise = RandomPixels(sprinkled.size(), 16, 5);
  for (std::size_t i = 0; i < sprinkled.size(); i += 13) sprinkled[i] = noise[i];
  struct TCase {
    const char* name;
    int bitsPerPixel;
    Bytes pixels;
    int width, height;
    bool interlaced;
  };
  const TCase cases[] = {
      {"flat", 8, Bytes(400 * 300, 9), 400, 300, false},
      {"four_colors_many_clears", 2, RandomPixels(200 * 200, 4, 3), 200, 200, false},
      {"stripes", 2, stripes, 160, 120, false},
      {"sprinkled_stripes", 4, sprinkled, 160, 120, false},
      {"interlaced_odd_height", 2, RandomPixels(37 * 53, 3, 11), 37, 53, true},
      {"interlaced_stripes", 2, stripes, 160, 120, true},
      {"noise", 8, RandomPixels(90 * 90, 256, 2), 90, 90, false},
      {"one_row", 1, {0, 1, 1, 0, 0, 0, 1, 1, 1, 1}, 10, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = Encode(enLZW, c.bitsPerPixel, c.pixels, c.width, c.height, c.interlaced);
    const int rootBits = c.bitsPerPixel < 2 ? 2 : c.bitsPerPixel;
    const std::vector<TCode> expected = ReferenceCodes(c.pixels, c.width, c.height, c.interlaced, rootBits);
    const std::vector<TCode> codes = ListCodes(data);
    ASSERT_EQ(codes.size(), expected.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      ASSERT_EQ(codes[i].code, expected[i].code) << "code " << i;
      ASSERT_EQ(codes[i].width, expected[i].width) << "code " << i;
    }
  }
}

// The writer cuts 255-byte blocks as soon as they are full and never writes
// an empty block; the target sees one write per block.
// Sizing codes the pixels as writing does and keeps only the count; with a
// limit it may stop early, and only once the whole would pass the limit.
TEST(LZWDataSize, CountsWhatTheEncoderWritesAndStopsOnlyPastTheLimit) {
  struct TCase {
    const char* name;
    int bits, width, height;
    bool interlaced;
    std::function<std::uint8_t(int)> pixel;
  };
  const TCase cases[] = {
      {"one pixel", 8, 1, 1, false, [](int) { return std::uint8_t{7}; }},
      {"flat", 8, 200, 200, false, [](int) { return std::uint8_t{3}; }},
      {"stripes of four colors", 2, 97, 61, false, [](int i) { return static_cast<std::uint8_t>(i / 5 % 4); }},
      // Enough strings to fill the table and clear it several times.
      {"noise", 8, 300, 300, false, [](int i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 24); }},
      {"interlaced noise", 8, 150, 90, true, [](int i) { return static_cast<std::uint8_t>((i * 40503u) >> 8); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes pixels(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.pixel(static_cast<int>(i));
    TMemoryStream written;
    EncodeLZWData(written, enLZW, c.bits, 1 << c.bits, pixels.data(), c.interlaced, c.width, c.height);
    const std::size_t whole = written.Bytes().size();
    EXPECT_EQ(LZWDataSize(c.bits, 1 << c.bits, pixels.data(), c.interlaced, c.width, c.height), whole);
    for (std::size_t limit : {std::size_t{1}, whole / 3, whole - 1, whole, whole + 1}) {
      SCOPED_TRACE(limit);
      const std::size_t size = LZWDataSize(c.bits, 1 << c.bits, pixels.data(), c.interlaced, c.width, c.height, limit);
      if (whole < limit) {
        EXPECT_EQ(size, whole);
      } else {
        EXPECT_GE(size, limit);
      }
    }
  }
  // It does stop: a third of a large noisy frame is far from the whole.
  Bytes noise(300 * 300);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  const std::size_t whole = LZWDataSize(8, 256, noise.data(), false, 300, 300);
  EXPECT_LT(LZWDataSize(8, 256, noise.data(), false, 300, 300, whole / 3), whole / 2);
}

TEST(TGIFWriter, SubBlockGrouping) {
  const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
      {1, {2}}, {254, {255}}, {255, {256}}, {256, {256, 2}}, {510, {256, 256}}, {511, {256, 256, 2}}};
  for (const auto& [count, writes] : cases) {
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (bytewise ? " bytewise" : ""));
      Bytes data = RandomPixels(count, 256, static_cast<std::uint32_t>(count));
      TRecordingStream target;
      {
        TGIFWriter writer(target);
        if (bytewise) {
          for (std::uint8_t b : data) writer.Write(&b, 1);
        } else {
          EXPECT_EQ(writer.Write(data.data(), data.size()), data.size());
        }
        writer.Write(data.data(), 0);
        writer.Close();
      }
      EXPECT_EQ(target.Writes, writes);
      Bytes framed = Concat({8}, target.Bytes());
      framed.push_back(0);
      EXPECT_EQ(framed, ImageData(8, data));
    }
  }
}

// Encoder output of every length from a few bytes to over 510: blocks of 255
// with a shorter last one, the terminator right after, one write per block.
TEST(EncodeLZWData, SubBlocksOfAnyCodeStreamLength) {
  std::vector<bool> seen(520);
  for (int width = 1; width <= 480; ++width) {
    Bytes pixels = RandomPixels(static_cast<std::size_t>(width), 256, 99);
    TRecordingStream target;
    EncodeLZWData(target, enLZW, 8, 256, pixels.data(), false, width, 1);
    const Bytes& data = target.Bytes();
    std::vector<int> lengths = BlockLengths(data);
    ASSERT_FALSE(lengths.empty());
    std::size_t total = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_TRUE(i + 1 == lengths.size() ? lengths[i] > 0 : lengths[i] == 255) << width;
      total += static_cast<std::size_t>(lengths[i]);
    }
    ASSERT_EQ(data.size(), 2 + total + lengths.size()) << width;
    ASSERT_EQ(target.Writes.size(), 2 + lengths.size()) << width;
    if (total < seen.size()) seen[total] = true;
  }
  for (std::size_t length : {254, 255, 256, 510}) EXPECT_TRUE(seen[length]) << length;
}

TEST(TGIFWriter, RefusesReadingAndSeeking) {
  TMemoryStream target;
  TGIFWriter writer(target);
  std::uint8_t byte = 0;
  auto expectRefused = [](auto operation) {
    try {
      operation();
      ADD_FAILURE() << "no exception";
    } catch (const GIFException&) {
      ADD_FAILURE() << "a GIFException";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), sInvalidStreamOperation);
    }
  };
  expectRefused([&] { writer.Read(&byte, 1); });
  expectRefused([&] { writer.Seek(0, soBeginning); });
  expectRefused([&] { writer.Position(); });
  TGIFStream plain(target);
  expectRefused([&] { plain.Write(&byte, 1); });
  EXPECT_TRUE(target.Bytes().empty());
}

}  // namespace
}  // namespace animgraph::lzwtest
