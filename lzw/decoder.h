#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/stream.h"

namespace animgraph {

// Receives the decoder's warnings (all of severity 1).
using TWarningSink = std::function<void(const std::string& message)>;

// Decodes one frame's image data; the stream stands on the LZW minimum code size byte.
// Writes all width*height pixels once (the buffer may come uninitialized):
// pixels decoding does not reach, even after an error, get `fill`.
// Stores the low 8 bits of each value (not checked against any color table).
// Leaves the stream right after the data's zero terminator whenever the data has one.
// Raises GIFException "Circular decoder table entry" for a prefix chain that loops.
void DecodeLZW(TStream& stream, std::uint8_t* pixels, std::size_t width, std::size_t height,
               bool interlaced, std::uint8_t fill, const TWarningSink& warn);

}  // namespace animgraph
