/*
 * Runs a top-level window: it turns input events into control messages, tracks focus, capture and
 * hover, and composes the controls' layers onto one surface. HandleInput sends mouse events to the
 * capture holder or else to the control under the pointer, while key presses pass through
 * DialogKey before they reach the active control. PaintPending lets each visible windowed control
 * paint its layer, gathers the dirty area, copies the layers in z-order and presents the result.
 * The form keeps plain pointers to controls, so ControlGone has to run while a leaving control is
 * still linked to its parents.
 */
#include "platform/windows/form.h"

#include <algorithm>
#include <cstdlib>

#include "platform/windows/application.h"
#include "platform/windows/backend.h"
#include "platform/windows/button.h"
#include "platform/threads/thread.h"

namespace animgraph {
namespace {

// A control counts as inside itself, and a null control is inside nothing. Callers can therefore
// pass a pointer that may be unset and cover a whole subtree with one test.
bool IsInside(const TControl* control, const TControl* ancestor) {
  for (const TControl* c = control; c != nullptr; c = c->Parent())
    if (c == ancestor) return true;
  return false;
}

// Every windowed control under root in tab order, each before its children.
void CollectTabOrder(TWinControl* root, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < root->ControlCount(); ++i)
    if (auto* win = dynamic_cast<TWinControl*>(root->Controls(i))) children.push_back(win);
  // Controls() runs in z-order, so the tab order has to be sorted out of TabOrder().
  std::stable_sort(children.begin(), children.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* c : children) {
    out.push_back(c);
    CollectTabOrder(c, out);
  }
}

template <class Visit>
void ForEachButton(TWinControl* root, Visit visit) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    auto* win = dynamic_cast<TWinControl*>(root->Controls(i));
    if (win == nullptr) continue;
    if (auto* button = dynamic_cast<TButton*>(win)) visit(button);
    ForEachButton(win, visit);
  }
}

// The forms alive now: a form freed by its close may be gone (freed by its
// owner) before the loop gets to it.
std::vector<TForm*>& LiveForms() {
  // Never deleted, so the list is still there for a form destroyed during static destruction.
  static std::vector<TForm*>* const forms = new std::vector<TForm*>;
  return *forms;
}

// How far apart two presses may be and still make a double click.
constexpr int kDoubleClickSlop = 2;

}  // namespace

TForm::TForm(TComponent* owner) : TCustomControl(owner) {
  // Controls start out visible, but a form waits for Show to open its window.
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  Font().SetName("Arial");
  Font().SetHeight(-11);
  SetColor(clBtnFace);
  FSurface.SetSize(Width(), Height());
  LiveForms().push_back(this);
}

TForm::~TForm() {
  auto& live = LiveForms();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The controls go while the form is still whole: they leave its focus,
  // capture and hover lists.
  FComponentState |= csDestroying;
  // With csDestroying set, ControlGone clears the form's pointers without sending CM_FOCUSCHANGED
  // through a tree that is being taken apart.
  DestroyComponents();
  Application->FormGone(this);
}

void TForm::Show() {
  SetVisible(true);
  // Showing an open form again does nothing beyond this point, so OnShow fires once per opening.
  if (FWindowOpen) return;
  FSurface.SetSize(Width(), Height());
  Application->FormShown(this);
  FWindowOpen = true;
  HandleNeeded();
  // Hide keeps the handles, so at a later Show HandleNeeded returns at once and this call is what
  // repaints the form.
  Invalidate();
  // This has to follow FWindowOpen = true: CanFocus asks Showing(), which is false for controls on
  // a closed form.
  if (FActiveControl == nullptr) SelectNext(true);
  // SelectNext sends this itself when it moves the focus; the call here covers a form with no tab
  // stop or with an active control chosen earlier.
  FocusChanged();
  if (OnShow) OnShow(this);
}

void TForm::Hide() {
  if (FWindowOpen) {
    Application->FormGone(this);
    FWindowOpen = false;
  }
  SetVisible(false);
}

void TForm::Close() {
  // Without an OnClose handler the form is only hidden. A handler can change the action through
  // the reference, and caNone keeps the window open.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  Hide();
  if (Application->MainForm() == this) Application->Terminate();
  if (action == caFree) {
    // Not while our own code is on the stack: the loop frees it later.
    TMsg message;
    message.Handler = [this] {
      auto& live = LiveForms();
      if (std::find(live.begin(), live.end(), this) != live.end()) delete this;
    };
    PostThreadMessage(GuiThreadId(), std::move(message));
  }
}

void TForm::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  TWinControl* old = FActiveControl;
  // Stored before either control is told, so Focused() and ActiveControl() already give the new
  // answer inside the handlers.
  FActiveControl = control;
  if (old != nullptr) {
    old->Perform(WM_KILLFOCUS, reinterpret_cast<std::intptr_t>(control));
    old->Perform(CM_EXIT);
  }
  // A WM_KILLFOCUS or CM_EXIT handler may move the focus again. The nested call has then told the
  // final control, and this one must not announce focus it no longer has.
  if (control != nullptr && FActiveControl == control) {
    control->Perform(WM_SETFOCUS, reinterpret_cast<std::intptr_t>(old));
    control->Perform(CM_ENTER);
  }
  FocusChanged();
}

void TForm::SetWindowActive(bool active) {
  if (active == FWindowActive) return;
  FWindowActive = active;
  // The focus stays where it is; only its control hears that the window
  // went and came back, and repaints without or with its focus marks.
  if (FActiveControl != nullptr) FActiveControl->Perform(active ? WM_SETFOCUS : WM_KILLFOCUS);
}

// TWinControl passes this message on to its children, so the whole tree learns the active control
// from LParam, which is 0 when there is none.
void TForm::FocusChanged() { Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<std::intptr_t>(FActiveControl)); }

void TForm::SelectNext(bool forward) {
  std::vector<TWinControl*> order;
  CollectTabOrder(this, order);
  std::vector<TWinControl*> stops;
  for (TWinControl* c : order)
    if (c->TabStop() && c->CanFocus()) stops.push_back(c);
  // With no tab stop available the focus stays where it is.
  if (stops.empty()) return;
  // The focus wraps at both ends: with three stops, forward from 2 gives (2 + 1) % 3 = 0 and
  // backward from 0 gives (0 + 3 - 1) % 3 = 2. Adding the size first keeps the unsigned value from
  // dropping below zero.
  auto it = std::find(stops.begin(), stops.end(), FActiveControl);
  std::size_t next;
  if (it == stops.end())
    next = forward ? 0 : stops.size() - 1;
  else if (forward)
    next = (static_cast<std::size_t>(it - stops.begin()) + 1) % stops.size();
  else
    next = (static_cast<std::size_t>(it - stops.begin()) + stops.size() - 1) % stops.size();
  SetActiveControl(stops[next]);
}

void TForm::SetCapture(TControl* control) {
  if (control == FCapture) return;
  TControl* old = FCapture;
  FCapture = control;
  // The old holder is told after the switch and finds its successor in LParam.
  if (old != nullptr) old->Perform(WM_CAPTURECHANGED, 0, reinterpret_cast<std::intptr_t>(control));
}

void TForm::ReleaseCapture(TControl* control) {
  // Only the holder can let go, and it gets no WM_CAPTURECHANGED for doing so itself; that message
  // goes to a control whose capture is taken away.
  if (FCapture == control) FCapture = nullptr;
}

TButton* TForm::ActiveDefaultButton() const {
  TButton* found = nullptr;
  ForEachButton(const_cast<TForm*>(this), [&](TButton* b) {
    // ForEachButton cannot stop early, so the null test is what keeps the first match.
    if (found == nullptr && b->Active()) found = b;
  });
  return found;
}

TButton* TForm::CancelButton() const {
  TButton* found = nullptr;
  ForEachButton(const_cast<TForm*>(this), [&](TButton* b) {
    // Hidden and disabled buttons are passed over, so another Cancel button further on can still
    // answer Esc.
    if (found == nullptr && b->Cancel() && b->Showing() && b->Enabled()) found = b;
  });
  return found;
}

// The control is being destroyed or moved, so it and its children are forgotten without a message.
// ControlChanged is the counterpart for a control that stays, and does notify.
void TForm::ControlGone(TControl* control) {
  if (IsInside(FCapture, control)) FCapture = nullptr;
  if (IsInside(FMouseControl, control)) {
    FMouseControl = nullptr;
    FMouseTold = false;
  }
  // Otherwise a new control at the same address could have its first press taken for the second
  // half of a double click.
  if (IsInside(FLastPressControl, control)) FLastPressControl = nullptr;
  if (IsInside(FActiveControl, control)) {
    FActiveControl = nullptr;
    if ((ComponentState() & csDestroying) == 0) FocusChanged();
  }
}

void TForm::ControlChanged(TControl* control) {
  if (IsInside(FCapture, control)) {
    TControl* old = FCapture;
    // Cleared before the message, so the handler already sees the capture gone and may take a new
    // one.
    FCapture = nullptr;
    old->Perform(WM_CAPTURECHANGED);
  }
  if (IsInside(FMouseControl, control)) {
    // Hidden under the pointer, it has been left: told so, or a hovering
    // control would keep its hover look when shown again.
    TControl* old = FMouseControl;
    const bool told = FMouseTold;
    FMouseControl = nullptr;
    FMouseTold = false;
    if (told) old->Perform(CM_MOUSELEAVE);
  }
  if (IsInside(FActiveControl, control)) SetActiveControl(nullptr);
}

TControl* TForm::ControlAt(int x, int y, bool allowDisabled) const {
  const TWinControl* parent = this;
  TControl* found = const_cast<TForm*>(this);
  for (;;) {
    TControl* hit = nullptr;
    // Later children lie on top, so the search runs backwards and the first hit is the one the
    // user sees.
    for (int i = parent->ControlCount() - 1; i >= 0; --i) {
      TControl* c = parent->Controls(i);
      // A disabled control lets the pointer through to what lies beneath it, or to its parent.
      if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
      if (c->HitTest(x, y)) {
        hit = c;
        break;
      }
    }
    if (hit == nullptr) return found;
    found = hit;
    auto* win = dynamic_cast<TWinControl*>(hit);
    if (win == nullptr) return found;
    // The next level tests in the hit control's own coordinates: (40, 40) over a panel at (10, 20)
    // becomes (30, 20) for its children.
    x -= hit->Left();
    y -= hit->Top();
    parent = win;
  }
}

// While a control holds the capture only it hears of entering and leaving;
// the control under the pointer when the capture ends hears of it then.
void TForm::UpdateMouseControl(int x, int y) {
  // Negative coordinates mean that the pointer is outside; HandleInput passes (-1, -1) when it
  // leaves the window.
  TControl* target = (x < 0 || y < 0) ? nullptr : ControlAt(x, y, false);
  auto tell = [&](TControl* c) { return c != nullptr && c->Enabled() && (FCapture == nullptr || FCapture == c); };
  if (target != FMouseControl) {
    TControl* old = FMouseControl;
    // FMouseTold records whether the hovered control has heard CM_MOUSEENTER. One that the pointer
    // crossed during another's capture has not, and must not get a leave without an enter.
    const bool told = FMouseTold;
    FMouseControl = target;
    FMouseTold = false;
    if (told && tell(old)) old->Perform(CM_MOUSELEAVE);
  }
  // The target is checked again because the leave handler may have changed the hover. An unchanged
  // target also gets here, which is how it hears of the pointer once a capture has ended.
  if (FMouseControl == target && !FMouseTold && tell(target)) {
    FMouseTold = true;
    target->Perform(CM_MOUSEENTER);
  }
}

// SetEnabled calls this before it clears the enabled flag, so the control still handles the leave
// as an enabled one.
void TForm::MouseControlDisabling(TControl* control) {
  if (FMouseControl != control) return;
  const bool told = FMouseTold;
  FMouseControl = nullptr;
  FMouseTold = false;
  if (told) control->Perform(CM_MOUSELEAVE);
}

void TForm::SendMouse(std::uint32_t message, const TInputEvent& event) {
  TControl* target = FCapture != nullptr ? FCapture : ControlAt(event.X, event.Y, false);
  if (target == nullptr) return;
  const TPoint origin = target->FormOrigin();
  std::uint32_t keys = event.Shift & (MK_SHIFT | MK_CONTROL);
  // HandleInput updates FMouseButtons before sending, so a press includes its own button and a
  // release no longer does.
  if (FMouseButtons & 1) keys |= MK_LBUTTON;
  if (FMouseButtons & 2) keys |= MK_RBUTTON;
  if (FMouseButtons & 4) keys |= MK_MBUTTON;
  if (message == WM_LBUTTONDOWN) {
    auto* win = dynamic_cast<TWinControl*>(target);
    // A windowed control answers with the class style its window was made with, a graphic one with
    // its ControlStyle.
    const bool wantsDouble = win != nullptr ? (win->WindowClassStyle() & CS_DBLCLKS) != 0
                                            : (target->ControlStyle & csDoubleClicks) != 0;
    // A double click cannot start another: three quick presses on one spot arrive as down, double
    // click, down. The second press may be 2 pixels off in each direction, so x 100 followed by
    // 102 still counts and 103 does not.
    const bool isDouble = wantsDouble && !FLastPressWasDouble && target == FLastPressControl &&
                          event.Time - FLastPressTime <= Application->Backend().DoubleClickTime() &&
                          std::abs(event.X - FLastPressAt.X) <= kDoubleClickSlop &&
                          std::abs(event.Y - FLastPressAt.Y) <= kDoubleClickSlop;
    FLastPressControl = target;
    FLastPressAt = {event.X, event.Y};
    FLastPressTime = event.Time;
    FLastPressWasDouble = isDouble;
    if (isDouble) message = WM_LBUTTONDBLCLK;
  }
  // Positions are relative to the target: (40, 30) on a control at (28, 16) arrives as (12, 14).
  // With the capture held they can be negative or lie beyond its size.
  target->Perform(message, static_cast<std::intptr_t>(keys), MAKELPARAM(event.X - origin.X, event.Y - origin.Y));
}

bool TForm::DialogKey(std::uint32_t key, std::uint32_t shift) {
  switch (key) {
    case VK_TAB:
      SelectNext((shift & MK_SHIFT) == 0);
      return true;
    case VK_RETURN:
      // Returning false without a usable button lets Enter reach the active control as an ordinary
      // WM_KEYDOWN.
      if (TButton* b = ActiveDefaultButton(); b != nullptr && b->Showing() && b->Enabled()) {
        b->Click();
        return true;
      }
      return false;
    case VK_ESCAPE:
      if (TButton* b = CancelButton()) {
        b->Click();
        return true;
      }
      return false;
    default:
      return false;
  }
}

void TForm::HandleInput(const TInputEvent& event) {
  const int bit = event.Button == 2 ? 2 : event.Button == 3 ? 4 : 1;
  switch (event.Kind) {
    case TInputEvent::ieMouseMove:
      FLastMouse = {event.X, event.Y};
      UpdateMouseControl(event.X, event.Y);
      SendMouse(WM_MOUSEMOVE, event);
      break;
    case TInputEvent::ieMouseDown:
      FLastMouse = {event.X, event.Y};
      // Hover is settled before the press is sent, so a control hears of the pointer entering
      // before it hears of the button.
      UpdateMouseControl(event.X, event.Y);
      FMouseButtons |= bit;
      SendMouse(bit == 1 ? WM_LBUTTONDOWN : bit == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN, event);
      break;
    case TInputEvent::ieMouseUp:
      FMouseButtons &= ~bit;
      SendMouse(bit == 1 ? WM_LBUTTONUP : bit == 2 ? WM_RBUTTONUP : WM_MBUTTONUP, event);
      // Runs after the release, since its handler may give up the capture and the control now
      // under the pointer then hears of entering.
      UpdateMouseControl(event.X, event.Y);
      break;
    case TInputEvent::ieMouseLeaveWindow:
      FLastMouse = {-1, -1};
      UpdateMouseControl(-1, -1);
      break;
    case TInputEvent::ieKeyDown:
      // Only key presses are taken as dialog keys; the matching release still goes to the active
      // control.
      if (DialogKey(event.Key, event.Shift)) break;
      (FActiveControl != nullptr ? static_cast<TControl*>(FActiveControl) : this)
          ->Perform(WM_KEYDOWN, static_cast<std::intptr_t>(event.Key));
      break;
    case TInputEvent::ieKeyUp:
      (FActiveControl != nullptr ? static_cast<TControl*>(FActiveControl) : this)
          ->Perform(WM_KEYUP, static_cast<std::intptr_t>(event.Key));
      break;
    case TInputEvent::ieClose:
      Close();
      break;
    case TInputEvent::ieFocusLost:
    case TInputEvent::ieFocusGained:
      SetWindowActive(event.Kind == TInputEvent::ieFocusGained);
      break;
    case TInputEvent::ieExpose:
      // The surface still holds the last composed picture, so it is shown again without any
      // control painting.
      if (FWindowOpen) Application->Backend().Present(*this, {0, 0, FSurface.Width(), FSurface.Height()});
      break;
  }
}

bool TForm::PaintPending() {
  // A paint that waits (an image waiting for its first frame serves
  // synchronized calls) must not start another one inside itself.
  if (FPainting) return false;
  // Cleared before the painting, so that clearing it cannot wipe out a request raised by the
  // painting itself.
  FPaintPending = false;
  if (!FWindowOpen) return false;
  FPainting = true;
  struct TDone {
    bool& Flag;
    // The destructor resets the flag on each way out, an exception included; left set, it would
    // block later paints.
    ~TDone() { Flag = false; }
  } done{FPainting};
  if (FSurface.Width() != Width() || FSurface.Height() != Height()) {
    FSurface.SetSize(Width(), Height());
    // A resized surface has to be composed in full, whatever the controls have pending.
    FDirty = {0, 0, Width(), Height()};
  }
  bool painted = false;
  // Parents before children, each in its own layer.
  auto paint = [&](auto& self, TWinControl& control, int ox, int oy) -> void {
    // A hidden control keeps its update rectangle, and so do its children, until it is visible
    // again.
    if (!control.Visible()) return;
    // The qualified name selects the painting of one control's layer, not the form-wide function
    // of the same name.
    const TRect area = control.TWinControl::PaintPending();
    if (!area.IsEmpty()) {
      FDirty = FDirty.Union(area.Offset(ox, oy));
      painted = true;
    }
    for (int i = 0; i < control.ControlCount(); ++i)
      if (auto* win = dynamic_cast<TWinControl*>(control.Controls(i)))
        self(self, *win, ox + win->Left(), oy + win->Top());
  };
  paint(paint, *this, 0, 0);
  // Tested apart from painted, because the size check above can dirty the surface when no control
  // had anything to paint.
  if (!FDirty.IsEmpty()) {
    const TRect area = FDirty;
    FDirty = {};
    ComposeArea(area);
    Application->Backend().Present(*this, area);
  }
  return painted;
}

void TForm::ComposeArea(const TRect& area) {
  if (Layer() == nullptr || Layer()->Handle() == nullptr || FSurface.Handle() == nullptr) return;
  TDeviceContext dst(TDeviceContext::dcMemory), src(TDeviceContext::dcMemory);
  dst.SelectBitmap(FSurface.Handle());
  dst.SetClipRect(area);
  src.SelectBitmap(Layer()->Handle());
  // The form's own layer goes down first and its children are copied over it from the bottom of
  // the z-order up.
  BitBlt(&dst, area.Left, area.Top, area.Width(), area.Height(), &src, area.Left, area.Top, SRCCOPY);
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* win = dynamic_cast<TWinControl*>(Controls(i))) ComposeChild(*win, area, win->Left(), win->Top());
}

void TForm::ComposeChild(TWinControl& control, const TRect& area, int ox, int oy) {
  if (!control.Visible() || control.Layer() == nullptr || control.Layer()->Handle() == nullptr) return;
  const TRect bounds{ox, oy, ox + control.Width(), oy + control.Height()};
  TRect r{std::max(area.Left, bounds.Left), std::max(area.Top, bounds.Top), std::min(area.Right, bounds.Right),
          std::min(area.Bottom, bounds.Bottom)};
  if (r.IsEmpty()) return;
  TDeviceContext dst(TDeviceContext::dcMemory), src(TDeviceContext::dcMemory);
  dst.SelectBitmap(FSurface.Handle());
  dst.SetClipRect(r);
  src.SelectBitmap(control.Layer()->Handle());
  // The source is in the child's own coordinates: for a child at (28, 16), an area starting at
  // (30, 20) is read from (2, 4) of its layer.
  BitBlt(&dst, r.Left, r.Top, r.Width(), r.Height(), &src, r.Left - ox, r.Top - oy, SRCCOPY);
  for (int i = 0; i < control.ControlCount(); ++i)
    if (auto* win = dynamic_cast<TWinControl*>(control.Controls(i)))
      ComposeChild(*win, r, ox + win->Left(), oy + win->Top());
}

void TForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE:
      Close();
      return;
    // The caption goes to the window title and is not drawn on the client area, so the base class
    // and its Invalidate are left out.
    case CM_TEXTCHANGED:
      if (FWindowOpen) Application->Backend().SetTitle(*this, Caption());
      return;
    default:
      TCustomControl::WndProc(message);
  }
}

void TForm::Paint() {}

}  // namespace animgraph
