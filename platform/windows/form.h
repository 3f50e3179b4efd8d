#pragma once

// A top-level window. Its width and height are those of the client area (the
// window manager adds the frame). The form composes its own layer and its
// windowed children's layers onto its window surface, which the backend
// shows; it turns the backend's input into messages: mouse messages to the
// control under the pointer (or the one holding the capture), CM_MOUSEENTER
// and CM_MOUSELEAVE when that control changes (enabled controls only), key
// messages to the focused control, Tab / Shift+Tab, Enter and Esc as dialog
// keys.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/windows/control.h"

namespace animgraph {

class TButton;
struct TInputEvent;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  const char* ClassName() const override { return "TForm"; }

  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  void SetClientWidth(int value) { SetClientSize(value, Height()); }
  void SetClientHeight(int value) { SetClientSize(Width(), value); }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value) { FBorderStyle = value; }
  // Fixed size unless bsSizeable or bsSizeToolWin.
  bool Resizable() const { return FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }

  // Opens the window (through the application's backend) and paints it.
  void Show();
  void Hide();
  // OnClose decides (caHide by default); closing the main form terminates
  // the application.
  void Close();
  bool WindowOpen() const { return FWindowOpen; }
  TNotifyEvent OnShow;
  TCloseEvent OnClose;

  TWinControl* ActiveControl() const { return FActiveControl; }
  // The window has the keyboard focus of the desktop. While it has not, the
  // active control stays but is not shown focused (no focus rectangle), as
  // desktop dialogs do; it gets WM_KILLFOCUS and, on return, WM_SETFOCUS.
  bool WindowActive() const { return FWindowActive; }
  void SetActiveControl(TWinControl* control);
  // Moves the focus to the next (or previous) control in tab order.
  void SelectNext(bool forward);
  TControl* CaptureControl() const { return FCapture; }
  void SetCapture(TControl* control);
  void ReleaseCapture(TControl* control);
  // The enabled control the pointer is over (the last one told of it).
  TControl* MouseControl() const { return FMouseControl; }
  int ModalResult = 0;  // set by a button's ModalResult

  // The window surface: what the window shows, 24 bits.
  TBitmap& Surface() { return FSurface; }

  // Paints every pending area of the form and its controls, composes it and
  // has the backend show the changed part. Answers whether anything was
  // painted.
  bool PaintPending();
  bool HasPendingPaint() const { return FPaintPending; }
  // One input event from the backend, in client coordinates.
  void HandleInput(const TInputEvent& event);

  void WndProc(TMessage& message) override;

 protected:
  void Paint() override;

 private:
  friend class TControl;
  friend class TWinControl;
  void NotePaintPending() { FPaintPending = true; }
  void ControlGone(TControl* control);
  void ControlChanged(TControl* control);  // disabled or hidden
  void MouseControlDisabling(TControl* control);
  void ComposeArea(const TRect& area);
  void ComposeChild(TWinControl& control, const TRect& area, int ox, int oy);
  TControl* ControlAt(int x, int y, bool allowDisabled) const;
  void UpdateMouseControl(int x, int y);
  void SendMouse(std::uint32_t message, const TInputEvent& event);
  bool DialogKey(std::uint32_t key, std::uint32_t shift);
  void FocusChanged();
  void SetWindowActive(bool active);
  TButton* ActiveDefaultButton() const;
  TButton* CancelButton() const;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  bool FWindowOpen = false;
  bool FWindowActive = true;  // until the window system says otherwise
  bool FPaintPending = false;
  bool FPainting = false;
  TWinControl* FActiveControl = nullptr;
  TControl* FCapture = nullptr;
  TControl* FMouseControl = nullptr;
  bool FMouseTold = false;  // FMouseControl has had its CM_MOUSEENTER
  TPoint FLastMouse{-1, -1};
  std::uint32_t FMouseButtons = 0;
  // Double clicks: the last left press.
  TControl* FLastPressControl = nullptr;
  TPoint FLastPressAt;
  std::uint32_t FLastPressTime = 0;
  bool FLastPressWasDouble = false;
  TBitmap FSurface;
  TRect FDirty;  // of the surface, not shown yet
};

}  // namespace animgraph
