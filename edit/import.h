#pragma once

// Import of other pictures into frames: the pieces the frame and image
// assignments share with the clipboard reader.

namespace animgraph {

class TBitmap;
class TGraphic;
class TGIFSubImage;

// Makes the pixels where mask is non-zero transparent: the frame's table is
// optimized first, then takes one more entry (black) that a new graphic
// control extension marks transparent. A table left with 0 or 256 entries
// ignores the mask; a mask that marks no pixel adds nothing. mask is
// converted to 8 bits per pixel in place.
void ApplyTransparencyMask(TGIFSubImage& frame, TBitmap& mask);

// bitmap takes graphic's size and 24 bits per pixel, and graphic is drawn on
// it at (0, 0). What graphic leaves uncovered is black.
void DrawGraphicToBitmap(TBitmap& bitmap, TGraphic& graphic);

}  // namespace animgraph
