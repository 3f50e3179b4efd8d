// The lossy LZW coder on pixels, a color table, a tolerance and weights taken
// from the input: its output must decode, without warnings, to exactly the
// indices it says it wrote, and each of those must be allowed in place of
// its source pixel.
//
// Free pixels (bit 5 of flags, with a transparent index) may turn
// transparent or opaque instead: what they then show must be within the
// tolerance of what they are meant to show.
//
// Input: width, height (a byte each), a flags byte (bit 0 interlaced, bits
// 1-3 bits per pixel - 1, bit 4 weights, bit 5 free pixels), the tolerance (two bytes, taken
// modulo 480 so that values past the distance's 441 come too), the
// transparent index (a byte; 255 with bit 7 of flags: none), then the
// table's colors (3 bytes an entry), then pairs of value and run length.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/decode_back.h"
#include "lzw/lossy_encoder.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

using namespace animgraph;

namespace {

[[noreturn]] void Fail(const std::string& detail) {
  std::fprintf(stderr, "lossy_fuzzer: %s\n", detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const int width = data[0] % 97 + 1, height = data[1] % 61 + 1;
  const bool interlaced = (data[2] & 1) != 0;
  const int bits = ((data[2] >> 1) & 7) + 1;
  const bool weighted = (data[2] & 0x10) != 0;
  const int colors = 1 << bits;
  TLossyOptions options;
  options.Tolerance = (data[3] | data[4] << 8) % 480;
  options.TransparentIndex = (data[2] & 0x80) != 0 && data[5] == 255 ? -1 : data[5] % colors;
  std::size_t at = 6;
  // A short table leaves some indices without a color: those stay as they are.
  const std::size_t entries = std::min<std::size_t>(colors, (size - at) / 3);
  options.Colors.assign(data + at, data + at + entries * 3);
  at += entries * 3;

  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> source(count);
  for (std::size_t i = 0; i < count;) {
    const std::uint8_t value = at < size ? static_cast<std::uint8_t>(data[at] % colors) : 0;
    std::size_t run = at + 1 < size ? data[at + 1] % 16 + 1 : count;
    at = at + 2 < size ? at + 2 : 6 + entries * 3;
    for (; run > 0 && i < count; --run) source[i++] = value;
  }
  if (weighted) {
    options.Weights.resize(count);
    for (std::size_t i = 0; i < count; ++i) options.Weights[i] = static_cast<std::uint8_t>(source[i] * 37 + i);
  }

  // Every third pixel or so is free: meant to show its own color (any for
  // a transparent one or one without a color), over another entry's.
  const bool free = (data[2] & 0x20) != 0 && options.TransparentIndex >= 0 && entries > 0;
  if (free) {
    options.Free.resize(count);
    options.Meant.resize(3 * count);
    options.Shown.resize(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
      options.Free[i] = (i * 7 + source[i]) % 3 != 0;
      const bool own = source[i] != options.TransparentIndex && source[i] < entries;
      const std::size_t meant = own ? source[i] : (i * 5) % entries;
      const std::size_t shown = (i * 11 + 3) % entries;
      for (int c = 0; c < 3; ++c) {
        options.Meant[3 * i + c] = options.Colors[3 * meant + c];
        options.Shown[3 * i + c] = options.Colors[3 * shown + c];
      }
    }
  }

  std::vector<std::uint8_t> written = source;
  TMemoryStream encoded;
  try {
    EncodeLossyLZWData(encoded, bits, colors, written.data(), interlaced, width, height, options);
  } catch (const Exception& e) {
    Fail(std::string("refused pixels within the table: ") + e.what());
  }
  const std::vector<std::uint8_t> decoded = fuzz::DecodeBack(encoded, width, height, interlaced, "lossy_fuzzer:");
  if (decoded != written) {
    std::size_t i = 0;
    while (decoded[i] == written[i]) ++i;
    Fail("the decoder reads other indices than the coder says it wrote, from pixel " + std::to_string(i));
  }

  // Past 441 every color is in reach: no two are further apart than 441.7.
  const std::int64_t limit = options.Tolerance;
  for (std::size_t i = 0; i < count; ++i) {
    const int from = source[i], to = written[i];
    if (from == to) continue;
    if (free && options.Free[i]) {
      const bool toTransparent = to == options.TransparentIndex;
      if (!toTransparent && static_cast<std::size_t>(to) >= entries) {
        Fail("free pixel " + std::to_string(i) + " took an index without a color");
      }
      const std::uint8_t* shown = toTransparent ? &options.Shown[3 * i] : &options.Colors[static_cast<std::size_t>(to) * 3];
      const int d2 = ColorDistanceSquared(&options.Meant[3 * i], shown);
      if (d2 > limit * limit) Fail("free pixel " + std::to_string(i) + " shows a color past the tolerance");
      continue;
    }
    const bool transparent = from == options.TransparentIndex || to == options.TransparentIndex;
    if (transparent) Fail("pixel " + std::to_string(i) + " changed transparency");
    if (static_cast<std::size_t>(from) >= entries || static_cast<std::size_t>(to) >= entries) {
      Fail("pixel " + std::to_string(i) + " without a color changed");
    }
    const int d2 = ColorDistanceSquared(&options.Colors[static_cast<std::size_t>(from) * 3],
                                        &options.Colors[static_cast<std::size_t>(to) * 3]);
    if (d2 > limit * limit) {
      Fail("pixel " + std::to_string(i) + " moved " + std::to_string(d2) + " (squared), past " +
           std::to_string(limit));
    }
  }
  return 0;
}
