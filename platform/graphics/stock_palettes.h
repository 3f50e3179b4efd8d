#pragma once

// Stock palettes of our display layer: the default palette of 20 static
// colors and the halftone palette. Both are fixed tables of our own.

#include "platform/graphics/gdi.h"
#include "platform/graphics/palette.h"

namespace animgraph {

// The 20 static colors a 256-color display reserves, in their classic
// order: 0..9 the dark colors, light gray, "money green" and "sky blue";
// 10..19 "cream", medium gray, dark gray and the bright colors to white.
// Shared and never freed (the stock object).
const TPalette& DefaultPalette();

// The halftone palette for dc: 256 entries, the 20 static colors at 0..9 and
// 246..255, the 216-color cube (36r + 6g + b, steps of 51) at 10..225, and
// an even ramp of 20 grays strictly between black and white at 226..245.
// The same for every context (our display has no device of its own palette);
// none for a null context, with the last error set.
TPaletteHandle CreateHalftonePalette(HDC dc);

}  // namespace animgraph
