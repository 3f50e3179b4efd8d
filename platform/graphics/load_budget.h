#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/exception.h"

namespace animgraph {

// What reading one picture file may allocate for its pixels, in bytes of the
// rows the reader builds (a 24-bit pixel costs 3): a header alone may ask
// for gigabytes, and a few kilobytes of compressed data can fill them. The
// same number as a GIF load's pixel budget, whose pixels take a byte each.
inline constexpr std::size_t kDefaultMaxLoadBytes = std::size_t{1} << 28;

// The bytes of height rows of width pixels, each row 32-bit aligned.
inline std::uint64_t PixelRowBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel) {
  return (width * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4 * height;
}

// Raises EInvalidGraphic "Image too large" when bytes pass budget.
inline void CheckLoadBytes(std::uint64_t bytes, std::uint64_t budget) {
  if (bytes > budget) throw EInvalidGraphic("Image too large");
}

}  // namespace animgraph
