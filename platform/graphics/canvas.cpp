/*
 * Carries out drawing and measuring calls on a device context. Operations first ask Handle() for
 * the context, which brings its font, colors and background mode in line with the canvas's, and
 * give up when there is none; those that draw then call Changed() so that listeners hear of it.
 * Draw and StretchDraw instead hand the canvas to the graphic. Color parameters may name system
 * colors, which are mostly resolved here just before use.
 */
#include "platform/graphics/canvas.h"

#include <algorithm>

#include "platform/graphics/system_draw.h"
#include "platform/graphics/text_service.h"

namespace animgraph {

// Only what changed is taken over, so a caller's own SetTextColor on the
// handle (monochrome transfers use it) survives later Handle() calls.
HDC TCanvas::Handle() {
  HDC dc = GetHandle();
  if (dc == nullptr) return nullptr;
  // A context seen for the first time is read, not overwritten: its present values become the
  // baseline for the comparisons below. SetHandle clears FSyncedDC, so even the same context is
  // read afresh after being set again.
  if (dc != FSyncedDC) {
    FSyncedDC = dc;
    FSyncedFont = dc->Font();
    FSyncedTextColor = dc->TextColor();
    FSyncedBkColor = dc->BkColor();
    FSyncedBkMode = dc->BkMode();
  }
  if (Font.LogFont() != FSyncedFont) dc->SelectFont(FSyncedFont = Font.LogFont());
  // Resolved before comparing, because the context stores plain RGB. Changing the font color from
  // clWhite to clWindow, for instance, gives 0xFFFFFF both times and causes no call.
  const TColor text = ColorToRGB(Font.Color());
  if (text != FSyncedTextColor) dc->SetTextColor(FSyncedTextColor = text);
  const TColor back = ColorToRGB(Brush.Color);
  if (back != FSyncedBkColor) dc->SetBkColor(FSyncedBkColor = back);
  const int mode = Brush.Style == bsClear ? TRANSPARENT : OPAQUE;
  if (mode != FSyncedBkMode) dc->SetBkMode(FSyncedBkMode = mode);
  return dc;
}

TRect TCanvas::ClipRect() {
  HDC dc = Handle();
  return dc ? dc->ClipBox() : TRect{};
}

void TCanvas::FillRect(const TRect& rect) {
  HDC dc = Handle();
  if (dc == nullptr || Brush.Style == bsClear) return;
  FillSolidRect(dc, rect, ColorToRGB(Brush.Color));
  Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // A pen width of 0 or less still draws a one-pixel outline.
  int pen = std::max(1, Pen.Width);
  if (Brush.Style != bsClear)
    FillSolidRect(dc, {left + pen, top + pen, right - pen, bottom - pen}, ColorToRGB(Brush.Color));
  TColor color = ColorToRGB(Pen.Color);
  // Right and bottom are exclusive: for 0, 0, 10, 8 and pen 1 the bottom edge is row 7 and the
  // right edge column 9. The min and max keep each strip inside the rectangle when the pen is
  // wider than it.
  FillSolidRect(dc, {left, top, right, std::min(bottom, top + pen)}, color);
  FillSolidRect(dc, {left, std::max(top, bottom - pen), right, bottom}, color);
  FillSolidRect(dc, {left, top, std::min(right, left + pen), bottom}, color);
  FillSolidRect(dc, {std::max(left, right - pen), top, right, bottom}, color);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& src) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), source.Handle(), src.Left, src.Top, src.Width(),
             src.Height(), CopyMode);
  Changed();
}

// The graphic reports the change itself (it knows whether it drew).
void TCanvas::Draw(int x, int y, TGraphic& graphic) {
  graphic.Draw(*this, {x, y, x + graphic.Width(), y + graphic.Height()});
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) { graphic.Draw(*this, rect); }

TColor TCanvas::Pixel(int x, int y) {
  HDC dc = Handle();
  if (dc == nullptr) return clNone;
  TRect clip = dc->ClipBox();
  // This test also protects the next line: a context without a bitmap has an empty clip box, so no
  // point gets as far as Bitmap().
  if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom) return clNone;
  return dc->Bitmap()->PixelColor(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  TRect clip = dc->ClipBox();
  if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom)
    dc->Bitmap()->SetPixelColor(x, y, ColorToRGB(color));
  Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  TextService().TextOut(dc, x, y, text);
  Changed();
}

int TCanvas::TextWidth(const std::string& text) {
  HDC dc = Handle();
  if (dc == nullptr) return 0;
  int cx = 0, cy = 0;
  TextService().Extent(dc, text, cx, cy);
  return cx;
}

int TCanvas::TextHeight(const std::string& text) {
  HDC dc = Handle();
  if (dc == nullptr) return 0;
  int cx = 0, cy = 0;
  TextService().Extent(dc, text, cx, cy);
  return cy;
}

void TCanvas::FrameRect(const TRect& rect) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  // The qualifier is needed, since the member of the same name hides the free function.
  // Brush.Style plays no part, so a bsClear brush still frames.
  animgraph::FrameRect(dc, rect, Brush.Color);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  HDC dc = Handle();
  if (dc == nullptr) return;
  animgraph::DrawFocusRect(dc, rect);
  Changed();
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace animgraph
