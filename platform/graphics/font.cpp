/*
 * Setters compare before they store, so OnChange runs only for a real change and after the new
 * value is in place. Point sizes are not stored but converted to and from Height.
 */
#include "platform/graphics/font.h"

#include "platform/base/muldiv.h"

namespace animgraph {

void TFont::Assign(const TPersistent* source) {
  if (auto* font = dynamic_cast<const TFont*>(source)) {
    if (*font == *this) return;
    FLog = font->FLog;
    FColor = font->FColor;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

void TFont::SetName(const std::string& value) {
  if (value == FLog.FaceName) return;
  FLog.FaceName = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == FLog.Height) return;
  FLog.Height = value;
  Changed();
}

// A positive Height, being a cell height, gives a negative size.
int TFont::Size() const { return -MulDiv(FLog.Height, 72, kPixelsPerInch); }

// 12 points give -(12 * 96 / 72) = -16, which Size turns back into 12.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, kPixelsPerInch, 72)); }

void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TFont::SetCharset(std::uint8_t value) {
  if (value == FLog.Charset) return;
  FLog.Charset = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FLog.Style) return;
  FLog.Style = value;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace animgraph
