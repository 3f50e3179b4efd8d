#pragma once

#include <cstdint>

namespace animgraph {

// How image data is coded on save. Any value but enRLE selects LZW.
enum TEncodingKind : std::uint8_t { enLZW = 0, enRLE = 1 };

}  // namespace animgraph
