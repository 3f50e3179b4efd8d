#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw/encoding_kind.h"
#include "platform/base/stream.h"

namespace animgraph {

// Writes the whole image data of one frame: min code size byte, sub-blocks, terminator.
// enRLE selects the run-length encoder, any other kind LZW. bitsPerPixel below 2 is
// written as 2. Raises GIFException "Color not in color table" for a pixel index
// >= colorCount. With keepFullTable, a frame whose LZW table fills is also
// coded keeping the full table, and the smaller of the two is written.
void EncodeLZWData(TStream& target, TEncodingKind kind, int bitsPerPixel, int colorCount,
                   const std::uint8_t* pixels, bool interlaced, int width, int height, bool keepFullTable = false);

// The bytes EncodeLZWData would write for LZW, counted and not kept. Where
// they come to limit or more, the answer is some count of at least limit:
// coding stops soon after passing it.
std::size_t LZWDataSize(int bitsPerPixel, int colorCount, const std::uint8_t* pixels, bool interlaced, int width,
                        int height, std::size_t limit = SIZE_MAX);

}  // namespace animgraph
