#pragma once

// Window messages, their parameters and the owner-draw records, with the
// numbers the classic GUI library and its platform use, so that a control
// written for them handles the same numbers here.

#include <cstdint>

#include "platform/graphics/gdi.h"
#include "platform/graphics/graphic.h"

namespace animgraph {

class TControl;

// One message as a control's WndProc sees it. Result is what Perform answers.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// Window messages.
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;  // WParam: the HDC
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;
inline constexpr std::uint32_t WM_MEASUREITEM = 0x002C;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;  // WParam: virtual key
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;  // WParam: MK_ state, LParam: MAKELPARAM(x, y)
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;

// The GUI library's own messages.
inline constexpr std::uint32_t CM_BASE = 0xB000;
inline constexpr std::uint32_t CM_FOCUSCHANGED = CM_BASE + 7;  // LParam: the TWinControl* now focused
inline constexpr std::uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
inline constexpr std::uint32_t CM_PARENTCOLORCHANGED = CM_BASE + 9;
inline constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 11;  // 0xB00B, WParam: new value
inline constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;  // 0xB00C
inline constexpr std::uint32_t CM_COLORCHANGED = CM_BASE + 13;
inline constexpr std::uint32_t CM_FONTCHANGED = CM_BASE + 14;  // 0xB00E
inline constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 18;
inline constexpr std::uint32_t CM_MOUSEENTER = CM_BASE + 19;  // 0xB013
inline constexpr std::uint32_t CM_MOUSELEAVE = CM_BASE + 20;  // 0xB014
inline constexpr std::uint32_t CM_ENTER = CM_BASE + 26;
inline constexpr std::uint32_t CM_EXIT = CM_BASE + 27;

// Notifications the parent reflects back to the control they concern.
inline constexpr std::uint32_t CN_BASE = 0xBC00;
inline constexpr std::uint32_t CN_DRAWITEM = CN_BASE + WM_DRAWITEM;        // 0xBC2B, LParam: TDrawItemStruct*
inline constexpr std::uint32_t CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;  // 0xBC2C, LParam: TMeasureItemStruct*

// Mouse key state in WParam.
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;

// Virtual keys.
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_SHIFT = 0x10;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_MENU = 0x12;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;

// Mouse positions travel as two signed 16-bit halves.
constexpr std::intptr_t MAKELPARAM(int x, int y) {
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}
constexpr int GET_X_LPARAM(std::intptr_t l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(std::intptr_t l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

// Window and button styles.
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t BS_PUSHBUTTON = 0x00;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x01;
inline constexpr std::uint32_t BS_OWNERDRAW = 0x0B;
inline constexpr std::uint32_t BS_TYPEMASK = 0x0F;
// Window class style: the window receives double clicks.
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;

// Owner draw.
inline constexpr std::uint32_t ODT_BUTTON = 4;
inline constexpr std::uint32_t ODA_DRAWENTIRE = 0x0001;
inline constexpr std::uint32_t ODA_SELECT = 0x0002;
inline constexpr std::uint32_t ODA_FOCUS = 0x0004;
inline constexpr std::uint32_t ODS_SELECTED = 0x0001;
inline constexpr std::uint32_t ODS_GRAYED = 0x0002;
inline constexpr std::uint32_t ODS_DISABLED = 0x0004;
inline constexpr std::uint32_t ODS_CHECKED = 0x0008;
inline constexpr std::uint32_t ODS_FOCUS = 0x0010;

// Filled in by the control that receives CN_MEASUREITEM.
struct TMeasureItemStruct {
  std::uint32_t CtlType = ODT_BUTTON;
  std::uint32_t CtlID = 0;
  std::uint32_t itemID = 0;
  std::uint32_t itemWidth = 0;
  std::uint32_t itemHeight = 0;
  std::uintptr_t itemData = 0;
};

// Sent with CN_DRAWITEM for each paint of an owner-drawn button. hDC draws
// on the window surface with its origin at the control's top-left; its clip
// box is the area being repainted. rcItem is the client rectangle.
struct TDrawItemStruct {
  std::uint32_t CtlType = ODT_BUTTON;
  std::uint32_t CtlID = 0;
  std::uint32_t itemID = 0;
  std::uint32_t itemAction = ODA_DRAWENTIRE;
  std::uint32_t itemState = 0;
  TControl* hwndItem = nullptr;
  HDC hDC = nullptr;
  TRect rcItem;
  std::uintptr_t itemData = 0;
};

}  // namespace animgraph
