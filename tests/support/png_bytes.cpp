/*
 * Writes a PNG of zero samples without ever holding the picture: one row buffer is fed to zlib
 * once per line, and only the compressed bytes grow. The signature and chunks are put around them
 * afterwards, since a chunk's length precedes its data.
 */
#include "tests/support/png_bytes.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace animgraph::test {
namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The CRC covers the type and the data but not the length, so start is taken after the length is
// written.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> MakeZeroPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
  // Each row: filter byte 0, then the packed samples, all 0.
  const std::vector<std::uint8_t> row(1 + (std::size_t{width} * static_cast<std::size_t>(bitDepth) + 7) / 8, 0);
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<std::uint8_t> compressed;
  std::uint8_t buffer[1 << 16];
  // One pass more than there are rows: the last brings no input and only finishes the stream.
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = buffer;
      z.avail_out = sizeof buffer;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  PutBig32(header, width);
  PutBig32(header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
  Chunk(out, "IHDR", header);
  if (colorType == 3) Chunk(out, "PLTE", {0, 0, 0});
  Chunk(out, "IDAT", compressed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace animgraph::test
