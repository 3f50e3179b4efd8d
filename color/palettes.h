#pragma once

// Fixed palettes the color reduction code maps pixels onto. The lookups
// compute indices from these layouts, so each layout is fixed here.

#include "platform/palette.h"

namespace animgraph {

// The 216-color web cube: entry 36r + 6g + b is (51r, 51g, 51b) for r, g, b
// in 0..5, red varying slowest; flags 0.
TPaletteHandle WebCubePalette();

}  // namespace animgraph
