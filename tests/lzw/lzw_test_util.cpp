/*
 * Turns pixel buffers into LZW image data and back for the tests, and takes such data apart code
 * by code. Encode runs the library's EncodeLZWData into memory; Decode hands DecodeLZW to
 * DecodeWith, which gathers pixels, warnings, error and position in one result. ListCodes does
 * without the decoder: it joins the sub-blocks and follows the code width itself, so a test can
 * check the codes directly.
 */
#include "tests/lzw/lzw_test_util.h"

#include <random>
#include <stdexcept>

#include "errors/error.h"
#include "lzw/encoder.h"

namespace animgraph::lzwtest {

TDecoded DecodeWith(const TDecoderUnderTest& decoder, const Bytes& stream, std::size_t width,
                    std::size_t height, bool interlaced, std::uint8_t fill) {
  TDecoded result;
  result.pixels.assign(width * height, 0xEE);
  TBytesViewStream input(stream.data(), stream.size());
  try {
    decoder(input, result.pixels.data(), width, height, interlaced, fill,
            [&](const std::string& message) { result.warnings.push_back(message); });
  } catch (const GIFException& e) {
    result.error = e.Message();
  }
  // Read after the catch, so a decoder that threw still reports where it left the stream.
  result.position = input.Position();
  return result;
}

TDecoded Decode(const Bytes& stream, std::size_t width, std::size_t height, bool interlaced,
                std::uint8_t fill) {
  return DecodeWith([](TStream& input, std::uint8_t* pixels, std::size_t w, std::size_t h, bool i, std::uint8_t f,
                        const TWarningSink& warn) { DecodeLZW(input, pixels, w, h, i, f, warn); },
                    stream, width, height, interlaced, fill);
}

namespace {

// Starts at 1 to skip the code size byte; a zero length or the end of the data stops it, and a
// length that overruns the data throws.
Bytes Unblock(const Bytes& imageData) {
  Bytes data;
  std::size_t pos = 1;
  while (pos < imageData.size() && imageData[pos] != 0) {
    std::size_t n = imageData[pos];
    if (pos + 1 + n > imageData.size()) throw std::runtime_error("sub-block runs past the data");
    data.insert(data.end(), imageData.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                imageData.begin() + static_cast<std::ptrdiff_t>(pos + 1 + n));
    pos += 1 + n;
  }
  return data;
}

}  // namespace

std::vector<TCode> ListCodes(const Bytes& imageData) {
  const int rootBits = imageData.at(0);
  const int clear = 1 << rootBits;
  const Bytes data = Unblock(imageData);
  std::vector<TCode> codes;
  std::size_t bit = 0;
  int width = rootBits + 1;
  int nextFree = clear + 2;
  bool afterClear = true;
  while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back({code, width});
    if (code == clear + 1) break;
    if (code == clear) {
      width = rootBits + 1;
      nextFree = clear + 2;
      afterClear = true;
      continue;
    }
    // The first code after a clear adds no entry. With 8 root bits, nextFree goes from 258 to 512
    // over the next 254 codes, so the 256th code after a clear is the first of 10 bits. At 12 bits
    // the width stays.
    if (!afterClear && nextFree < 4096 && ++nextFree == (1 << width) && width < 12) ++width;
    afterClear = false;
  }
  return codes;
}

std::vector<int> BlockLengths(const Bytes& imageData) {
  std::vector<int> lengths;
  std::size_t pos = 1;
  while (pos < imageData.size() && imageData[pos] != 0) {
    lengths.push_back(imageData[pos]);
    pos += 1 + imageData[pos];
  }
  return lengths;
}

Bytes Encode(int kind, int bitsPerPixel, const Bytes& pixels, int width, int height,
             bool interlaced, int colorCount) {
  TMemoryStream out;
  if (colorCount < 0) colorCount = 1 << bitsPerPixel;
  EncodeLZWData(out, static_cast<TEncodingKind>(kind), bitsPerPixel, colorCount,
                pixels.empty() ? nullptr : pixels.data(), interlaced, width, height);
  return out.Bytes();
}

// The same seed repeats the pixels within one standard library; colors must be 1 to 256 for an
// index to fit its byte.
Bytes RandomPixels(std::size_t count, int colors, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, colors - 1);
  Bytes pixels(count);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(pick(random));
  return pixels;
}

}  // namespace animgraph::lzwtest
