#pragma once

// Where a button face puts its glyph and caption: pure arithmetic, so the
// placement rules can be checked without a window.

#include "platform/graphics/graphic.h"

namespace animgraph {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TContentRects {
  TRect Glyph;
  TRect Text;
};

// Places a glyph of glyphWidth x glyphHeight and a caption measured as
// textWidth x textHeight (0 x 0 for no caption) inside client. A margin of
// -1 centres glyph and caption together; a spacing of -1 spreads them
// evenly. Every division rounds toward zero, as C++ does.
TContentRects LayoutContent(const TRect& client, int glyphWidth, int glyphHeight, int textWidth, int textHeight,
                            TButtonLayout layout, int margin, int spacing);

}  // namespace animgraph
