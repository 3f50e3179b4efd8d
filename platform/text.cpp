/*
 * Answers text calls without drawing anything: sizes come back empty, metrics fail and no font
 * file is named.
 */
#include "platform/text.h"

namespace animgraph {

// Placeholder until the FreeType renderer lands: measures nothing.
int DrawTextA(HDC dc, const std::string&, TRect& rect, std::uint32_t format) {
  if (dc == nullptr) return 0;
  // The rectangle shrinks onto its top-left corner: 10,20,110,40 becomes 10,20,10,20.
  if (format & DT_CALCRECT) {
    rect.Right = rect.Left;
    rect.Bottom = rect.Top;
  }
  return 0;
}
void TextOutA(HDC, int, int, const std::string&) {}
TSize GetTextExtent(HDC, const std::string&) { return {}; }
bool GetTextMetrics(HDC, TTextMetric& metric) {
  metric = {};
  return false;
}
std::string FontFileFor(const TLogFont&) { return {}; }

}  // namespace animgraph
