/*
 * Draws a beveled box with an optional single-line caption and insets the area for aligned
 * children to match. Bevel setters realign before invalidating because they change that area; the
 * alignment setter only repaints, as it moves just the caption.
 */
#include "platform/windows/panel.h"

#include <algorithm>

#include "platform/graphics/system_draw.h"
#include "platform/windows/text/text.h"

namespace animgraph {

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  ControlStyle |= csAcceptsControls | csOpaque;
}

void TPanel::SetBevelInner(TBevelCut value) {
  if (value == FBevelInner) return;
  FBevelInner = value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut value) {
  if (value == FBevelOuter) return;
  FBevelOuter = value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(int value) {
  // Clamping comes before the comparison, so 0 or a negative value counts as 1.
  value = std::max(1, value);
  if (value == FBevelWidth) return;
  FBevelWidth = value;
  Realign();
  Invalidate();
}

void TPanel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

void TPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  // With both bevels on and a width of 2, each side loses 4 pixels beyond the base class's inset.
  const int bevels = (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
  rect = {rect.Left + bevels, rect.Top + bevels, rect.Right - bevels, rect.Bottom - bevels};
}

void TPanel::Paint() {
  HDC dc = Canvas().Handle();
  auto bevel = [&](TRect& r, TBevelCut cut) {
    if (cut == bvNone) return;
    const bool lowered = cut == bvLowered;
    Frame3D(dc, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, FBevelWidth);
  };
  // Every frame shrinks r in place, so the order of calls sets the nesting, and the fill and
  // caption get what remains.
  TRect r = ClientRect();
  bevel(r, FBevelOuter);
  Frame3D(dc, r, Color(), Color(), BorderWidth());
  bevel(r, FBevelInner);
  FillSolidRect(dc, r, ColorToRGB(Color()));
  if (!Caption().empty()) {
    Canvas().Brush.Style = bsClear;
    // Fetched again after the brush change, so the caption is drawn with the clear brush.
    dc = Canvas().Handle();
    const std::uint32_t align = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawTextA(dc, Caption(), r, align | DT_VCENTER | DT_SINGLELINE);
  }
}

}  // namespace animgraph
