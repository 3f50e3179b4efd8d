#pragma once

// The system's drawing of control parts: the 3-D push-button frame, the
// dotted focus rectangle, plain frames and the bevels of panels, in the
// system colors of color.h.

#include <cstdint>

#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

inline constexpr std::uint32_t DFC_BUTTON = 4;
inline constexpr std::uint32_t DFCS_BUTTONPUSH = 0x0010;
inline constexpr std::uint32_t DFCS_INACTIVE = 0x0100;
inline constexpr std::uint32_t DFCS_PUSHED = 0x0200;
inline constexpr std::uint32_t DFCS_CHECKED = 0x0400;
inline constexpr std::uint32_t DFCS_ADJUSTRECT = 0x2000;
inline constexpr std::uint32_t DFCS_FLAT = 0x4000;

// DFC_BUTTON with DFCS_BUTTONPUSH: the two-pixel 3-D frame of a push button
// (raised: highlight and 3-D light top-left, dark shadow and shadow
// bottom-right; DFCS_PUSHED: sunken) with the face filled in clBtnFace.
// DFCS_ADJUSTRECT shrinks rect to the face inside the frame. Answers false
// for kinds it does not draw.
bool DrawFrameControl(HDC dc, TRect& rect, std::uint32_t type, std::uint32_t state);

// The dotted focus rectangle: every other pixel of the outline inverted
// (drawing it twice restores the pixels).
void DrawFocusRect(HDC dc, const TRect& rect);

// A one-pixel outline of rect in color.
void FrameRect(HDC dc, const TRect& rect, TColor color);

// Bevel lines: width rings, top and left in topColor, bottom and right in
// bottomColor (the top-right and bottom-left corners take bottomColor); rect
// shrinks by width on every side.
void Frame3D(HDC dc, TRect& rect, TColor topColor, TColor bottomColor, int width);

}  // namespace animgraph
