#pragma once

// Builders and readers for LZW image data, shared by the lzw tests.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lzw/decoder.h"
#include "lzw/encoding_kind.h"
#include "platform/base/stream.h"

namespace animgraph::lzwtest {

using Bytes = std::vector<std::uint8_t>;

// Packs codes LSB first, as the image data's bit stream does.
class TCodePacker {
 public:
  TCodePacker& Put(int code, int width) {
    for (int i = 0; i < width; ++i) {
      if (FBitCount % 8 == 0) FBytes.push_back(0);
      if ((code >> i) & 1) FBytes.back() |= static_cast<std::uint8_t>(1 << (FBitCount % 8));
      ++FBitCount;
    }
    return *this;
  }
  const Bytes& Data() const { return FBytes; }

 private:
  Bytes FBytes;
  int FBitCount = 0;
};

// Builds a code stream at the widths a decoder expects: m + 1 bits after a
// clear code (and at the start), one bit more each time the next free entry
// reaches 2^width, never more than 12.
class TCodeStream {
 public:
  explicit TCodeStream(int rootBits) : FRootBits(rootBits), FWidth(rootBits + 1) {}

  TCodeStream& Put(int code) {
    FPacker.Put(code, FWidth);
    const int clear = 1 << FRootBits;
    if (code == clear) {
      FWidth = FRootBits + 1;
      FNextFree = clear + 2;
      FAfterClear = true;
    } else if (code != clear + 1) {
      if (!FAfterClear && FNextFree < 4096 && ++FNextFree == (1 << FWidth) && FWidth < 12)
        ++FWidth;
      FAfterClear = false;
    }
    return *this;
  }
  TCodeStream& Put(std::initializer_list<int> codes) {
    for (int code : codes) Put(code);
    return *this;
  }
  int Width() const { return FWidth; }
  const Bytes& Data() const { return FPacker.Data(); }

 private:
  TCodePacker FPacker;
  int FRootBits;
  int FWidth;
  int FNextFree = (1 << FRootBits) + 2;
  bool FAfterClear = true;  // a decoder reads the start as if a clear came first
};

// The minimum code size byte, `data` cut into sub-blocks of `blockSize`, and the terminator.
inline Bytes ImageData(int minCodeSize, const Bytes& data, std::size_t blockSize = 255) {
  Bytes out{static_cast<std::uint8_t>(minCodeSize)};
  for (std::size_t i = 0; i < data.size(); i += blockSize) {
    std::size_t n = std::min(blockSize, data.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
               data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct TDecoded {
  Bytes pixels;
  std::vector<std::string> warnings;
  std::int64_t position = 0;  // where the stream was left
  std::string error;          // message of a GIFException, if one came
};

// Runs a decoder with DecodeLZW's arguments over stream and collects what it
// produced; pixels start as 0xEE so the fill shows.
using TDecoderUnderTest = std::function<void(TStream& stream, std::uint8_t* pixels, std::size_t width,
                                             std::size_t height, bool interlaced, std::uint8_t fill,
                                             const TWarningSink& warn)>;
TDecoded DecodeWith(const TDecoderUnderTest& decoder, const Bytes& stream, std::size_t width,
                    std::size_t height, bool interlaced, std::uint8_t fill);

// The library's decoder.
TDecoded Decode(const Bytes& stream, std::size_t width, std::size_t height, bool interlaced = false,
                std::uint8_t fill = 0);

struct TCode {
  int code;
  int width;
  bool operator==(const TCode& other) const { return code == other.code && width == other.width; }
};

// Reads the codes of encoder output up to the end code, tracking widths as a
// decoder does. Expects well-formed sub-blocks.
std::vector<TCode> ListCodes(const Bytes& imageData);

// The data sub-block lengths of image data, terminator excluded.
std::vector<int> BlockLengths(const Bytes& imageData);

// A memory stream that records the size of every write.
class TRecordingStream : public TMemoryStream {
 public:
  std::size_t Write(const void* buffer, std::size_t count) override {
    Writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<std::size_t> Writes;
};

Bytes Encode(int kind, int bitsPerPixel, const Bytes& pixels, int width, int height,
             bool interlaced = false, int colorCount = -1);

// Deterministic test pixels.
Bytes RandomPixels(std::size_t count, int colors, std::uint32_t seed);

}  // namespace animgraph::lzwtest
