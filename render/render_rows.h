#pragma once

// What the plain and the dithered frame builds share about their rows.

#include <cstdint>

#include "platform/base/muldiv.h"

namespace animgraph {

// Frames above this many pixels are kept device-independent.
inline constexpr long kLargeFramePixels = 500000;

// Bytes of a mask row: rows are padded to 16 bits.
inline int MaskStride(int width) { return (width + 15) / 16 * 2; }

inline std::uint8_t RowPercent(int y, int height) { return static_cast<std::uint8_t>(MulDiv(y, 100, height)); }

}  // namespace animgraph
