/*
 * Turns mouse and space-bar messages into a pressed look and a Click, and paints the button or
 * asks for it to be drawn. WndProc keeps FMouseDown and FKeyDown for a press in progress and FDown
 * for the look, then passes each message on to TWinControl. Focus changes reach UpdateActive,
 * which settles whether this button is the active default.
 */
#include "platform/windows/button.h"

#include "platform/windows/form.h"
#include "platform/graphics/system_draw.h"
#include "platform/windows/text/text.h"

namespace animgraph {

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetParentColor(true);
  ControlStyle = csSetCaption | csDoubleClicks;
}

void TButton::SetDefault(bool value) {
  if (value == FDefault) return;
  FDefault = value;
  TForm* form = ParentForm();
  // The current focus is passed along because Default counts only while no button is focused.
  UpdateActive(form != nullptr ? form->ActiveControl() : nullptr);
}

void TButton::Click() {
  // Looked up before TControl::Click, so the result goes to the form the button was on when
  // clicked. ModalResult is read afterwards, so a change made during the click counts, and mrNone
  // leaves the form's result alone.
  TForm* form = ParentForm();
  TControl::Click();
  if (ModalResult != mrNone && form != nullptr) form->ModalResult = ModalResult;
}

std::uint32_t TButton::ItemState() const {
  return (FDown ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) | (Focused() ? ODS_FOCUS : 0);
}

void TButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  params.WindowClassStyle |= CS_DBLCLKS;
  params.WinClassName = "BUTTON";
}

void TButton::CreateWnd() {
  if (!OwnerDrawn()) return;
  TMeasureItemStruct item;
  item.CtlType = ODT_BUTTON;
  // The handler writes its sizes into the local item through the pointer; the copy in FMeasured
  // outlives this call.
  Perform(CN_MEASUREITEM, 0, reinterpret_cast<std::intptr_t>(&item));
  FMeasured = item;
}

// The focused button is the active default; while no button has the focus
// the one marked Default is.
void TButton::UpdateActive(TWinControl* focused) {
  if (!HandleAllocated()) return;  // the window's first focus change decides
  // With OK marked Default, focus on Cancel makes Cancel active and OK not; focus on an edit box,
  // or on nothing, gives it back to OK.
  const bool active = dynamic_cast<TButton*>(focused) != nullptr ? focused == this : FDefault;
  if (active == FActive) return;
  FActive = active;
  SetButtonStyle(active);
}

void TButton::SetButtonStyle(bool isDefault) {
  if (OwnerDrawn()) return;
  // The type is one value within BS_TYPEMASK, so the old one is cleared first; the other style
  // bits survive.
  ChangeWindowStyle((WindowStyle() & ~BS_TYPEMASK) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  Invalidate();
}

void TButton::SetDown(bool value) {
  // Mouse moves during a press call this repeatedly; only a real change repaints.
  if (value == FDown) return;
  FDown = value;
  Invalidate();
}

void TButton::WndProc(TMessage& message) {
  TForm* form = ParentForm();
  switch (message.Msg) {
    case WM_LBUTTONDBLCLK:
      // The system's owner-drawn button reports a double click instead of
      // pressing; the others press again.
      if (OwnerDrawn()) break;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (!Enabled()) break;
      SetFocus();
      if (form != nullptr) form->SetCapture(this);
      FMouseDown = true;
      SetDown(true);
      break;
    case WM_MOUSEMOVE:
      if (FMouseDown) {
        const int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        // The press goes on while the pointer is outside; only the look changes. At 75 by 25, x =
        // 74 is inside, x = 75 and x = -1 are not.
        SetDown(x >= 0 && y >= 0 && x < Width() && y < Height());
      }
      break;
    case WM_LBUTTONUP:
      if (FMouseDown) {
        const int x = GET_X_LPARAM(message.LParam), y = GET_Y_LPARAM(message.LParam);
        const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
        // Cleared before the capture is released, so a WM_CAPTURECHANGED that follows finds no
        // press to cancel. Click comes last, when the button's state is settled.
        FMouseDown = false;
        // A space bar still held keeps the button down.
        if (!FKeyDown) SetDown(false);
        if (form != nullptr) form->ReleaseCapture(this);
        if (inside) Click();
      }
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture ends the press without a Click.
      if (FMouseDown) {
        FMouseDown = false;
        if (!FKeyDown) SetDown(false);
      }
      break;
    case WM_KEYDOWN:
      // Key repeat is ignored through FKeyDown, and space does nothing during a mouse press.
      if (message.WParam == static_cast<std::intptr_t>(VK_SPACE) && Enabled() && !FKeyDown && !FMouseDown) {
        FKeyDown = true;
        SetDown(true);
      }
      break;
    case WM_KEYUP:
      // Space pressed elsewhere and released here does not click, since FKeyDown was never set.
      if (message.WParam == static_cast<std::intptr_t>(VK_SPACE) && FKeyDown) {
        FKeyDown = false;
        SetDown(false);
        Click();
      }
      break;
    case WM_SETFOCUS:
      Invalidate();
      break;
    case WM_KILLFOCUS:
      // Leaving the button cancels a held space bar without a Click.
      if (FKeyDown) {
        FKeyDown = false;
        SetDown(false);
      }
      Invalidate();
      break;
    case CM_FOCUSCHANGED:
      UpdateActive(reinterpret_cast<TWinControl*>(message.LParam));
      break;
    case CM_ENABLEDCHANGED:
      if (!Enabled()) {
        // Both presses are forgotten, so a release arriving later cannot Click a disabled button.
        FMouseDown = FKeyDown = false;
        SetDown(false);
      }
      break;
    default:
      break;
  }
  TWinControl::WndProc(message);
}

void TButton::PaintWindow(HDC dc) {
  if (!OwnerDrawn()) {
    DrawDefaultFace(dc);
    return;
  }
  TDrawItemStruct item;
  item.CtlType = ODT_BUTTON;
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = ItemState();
  item.hwndItem = this;
  item.hDC = dc;
  item.rcItem = ClientRect();
  Perform(CN_DRAWITEM, 0, reinterpret_cast<std::intptr_t>(&item));
}

// The classic face: a dark outline while default or focused, the raised
// frame (a flat shadow frame while down), the caption centred (one pixel
// right and down while down, embossed while disabled), and the dotted focus
// rectangle.
void TButton::DrawDefaultFace(HDC dc) {
  const TRect client = ClientRect();
  TRect r = client;
  if (FActive || Focused()) {
    FrameRect(dc, r, clWindowFrame);
    // Each frame takes one pixel off r: a focused 75 by 25 button goes to (1, 1, 74, 24), and
    // while down to (2, 2, 73, 23). The caption is placed from client, so these frames do not
    // shift it.
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  if (FDown) {
    FrameRect(dc, r, clBtnShadow);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    FillSolidRect(dc, r, ColorToRGB(clBtnFace));
  } else {
    DrawFrameControl(dc, r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Enabled() ? 0 : DFCS_INACTIVE));
  }
  TRect text = client;
  if (FDown) text = text.Offset(1, 1);
  dc->SelectFont(Font().LogFont());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const std::uint32_t flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (Enabled()) {
    dc->SetTextColor(Font().Color());
    DrawTextA(dc, Caption(), text, flags);
  } else {
    // The light copy goes first, one pixel right and down; drawn second, it would cover the shadow
    // text.
    TRect light = text.Offset(1, 1);
    dc->SetTextColor(clBtnHighlight);
    DrawTextA(dc, Caption(), light, flags);
    dc->SetTextColor(clBtnShadow);
    DrawTextA(dc, Caption(), text, flags);
  }
  dc->SetBkMode(oldMode);
  if (Focused()) DrawFocusRect(dc, {client.Left + 4, client.Top + 4, client.Right - 4, client.Bottom - 4});
}

}  // namespace animgraph
