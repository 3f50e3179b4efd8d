// Real LZW streams from the wuffs test data (see tests/data/lzw/README.md).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

Bytes ReadFixture(const std::string& name) {
  std::ifstream file(std::string(ANIMGRAPH_TEST_DATA) + "/lzw/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The raw stream of a .giflzw file framed as image data.
Bytes Framed(const Bytes& giflzw, std::size_t blockSize = 255) {
  return ImageData(giflzw.at(0), Bytes(giflzw.begin() + 1, giflzw.end()), blockSize);
}

struct TFixture {
  const char* stream;
  const char* expected;
  std::size_t width, height;
};

const TFixture kFixtures[] = {{"pi.txt.giflzw", "pi.txt", 100003, 1},
                              {"bricks-dither.indexes.giflzw", "bricks-dither.indexes", 160, 120}};

TEST(LZWCorpus, Decodes) {
  for (const TFixture& f : kFixtures) {
    const Bytes expected = ReadFixture(f.expected);
    ASSERT_EQ(expected.size(), f.width * f.height);
    const Bytes giflzw = ReadFixture(f.stream);
    // Short sub-blocks make codes span several of them.
    for (std::size_t blockSize : {255, 1, 2, 7}) {
      SCOPED_TRACE(std::string(f.stream) + " in blocks of " + std::to_string(blockSize));
      Bytes data = Framed(giflzw, blockSize);
      TDecoded result = Decode(Concat(data, {0x3B}), f.width, f.height);
      EXPECT_EQ(result.pixels, expected);
      EXPECT_TRUE(result.warnings.empty());
      EXPECT_EQ(result.position, static_cast<std::int64_t>(data.size()));
    }
  }
}

TEST(LZWCorpus, ReEncodes) {
  for (const TFixture& f : kFixtures) {
    const Bytes pixels = ReadFixture(f.expected);
    for (int kind : {enLZW, enRLE}) {
      for (bool interlaced : {false, true}) {
        SCOPED_TRACE(std::string(f.expected) + (kind == enRLE ? " rle" : " lzw") +
                     (interlaced ? " interlaced" : ""));
        const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
        Bytes data = Encode(kind, 8, pixels, w, h, interlaced);
        EXPECT_EQ(Decode(data, f.width, f.height, interlaced).pixels, pixels);
      }
    }
  }
}

// Cut anywhere, the data decodes without reading past its end; the pixels
// before the cut are the true ones.
TEST(LZWCorpus, Truncated) {
  const Bytes expected = ReadFixture("bricks-dither.indexes");
  const Bytes data = Framed(ReadFixture("bricks-dither.indexes.giflzw"));
  for (std::size_t cut = 0; cut < data.size(); cut += 13) {
    SCOPED_TRACE(cut);
    Bytes piece(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
    TDecoded result = Decode(piece, 160, 120, false, 0);
    ASSERT_TRUE(result.error.empty());
    ASSERT_EQ(result.position, static_cast<std::int64_t>(cut));
    // About one pixel per 7 bits at most, minus a string or so at the cut.
    std::size_t sure = cut > 300 ? (cut - 300) * 8 / 12 : 0;
    ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(sure),
                           result.pixels.begin()));
  }
}

}  // namespace
}  // namespace animgraph::lzwtest
