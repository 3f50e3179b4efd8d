#pragma once

#include "platform/graphics/gdi.h"

namespace animgraph {

// Copies the source rectangle onto the destination rectangle, stretched,
// leaving the destination unchanged wherever the mask bit is 1. Always true.
bool MaskedStretchBlit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                       HDC mask, int mx, int my);

}  // namespace animgraph
