// The fast decoder against a plain model of the code stream rules: one bit at
// a time, a prefix walk onto a stack, one value per request. Both must agree on
// pixels, warnings, the stream position and errors for any bytes.

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "errors/error.h"
#include "errors/messages.h"
#include "lzw/encoder.h"
#include "tests/lzw/lzw_test_util.h"

namespace animgraph::lzwtest {
namespace {

// Decode asks NextIndex for one value per pixel, DecodeStep unpacks a code onto the stack when it
// is empty, and ReadCode supplies the bits. A negative value ends the picture: -1 when the data
// runs out, -2 after the end code. An object serves one stream, as its end flags are never reset.
class TModelDecoder {
 public:
  TModelDecoder(TStream& stream, const TWarningSink& warn) : FStream(stream), FWarn(warn) {}

  void Decode(std::uint8_t* pixels, std::size_t width, std::size_t height, bool interlaced,
              std::uint8_t fill) {
    // Filled first, so pixels the data does not reach keep this value.
    for (std::size_t i = 0; i < width * height; ++i) pixels[i] = fill;
    std::uint8_t m;
    if (FStream.Read(&m, 1) != 1) return;
    FRootBits = m > 8 ? 8 : m;
    FClear = 1 << FRootBits;
    // Interlaced rows start at 0, 4, 2 and 1 with steps of 8, 8, 4 and 2.
    std::size_t row = 0, step = 8;
    int pass = 0;
    bool stopped = false;
    for (std::size_t r = 0; r < height && !stopped; ++r) {
      std::size_t y = interlaced ? row : r;
      for (std::size_t x = 0; x < width; ++x) {
        int value = NextIndex();
        if (value < 0) {
          stopped = true;
          break;
        }
        pixels[y * width + x] = static_cast<std::uint8_t>(value);
      }
      row += step;
      // A loop, because a low picture can skip whole passes: with height 3, row 0 is followed by
      // 8, then 4, and only then by 2, which exists.
      while (interlaced && row >= height && r + 1 < height) {
        if (pass > 0) step /= 2;
        ++pass;
        row = step / 2;
      }
    }
    // One request past the last pixel lets an end code be consumed, which matters for the stream
    // position. The rest of the sub-blocks is skipped only if neither that code nor the terminator
    // was met.
    NextIndex();
    if (!FFinished && !FTerminator) SkipSubBlocks();
  }

 private:
  int NextIndex() {
    if (!FStack.empty()) {
      int value = FStack.back();
      FStack.pop_back();
      return value;
    }
    return DecodeStep();
  }

  int DecodeStep() {
    if (FFinished) return -2;
    int code = ReadCode(FWidth);
    if (code < 0) return code;
    if (code == FClear) {
      for (int i = 0; i < 4096; ++i) {
        FPrefix[i] = 0;
        FSuffix[i] = i < FClear ? i : 0;
      }
      // With m = 2 the clear code is 4, the end code 5, the first free code 6, the width 3 and the
      // limit 8.
      FWidth = FRootBits + 1;
      FLimit = 2 * FClear;
      FNextFree = FClear + 2;
      FStack.clear();
      // Repeated clear codes are passed over. The code after them is returned as read and adds no
      // table entry, since no string precedes it; a -1 leaves the loop the same way.
      do {
        code = ReadCode(FWidth);
        FFirst = FPrev = code;
      } while (code == FClear);
      // m = 1: the first free code is already at the limit.
      if (FNextFree >= FLimit && FLimit <= 4095) {
        // For m = 1 the free code and the limit are both 4, so the limit becomes 8 and the width
        // 3.
        FLimit *= 2;
        ++FWidth;
      }
      return code;
    }
    if (code == FClear + 1) {
      if (!FTerminator) SkipSubBlocks();
      FFinished = true;
      return -2;
    }
    const int in = code;
    // The code is not in the table yet. Its string is the previous one followed by that string's
    // first value, which is pushed first because it must come out last.
    if (code >= FNextFree) {
      FStack.push_back(FFirst);
      code = FPrev;
    }
    int steps = 0;
    while (code >= FClear) {
      FStack.push_back(FSuffix[code]);
      // A damaged stream can make an entry its own prefix. With m = 2, the codes 0, 7, 1 after a
      // clear fill entry 6, then entry 7 with prefix 7; another 7 would then walk forever.
      if (FPrefix[code] == code || ++steps > 4096) RaiseGIFError(sCircularTableEntry);
      code = FPrefix[code];
    }
    FFirst = FSuffix[code];
    FStack.push_back(FFirst);
    // Once 4096 entries exist, nothing is added and the width stays at 12 bits until a clear code.
    if (FNextFree <= 4095) {
      FPrefix[FNextFree] = FPrev;
      FSuffix[FNextFree] = FFirst;
      ++FNextFree;
      if (FNextFree >= FLimit && FLimit <= 4095) {
        FLimit *= 2;
        ++FWidth;
      }
    }
    // Keeps the code as read, not the one the walk ended on, because the next entry takes it as
    // its prefix.
    FPrev = in;
    int value = FStack.back();
    FStack.pop_back();
    return value;
  }

  int ReadCode(int width) {
    // The first request yields a clear code that is not in the data, so the table is set up even
    // if the stream does not begin with one.
    if (FFresh) {
      FFresh = false;
      return FClear;
    }
    // Refills even when exactly one code's worth of bits is left, which decides how far the stream
    // has been read. Behind the terminator such a remainder is dropped, and the warning comes only
    // if no bit was left at all.
    if (static_cast<int>(FBits.size()) <= width) {
      if (FTerminator) {
        if (FBits.empty()) FWarn(sDecoderUnderrun);
        return -1;
      }
      for (;;) {
        std::uint8_t n;
        if (FStream.Read(&n, 1) != 1) return -1;
        if (n == 0) {
          FTerminator = true;
          break;
        }
        std::uint8_t block[255];
        std::size_t got = FStream.Read(block, n);
        // The lowest bit of each byte comes first. Bits of a block cut short are still used, after
        // the warning.
        for (std::size_t i = 0; i < got * 8; ++i) FBits.push_back((block[i / 8] >> (i % 8)) & 1);
        if (got < n) {
          FWarn(sPrematureEnd);
          break;
        }
        if (static_cast<int>(FBits.size()) > width) break;
      }
    }
    // The first bit is the lowest; if too few are left, the upper bits stay 0.
    int code = 0;
    for (int i = 0; i < width && !FBits.empty(); ++i) {
      code |= FBits.front() << i;
      FBits.pop_front();
    }
    return code;
  }

  void SkipSubBlocks() {
    std::uint8_t n;
    while (FStream.Read(&n, 1) == 1 && n != 0) FStream.Seek(n, soCurrent);
  }

  TStream& FStream;
  const TWarningSink& FWarn;
  int FRootBits = 0, FClear = 0, FWidth = 0, FLimit = 0, FNextFree = 0, FPrev = 0, FFirst = 0;
  bool FFresh = true, FTerminator = false, FFinished = false;
  std::deque<int> FBits;
  std::vector<int> FStack;
  int FPrefix[4096] = {};
  int FSuffix[4096] = {};
};

TDecoded ModelDecode(const Bytes& stream, std::size_t width, std::size_t height, bool interlaced,
                     std::uint8_t fill) {
  // Runs the model through the same helper as the fast decoder, so both results are collected
  // alike.
  return DecodeWith(
      [](TStream& input, std::uint8_t* pixels, std::size_t w, std::size_t h, bool il, std::uint8_t f,
         const TWarningSink& warn) { TModelDecoder(input, warn).Decode(pixels, w, h, il, f); },
      stream, width, height, interlaced, fill);
}

// Random image data: encoder output that may be damaged, random codes, or noise.
Bytes RandomStream(std::mt19937& random, int& rootBits) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int kinds[] = {0, 1, 2, 2, 3, 3, 4, 5, 8, 8, 8, 9, 12};
  // Repeated values are drawn more often; 9 and 12 lie above the 8 that the decoder caps at.
  rootBits = kinds[pick(0, 12)];
  const int bits = rootBits > 8 ? 8 : rootBits;
  Bytes data;
  switch (pick(0, 2)) {
    case 0: {  // an encoded frame of other dimensions, perhaps damaged
      int bpp = bits < 1 ? 1 : bits;
      int w = pick(1, 40), h = pick(1, 40);
      Bytes pixels = RandomPixels(static_cast<std::size_t>(w * h), pick(1, 1 << bpp),
                                  static_cast<std::uint32_t>(random()));
      TMemoryStream out;
      EncodeLZWData(out, pick(0, 1) ? enRLE : enLZW, bpp, 1 << bpp, pixels.data(), pick(0, 1),
                    w, h);
      data = out.Bytes();
      // Takes over the code size the encoder wrote, in place of the one drawn.
      rootBits = data[0];
      // Up to three single-bit flips, all behind the first byte, so the code size stays intact.
      for (int flips = pick(0, 3); flips > 0; --flips)
        data[static_cast<std::size_t>(pick(1, static_cast<int>(data.size()) - 1))] ^=
            static_cast<std::uint8_t>(1 << pick(0, 7));
      break;
    }
    case 1: {  // random codes, clear and end codes among them
      TCodeStream codes(bits);
      int clear = 1 << bits;
      int limit = clear + 2;
      for (int n = pick(0, 3000); n > 0; --n) {
        int roll = pick(0, 99);
        // Of 100 rolls, two give a clear code and one an end code. The others reach slightly past
        // the estimated next free code, to hit strings that are not in the table yet.
        int code = roll < 2 ? clear : roll < 3 ? clear + 1 : pick(0, std::min(4095, limit + 2));
        codes.Put(code);
        limit = code == clear ? clear + 2 : limit + 1;
      }
      data = ImageData(rootBits, codes.Data(), static_cast<std::size_t>(pick(1, 255)));
      break;
    }
    default: {  // noise in sub-blocks
      Bytes noise = RandomPixels(static_cast<std::size_t>(pick(0, 600)), 256,
                                 static_cast<std::uint32_t>(random()));
      data = ImageData(rootBits, noise, static_cast<std::size_t>(pick(1, 255)));
      break;
    }
  }
  // About one stream in four is cut, possibly down to nothing.
  if (pick(0, 3) == 0) data.resize(static_cast<std::size_t>(pick(0, static_cast<int>(data.size()))));
  // Bytes behind the data make reading too far visible in the position.
  return Concat(data, {0x2C, 0x07, 0x00, 0x3B});
}

// Every case alone, or all of them through one scratch, as the frames of one
// load: what a frame left in the table must not reach the next.
class DecodeLZWModel : public testing::TestWithParam<bool> {};

TEST_P(DecodeLZWModel, AgreesWithModelOnAnyBytes) {
  // The fixed seed repeats the same cases, so a failing case number can be found again.
  std::mt19937 random(20240517);
  TLZWDecodeScratch scratch;
  TLZWDecodeScratch* shared = GetParam() ? &scratch : nullptr;
  int errors = 0, warned = 0;
  for (int i = 0; i < 6000; ++i) {
    int rootBits;
    Bytes stream = RandomStream(random, rootBits);
    // Sizes run from 0 to 47, so empty pictures occur, and they need not match the encoded frame.
    std::size_t width = random() % 48, height = random() % 48;
    bool interlaced = random() % 2;
    std::uint8_t fill = static_cast<std::uint8_t>(random());
    TDecoded fast = DecodeWith(
        [shared](TStream& input, std::uint8_t* pixels, std::size_t w, std::size_t h, bool il, std::uint8_t f,
                 const TWarningSink& warn) { DecodeLZW(input, pixels, w, h, il, f, warn, shared); },
        stream, width, height, interlaced, fill);
    TDecoded model = ModelDecode(stream, width, height, interlaced, fill);
    SCOPED_TRACE("case " + std::to_string(i) + ", m " + std::to_string(rootBits));
    ASSERT_EQ(fast.error, model.error);
    ASSERT_EQ(fast.warnings, model.warnings);
    ASSERT_EQ(fast.position, model.position);
    // After an error only the message, warnings and position have to agree, not the pixels written
    // before it.
    if (fast.error.empty()) {
      ASSERT_EQ(fast.pixels, model.pixels);
    }
    errors += !fast.error.empty();
    warned += !fast.warnings.empty();
  }
  // The mix must reach the rare paths too.
  EXPECT_GT(errors, 20);
  EXPECT_GT(warned, 200);
}

INSTANTIATE_TEST_SUITE_P(Scratch, DecodeLZWModel, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("OneScratchForAll") : std::string("EachAlone");
                         });

}  // namespace
}  // namespace animgraph::lzwtest
