/*
 * Places a glyph and a caption inside a rectangle. The cross axis is centred first, then a margin
 * or spacing of -1 is turned into pixels, and only then does the layout set positions along the
 * main axis. Offsets stay relative to client until the result is built.
 */
#include "controls/content_layout.h"

namespace animgraph {

TContentRects LayoutContent(const TRect& client, int glyphWidth, int glyphHeight, int textWidth, int textHeight,
                            TButtonLayout layout, int margin, int spacing) {
  const int cw = client.Width();
  const int ch = client.Height();
  const int gw = glyphWidth, gh = glyphHeight;
  const int tw = textWidth, th = textHeight;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;

  int gx = 0, gy = 0, tx = 0, ty = 0;
  if (horizontal) {
    // The +1 puts an odd pixel before the item: a height of 21 with a glyph of 10 leaves 6 above
    // and 5 below.
    gy = (ch - gh + 1) / 2;
    ty = (ch - th + 1) / 2;
  } else {
    gx = (cw - gw + 1) / 2;
    tx = (cw - tw + 1) / 2;
  }

  // Nothing to space apart.
  if (tw == 0 || gw == 0) spacing = 0;

  if (margin == -1 && spacing == -1) {
    // Free room is split in three: width 100, glyph 20 and text 50 give 30 / 3 = 10.
    margin = horizontal ? (cw - (gw + tw)) / 3 : (ch - (gh + th)) / 3;
    spacing = margin;
  } else if (margin == -1) {
    margin = horizontal ? (cw - (gw + spacing + tw) + 1) / 2 : (ch - (gh + spacing + th) + 1) / 2;
  } else if (spacing == -1) {
    spacing = horizontal ? (cw - (margin + gw) - tw) / 2 : (ch - (margin + gh) - th) / 2;
  }

  switch (layout) {
    case blGlyphLeft:
      gx = margin;
      tx = gx + gw + spacing;
      break;
    case blGlyphRight:
      gx = cw - margin - gw;
      tx = gx - spacing - tw;
      break;
    case blGlyphTop:
      gy = margin;
      ty = gy + gh + spacing;
      break;
    case blGlyphBottom:
      gy = ch - margin - gh;
      ty = gy - spacing - th;
      break;
  }

  TContentRects out;
  out.Glyph = TRect{client.Left + gx, client.Top + gy, client.Left + gx + gw, client.Top + gy + gh};
  out.Text = TRect{0, 0, tw, th}.Offset(client.Left + tx, client.Top + ty);
  return out;
}

}  // namespace animgraph
