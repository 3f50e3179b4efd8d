/*
 * Draws control frames from solid fills one pixel thick, and the focus rectangle by inverting
 * pixels directly in the bitmap. For raised and sunken buttons DrawFrameControl nests two Frame3D
 * rings; each call shrinks the working rectangle, so the next ring and the face fill start inside
 * it. Right and bottom are exclusive, which makes Right - 1 the last column.
 */
#include "platform/graphics/system_draw.h"

#include <algorithm>

namespace animgraph {
namespace {

TRect Inflate(const TRect& r, int d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

bool Inside(const TRect& clip, int x, int y) {
  return x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
}

}  // namespace

void Frame3D(HDC dc, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  const TColor top = ColorToRGB(topColor), bottom = ColorToRGB(bottomColor);
  // A width too large for the rectangle ends when rect runs empty: {0, 0, 4, 4} takes two rings,
  // becoming {1, 1, 3, 3} and then {2, 2, 2, 2}.
  for (; width > 0 && !rect.IsEmpty(); --width) {
    const TRect& r = rect;
    FillSolidRect(dc, {r.Left, r.Top, r.Left + 1, r.Bottom}, top);
    FillSolidRect(dc, {r.Left, r.Top, r.Right - 1, r.Top + 1}, top);
    FillSolidRect(dc, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottom);
    FillSolidRect(dc, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottom);
    rect = Inflate(rect, -1);
  }
}

bool DrawFrameControl(HDC dc, TRect& rect, std::uint32_t type, std::uint32_t state) {
  // The low five bits select the kind of button; the flags from 0x0100 up do not affect this test.
  if (type != DFC_BUTTON || (state & 0x1F) != DFCS_BUTTONPUSH) return false;
  // Frame3D shrinks what it is given, so it works on a copy; rect itself changes only under
  // DFCS_ADJUSTRECT, and does so even for a null dc.
  TRect r = rect;
  if (dc != nullptr) {
    if (state & DFCS_FLAT) {
      Frame3D(dc, r, clBtnShadow, clBtnShadow, 1);
      r = Inflate(r, -1);
    } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
      Frame3D(dc, r, cl3DDkShadow, clBtnHighlight, 1);
      Frame3D(dc, r, clBtnShadow, cl3DLight, 1);
    } else {
      Frame3D(dc, r, clBtnHighlight, cl3DDkShadow, 1);
      Frame3D(dc, r, cl3DLight, clBtnShadow, 1);
    }
    FillSolidRect(dc, r, ColorToRGB(clBtnFace));
  }
  if (state & DFCS_ADJUSTRECT) rect = Inflate(rect, -2);
  return true;
}

void DrawFocusRect(HDC dc, const TRect& rect) {
  if (dc == nullptr || dc->Bitmap() == nullptr || rect.IsEmpty()) return;
  TPixelMap& map = *dc->Bitmap();
  const TRect clip = dc->ClipBox();
  auto invert = [&](int x, int y) {
    // Every other pixel, counted from the top-left corner.
    if (((x - rect.Left) + (y - rect.Top)) & 1) return;
    // The pattern is counted from rect and not from the clip, so drawing through a different clip
    // box hits the same pixels.
    if (!Inside(clip, x, y)) return;
    map.SetPixelColor(x, y, map.PixelColor(x, y) ^ 0xFFFFFF);
  };
  // Each outline pixel must be inverted just once, since a second XOR would undo the first.
  // One-pixel-high or one-pixel-wide rectangles therefore skip the opposite edge, and the side
  // loop leaves out the corner rows.
  for (int x = rect.Left; x < rect.Right; ++x) {
    invert(x, rect.Top);
    if (rect.Bottom - 1 > rect.Top) invert(x, rect.Bottom - 1);
  }
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    invert(rect.Left, y);
    if (rect.Right - 1 > rect.Left) invert(rect.Right - 1, y);
  }
}

void FrameRect(HDC dc, const TRect& rect, TColor color) {
  if (dc == nullptr || rect.IsEmpty()) return;
  const TColor c = ColorToRGB(color);
  FillSolidRect(dc, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, c);
  FillSolidRect(dc, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, c);
  FillSolidRect(dc, {rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1}, c);
  FillSolidRect(dc, {rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1}, c);
}

}  // namespace animgraph
