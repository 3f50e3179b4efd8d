#pragma once

// The push button. It draws the classic face itself unless CreateParams adds
// BS_OWNERDRAW; then every paint reaches the control as CN_DRAWITEM (after
// one CN_MEASUREITEM when its window is made):
//
//   class TMyButton : public TButton {
//    protected:
//     void CreateParams(TCreateParams& p) override {
//       TButton::CreateParams(p);
//       p.Style |= BS_OWNERDRAW;
//     }
//     void WndProc(TMessage& m) override {
//       if (m.Msg == CN_DRAWITEM) {
//         auto& item = *reinterpret_cast<TDrawItemStruct*>(m.LParam);
//         ... // draw with item.hDC, item.itemState & ODS_SELECTED ...
//         return;
//       }
//       TButton::WndProc(m);
//     }
//     void SetButtonStyle(bool isDefault) override { ... }
//   };
//
// Mouse: a left press captures the mouse and shows the button down while the
// pointer stays on it; the release on it clicks. An owner-drawn button treats
// WM_LBUTTONDBLCLK like the system does (no press); others press again.
// Keys: Space presses and its release clicks; the form sends Enter to the
// active default button and Esc to the Cancel button.

#include "platform/windows/control.h"

namespace animgraph {

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  const char* ClassName() const override { return "TButton"; }

  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  TModalResult ModalResult = mrNone;

  // OnClick, then the form takes ModalResult when it is set.
  void Click() override;

  // Shown down: pressed by mouse (pointer on the button) or by Space.
  bool Down() const { return FDown; }
  // The button is the active default button: the focused button, or the
  // Default one while no button has focus.
  bool Active() const { return FActive; }
  // The item state the next owner-draw request carries.
  std::uint32_t ItemState() const;
  // The measure-item record as the control filled it.
  const TMeasureItemStruct& MeasuredItem() const { return FMeasured; }

  void WndProc(TMessage& message) override;

 protected:
  // WS_CHILD | WS_TABSTOP with BS_PUSHBUTTON (BS_DEFPUSHBUTTON while
  // active), class style CS_DBLCLKS.
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  // Called when the button becomes or stops being the active default button.
  // The default look draws a dark outline then.
  virtual void SetButtonStyle(bool isDefault);
  void PaintWindow(HDC dc) override;

 private:
  friend class TForm;
  bool OwnerDrawn() const { return (WindowStyle() & BS_TYPEMASK) == BS_OWNERDRAW; }
  void UpdateActive(TWinControl* focused);
  void SetDown(bool value);
  void DrawDefaultFace(HDC dc);
  bool FDefault = false;
  bool FCancel = false;
  bool FActive = false;
  bool FDown = false;
  bool FMouseDown = false;  // pressed by the mouse and captured
  bool FKeyDown = false;    // pressed by Space
  TMeasureItemStruct FMeasured;
};

}  // namespace animgraph
