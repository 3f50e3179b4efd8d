#pragma once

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

}  // namespace animgraph
