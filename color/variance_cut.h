#pragma once

// A palette for a true-color picture by cutting the color cube where the
// variance falls most (Xiaolin Wu's method, on a 32-level histogram), then
// moving each entry to the mean of the colors it stands for, a few rounds
// (k-means on a 64-level histogram). Slower than the octree, and nearer to
// the picture.

#include "color/dib.h"
#include "platform/graphics/palette.h"

namespace animgraph {

// At most colors entries (1..256; fewer when the picture has fewer colors),
// from the rows of reader, which must read 24 bits per pixel.
TPaletteHandle VarianceCutPalette(TDIB& reader, int colors);

}  // namespace animgraph
