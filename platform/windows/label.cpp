/*
 * Draws static text on a parent's canvas. Each property setter returns early on an unchanged value
 * and otherwise stores it and invalidates, so nothing is measured or cached until the next paint.
 * PaintControl then turns the current properties into DrawTextA flags and a rectangle.
 */
#include "platform/windows/label.h"

#include "platform/windows/text/text.h"

namespace animgraph {

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
  ControlStyle |= csOpaque;
}

void TLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

void TLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
  if (value == FShowAccelChar) return;
  FShowAccelChar = value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
}

std::uint32_t TLabel::TextFlags() const {
  // DT_NOPREFIX makes an ampersand print as itself; without it, the ampersand marks the next
  // character as the accelerator.
  const std::uint32_t align = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  return DT_EXPANDTABS | align | (FWordWrap ? DT_WORDBREAK : 0) | (FShowAccelChar ? 0 : DT_NOPREFIX);
}

void TLabel::WndProc(TMessage& message) { TGraphicControl::WndProc(message); }

void TLabel::PaintControl(TCanvas& canvas) {
  const TRect bounds = BoundsRect();
  if (!FTransparent) {
    canvas.Brush.Color = Color();
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(bounds);
  }
  canvas.Brush.Style = bsClear;
  canvas.Font.Assign(&Font());
  const std::uint32_t flags = TextFlags();
  TRect r = bounds;
  if (FLayout != tlTop) {
    // Measuring uses the drawing flags, so wrapping matches. With bounds 17 high and text 13,
    // spare is 4: tlCenter moves down 2, tlBottom 4. Taller text makes spare negative and starts
    // above the bounds.
    TRect measure = bounds;
    DrawTextA(canvas.Handle(), Caption(), measure, flags | DT_CALCRECT);
    const int spare = bounds.Height() - measure.Height();
    r = r.Offset(0, FLayout == tlCenter ? spare / 2 : spare);
  }
  if (Enabled()) {
    DrawTextA(canvas.Handle(), Caption(), r, flags);
  } else {
    // The highlight copy goes first, one pixel down and right, so the shadow-colored text lands on
    // top of it.
    TRect light = r.Offset(1, 1);
    canvas.Font.SetColor(clBtnHighlight);
    DrawTextA(canvas.Handle(), Caption(), light, flags);
    canvas.Font.SetColor(clBtnShadow);
    DrawTextA(canvas.Handle(), Caption(), r, flags);
  }
}

}  // namespace animgraph
