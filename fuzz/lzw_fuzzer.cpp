// The LZW decoder on arbitrary image data, then both encoders on pixels
// derived from the input: decoding their output must give the pixels back.
//
// Input: width (2 bytes), height (2 bytes), a flags byte, then the image data
// for the decoder, which is also the source of the pixels for the round trip.
// Flags: bit 0 interlaced, bits 1-3 bits per pixel - 1.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/decode_back.h"
#include "lzw/decoder.h"
#include "lzw/encoder.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

using namespace animgraph;

namespace {

// Long rows and tall frames both, but not many big frames: a round trip of
// 512x512 pixels under the sanitizers takes a quarter second.
constexpr std::size_t kMaxSide = 512;
constexpr std::size_t kMaxPixels = 1 << 16;

[[noreturn]] void Fail(const std::string& detail) {
  std::fprintf(stderr, "lzw_fuzzer: %s\n", detail.c_str());
  std::abort();
}

// Runs of values, so that both encoders meet long runs and varied strings:
// each byte pair is a value and a run length.
std::vector<std::uint8_t> MakePixels(const std::uint8_t* data, std::size_t size, std::size_t count, int bits) {
  std::vector<std::uint8_t> pixels(count);
  std::uint8_t mask = static_cast<std::uint8_t>((1u << bits) - 1);
  if (size < 2) {
    for (std::size_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 / 3) & mask;
    return pixels;
  }
  std::size_t i = 0;
  std::size_t at = 0;
  while (i < count) {
    std::uint8_t value = data[at] & mask;
    std::size_t run = data[at + 1];
    run = run < 128 ? run % 8 + 1 : (run - 127) * (run - 127);
    at = at + 4 <= size ? at + 2 : 0;
    for (; run > 0 && i < count; --run) pixels[i++] = value;
  }
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::size_t width = (data[0] | data[1] << 8) % (kMaxSide + 1);
  std::size_t height = (data[2] | data[3] << 8) % (kMaxSide + 1);
  if (width * height > kMaxPixels) height = kMaxPixels / width;
  bool interlaced = (data[4] & 1) != 0;
  int bits = ((data[4] >> 1) & 7) + 1;
  const std::uint8_t* body = data + 5;
  std::size_t bodySize = size - 5;
  std::size_t count = width * height;

  // Arbitrary data: anything but a crash, a hang or a read past the data is
  // fine. Skipping a sub-block may leave the position past the end; the
  // stream allows that.
  {
    std::vector<std::uint8_t> pixels(count);
    TBytesViewStream stream(body, bodySize);
    try {
      DecodeLZW(stream, pixels.data(), width, height, interlaced, 0xAB, [](const std::string&) {});
    } catch (const Exception&) {
    }
  }

  // Round trip through both encoders.
  std::vector<std::uint8_t> pixels = MakePixels(body, bodySize, count, bits);
  for (TEncodingKind kind : {enLZW, enRLE}) {
    const char* name = kind == enRLE ? "RLE" : "LZW";
    TMemoryStream encoded;
    try {
      EncodeLZWData(encoded, kind, bits, 1 << bits, pixels.data(), interlaced, static_cast<int>(width),
                    static_cast<int>(height));
    } catch (const Exception& e) {
      Fail(std::string(name) + " refused valid pixels: " + e.what());
    }
    const std::vector<std::uint8_t> decoded =
        fuzz::DecodeBack(encoded, width, height, interlaced, std::string("lzw_fuzzer: ") + name);
    if (encoded.Position() != encoded.Size()) Fail(std::string(name) + " output was not read to its end");
    if (decoded != pixels) {
      std::size_t at = 0;
      while (decoded[at] == pixels[at]) ++at;
      Fail(std::string(name) + " round trip differs at pixel " + std::to_string(at) + " of " +
           std::to_string(width) + "x" + std::to_string(height) + " bits " + std::to_string(bits) +
           (interlaced ? " interlaced" : ""));
    }
  }
  return 0;
}
