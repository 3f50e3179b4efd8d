#pragma once

// PNG files made in the test with zlib: large pictures of few bytes, for the
// readers' budgets, without committing them.

#include <cstdint>
#include <vector>

namespace animgraph::test {

// A width x height PNG whose pixels are all 0: colorType 0 (gray) or 3
// (palette, one black entry), at bitDepth bits. Compressed as tightly as
// zlib can, so a 16384 x 16384 1-bit picture takes some 32 KB.
std::vector<std::uint8_t> MakeZeroPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType);

}  // namespace animgraph::test
