/*
 * Keeps the control tree and what follows from it: geometry, docking, inherited font and color,
 * window handles and pending paint. Caption, color, enabled and visible setters store the new
 * value and then Perform a CM_ message, so WndProc overrides see the field already changed. An
 * invalidation climbs from a graphic control to the nearest windowed ancestor, joins that
 * control's single update rectangle and asks the form for a paint. PaintPending later takes the
 * rectangle and sends WM_ERASEBKGND and WM_PAINT with the device context in WParam. A control
 * without a handle drops invalidations, because HandleNeeded ends by invalidating the whole client
 * area.
 */
#include "platform/windows/control.h"

#include <algorithm>

#include "platform/graphics/bitmap.h"
#include "platform/windows/form.h"

namespace animgraph {
namespace {

// Disjoint input gives a zero rectangle instead of an inverted one: spans 0..10 and 20..30 would
// otherwise yield Left 20 and Right 10.
TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

}  // namespace

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
}

// The form is told before the control is unlinked, because it finds affected focus, capture and
// hover by walking Parent() links up to this control.
TControl::~TControl() {
  if (TForm* form = ParentForm(); form != nullptr && form != this) form->ControlGone(this);
  if (FParent != nullptr) FParent->RemoveControl(this);
}

// Leaving comes first: the form forgets the control while the old parent chain still stands, then
// the old parent closes the gap among its docks. Passing nullptr only detaches.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) {
    if (TForm* form = ParentForm(); form != nullptr && form != this) form->ControlGone(this);
    FParent->InvalidateRect(BoundsRect(), true);
    TWinControl* old = FParent;
    old->RemoveControl(this);
    FParent = nullptr;
    old->Realign();
  }
  FParent = parent;
  if (parent == nullptr) return;
  // FParent is already set here, since applying a pending tab order inside InsertControl needs the
  // parent's list.
  parent->InsertControl(this);
  if (FParentFont) ParentFontChanged();
  if (FParentColor && FColor != parent->Color()) {
    FColor = parent->Color();
    Perform(CM_COLORCHANGED);
  }
  // Under a parent that has no handle yet, the window waits for the parent's own HandleNeeded,
  // which goes through its children.
  if (auto* win = dynamic_cast<TWinControl*>(this); win != nullptr && parent->HandleAllocated()) win->HandleNeeded();
  parent->Realign();
  parent->InvalidateRect(BoundsRect(), true);
}

// Asked of a form without a parent, this answers the form itself, which is why callers test form
// != this before treating it as a container.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->FParent != nullptr) c = c->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

TPoint TControl::FormOrigin() const {
  TPoint p;
  // The root's own Left and Top are left out, as they do not lie in form client coordinates. A
  // button at (28, 16) in a panel at (10, 20) gives (38, 36).
  for (const TControl* c = this; c->FParent != nullptr; c = c->FParent) {
    p.X += c->FLeft;
    p.Y += c->FTop;
  }
  return p;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  const TRect old = BoundsRect();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FParent != nullptr) {
    // One rectangle covers both places: a control 10 wide moved from x 0 to x 20 repaints 0..30 of
    // the parent.
    FParent->InvalidateRect(old.Union(BoundsRect()), true);
    // Moving a docked control by hand lays the docks out again. When the parent's Realign made
    // this call, its FAligning flag ends the nested call at once.
    if (FAlign != alNone) FParent->Realign();
  }
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign) return;
  FAlign = value;
  RequestAlign();
}

void TControl::RequestAlign() {
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetEnabled(bool value) {
  if (value == FEnabled) return;
  TForm* form = ParentForm();
  // The pointer leaves while the control can still be told; disabled, it
  // hears nothing more of the mouse.
  if (!value && form != nullptr && form != this) form->MouseControlDisabling(this);
  FEnabled = value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
}

// Visibility alone is not enough: the chain has to end at a form whose window is open, so a tree
// without a form is never showing.
bool TControl::Showing() const {
  if (!FVisible) return false;
  if (FParent == nullptr) {
    auto* form = dynamic_cast<const TForm*>(this);
    return form != nullptr && form->WindowOpen();
  }
  return FParent->Showing();
}

void TControl::SetCaption(const std::string& value) {
  if (value == FCaption) return;
  FCaption = value;
  Perform(CM_TEXTCHANGED);
}

// Turning inheritance off keeps the font as it is; turning it on copies the parent's font at once.
void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (FParent == nullptr || !FParentFont) return;
  // FontChanged takes a font change as the user's own choice unless this flag is set. Without it,
  // copying the parent's font would clear FParentFont and end the inheritance.
  FUpdatingFont = true;
  FFont->Assign(&FParent->Font());
  FUpdatingFont = false;
}

void TControl::FontChanged(TObject*) {
  if (!FUpdatingFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetColor(TColor value) {
  // Cleared before the comparison, so setting the color the control already has still detaches it
  // from the parent's color.
  FParentColor = false;
  if (value == FColor) return;
  FColor = value;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
  FParentColor = value;
  if (value && FParent != nullptr && FColor != FParent->Color()) {
    FColor = FParent->Color();
    Perform(CM_COLORCHANGED);
  }
}

std::intptr_t TControl::Perform(std::uint32_t msg, std::intptr_t wparam, std::intptr_t lparam) {
  TMessage message;
  message.Msg = msg;
  message.WParam = wparam;
  message.LParam = lparam;
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_PARENTFONTCHANGED:
      ParentFontChanged();
      break;
    case CM_PARENTCOLORCHANGED:
      // The comparison stops the cascade at a child that already has the parent's color; otherwise
      // CM_COLORCHANGED carries it on to that child's own children.
      if (FParentColor && FParent != nullptr && FColor != FParent->Color()) {
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED);
      }
      break;
    case CM_ENABLEDCHANGED:
      // Only disabling matters to the form, which then takes capture, hover and focus away from
      // the control and from what it contains.
      if (!FEnabled)
        if (TForm* form = ParentForm(); form != nullptr && form != this) form->ControlChanged(this);
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      if (FParent != nullptr) {
        if (!FVisible)
          if (TForm* form = ParentForm(); form != nullptr) form->ControlChanged(this);
        // Realign skips invisible controls, so hiding a dock gives its strip to the others and
        // showing it takes the strip back.
        if (FAlign != alNone) FParent->Realign();
        FParent->InvalidateRect(BoundsRect(), true);
      }
      // The parent's invalidation reaches only the parent's layer; a windowed control has pixels
      // of its own to refresh.
      if (FVisible) Invalidate();
      break;
    default:
      break;
  }
}

void TControl::Invalidate() { InvalidateRect(ClientRect(), true); }

void TControl::InvalidateRect(const TRect& rect, bool erase) {
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    win->AddUpdate(rect, erase);
    return;
  }
  // A graphic control has no layer, so the request is clipped and moved into parent coordinates.
  // For a 40x20 label at (10, 5), {0, 0, 50, 20} becomes {10, 5, 50, 25}.
  if (FParent != nullptr) FParent->InvalidateRect(Intersect(rect, ClientRect()).Offset(FLeft, FTop), erase);
}

void TControl::Update() {
  if (TForm* form = ParentForm()) form->PaintPending();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

// Right and bottom edges are outside, so neighbors that touch never both match: with Left 28 and
// Width 133, x 160 hits and 161 does not.
bool TControl::HitTest(int x, int y) const { return x >= FLeft && x < FLeft + FWidth && y >= FTop && y < FTop + FHeight; }

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// Children go first, as whole objects, whoever owns them.
TWinControl::~TWinControl() {
  while (!FControls.empty()) delete FControls.back();
}

void TWinControl::InsertControl(TControl* control) {
  // Appending puts the newcomer on top of the z-order and, if windowed, last in the tab order.
  FControls.push_back(control);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    FTabList.push_back(win);
    // -2 means no order was asked for; -1 cannot serve as that mark because a negative order is a
    // valid request for the last place.
    if (win->FPendingTabOrder != -2) {
      const int wanted = win->FPendingTabOrder;
      win->FPendingTabOrder = -2;
      win->SetTabOrder(wanted);
    }
  }
}

void TWinControl::RemoveControl(TControl* control) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
  // Entries are compared by address without a cast of control, so this also works from ~TControl,
  // where the object no longer counts as a TWinControl.
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), control), FTabList.end());
}

// The order is the position in the parent's list and is not stored, so it shifts when siblings are
// moved, added or removed.
int TWinControl::TabOrder() const {
  if (Parent() == nullptr) return FPendingTabOrder == -2 ? -1 : FPendingTabOrder;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
  if (Parent() == nullptr) {
    FPendingTabOrder = value;
    return;
  }
  auto& list = Parent()->FTabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The index counts after the control has been taken out: in A, B, C, giving A the order 1 leaves
  // B, C and inserts at 1, so the result is B, A, C. Negative or too large values go last.
  const std::size_t at = value < 0 ? list.size() : std::min(list.size(), static_cast<std::size_t>(value));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

bool TWinControl::Focused() const {
  TForm* form = ParentForm();
  // ActiveControl survives the loss of window focus, so the window's own state has to be asked as
  // well.
  return form != nullptr && form->ActiveControl() == this && form->WindowActive();
}

bool TWinControl::CanFocus() const {
  if (!Showing()) return false;
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Enabled()) return false;
  return dynamic_cast<const TForm*>(this) == nullptr;
}

void TWinControl::SetFocus() {
  TForm* form = ParentForm();
  if (form != nullptr && CanFocus()) form->SetActiveControl(this);
}

void TWinControl::HandleNeeded() {
  if (FHandleAllocated) return;
  // A detached subtree gets no windows; only a form may be the root of one.
  if (Parent() == nullptr && dynamic_cast<TForm*>(this) == nullptr) return;
  TCreateParams params;
  CreateParams(params);
  FWindowStyle = params.Style;
  FWindowClassStyle = params.WindowClassStyle;
  FLayer = std::make_unique<TBitmap>();
  FLayer->SetSize(Width(), Height());
  // Set before CreateWnd, so that invalidations made there are accepted and a nested HandleNeeded
  // returns at once.
  FHandleAllocated = true;
  CreateWnd();
  // Iterating over a copy keeps the loop valid if a child's CreateWnd adds controls to this one.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->HandleNeeded();
  Invalidate();
}

void TWinControl::DestroyHandle() {
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->DestroyHandle();
  FLayer.reset();
  FHandleAllocated = false;
  FUpdateRect = {};
  FUpdateErase = false;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = Caption();
  params.Style = (Parent() != nullptr ? WS_CHILD : 0) | (Visible() ? WS_VISIBLE : 0) | (Enabled() ? 0 : WS_DISABLED) |
                 (FTabStop ? WS_TABSTOP : 0);
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
}

void TWinControl::SetBorderWidth(int value) {
  value = std::max(0, value);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  Realign();
  Invalidate();
}

void TWinControl::AdjustClientRect(TRect& rect) {
  // The result may be inverted, and Realign copes with that: a width of 10 with a border of 6
  // gives Left 6 and Right 4, which it treats as width 0.
  rect = {rect.Left + FBorderWidth, rect.Top + FBorderWidth, rect.Right - FBorderWidth, rect.Bottom - FBorderWidth};
}

// Top, bottom, left and right docks take their strips in that order; the
// client-aligned children fill what is left.
void TWinControl::Realign() {
  // Each SetBounds on a docked child calls back into its parent's Realign; the flag keeps that
  // from recursing.
  if (FAligning) return;
  FAligning = true;
  TRect r = ClientRect();
  AdjustClientRect(r);
  // In a 320x240 client, a top dock 30 high gets {0, 0, 320, 30}, a left dock 50 wide gets {0, 30,
  // 50, 240}, and a client child gets {50, 30, 320, 240}.
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : std::vector<TControl*>(FControls)) {
      if (c->Align() != align || !c->Visible()) continue;
      const int w = std::max(0, r.Width()), h = std::max(0, r.Height());
      switch (align) {
        case alTop:
          c->SetBounds(r.Left, r.Top, w, c->Height());
          // The height is read again after SetBounds, because an override may have settled on a
          // different one.
          r.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), w, c->Height());
          r.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), h);
          r.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), h);
          r.Right -= c->Width();
          break;
        default:
          // The remaining area is not used up here, so several client-aligned children share the
          // same rectangle.
          c->SetBounds(r.Left, r.Top, w, h);
          break;
      }
    }
  }
  FAligning = false;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  const int oldWidth = Width(), oldHeight = Height();
  TControl::SetBounds(left, top, width, height);
  // Compared after the base call, which clamps negative sizes. A plain move keeps the layer's
  // pixels and the children's layout.
  if (Width() == oldWidth && Height() == oldHeight) return;
  if (FLayer != nullptr) {
    FLayer->SetSize(Width(), Height());
    Invalidate();
  }
  Realign();
}

void TWinControl::AddUpdate(const TRect& rect, bool erase) {
  if (!FHandleAllocated) return;
  const TRect r = Intersect(rect, ClientRect());
  if (r.IsEmpty()) return;
  // {0, 0, 10, 10} and {50, 50, 60, 60} join to {0, 0, 60, 60}, and one erasing request makes the
  // whole joined area erase.
  FUpdateRect = FUpdateRect.Union(r);
  FUpdateErase = FUpdateErase || erase;
  if (TForm* form = ParentForm()) form->NotePaintPending();
}

void TWinControl::EraseBackground(HDC dc) { FillSolidRect(dc, dc->ClipBox(), ColorToRGB(Color())); }

TRect TWinControl::PaintPending() {
  if (FUpdateRect.IsEmpty() || FLayer == nullptr || FLayer->Handle() == nullptr) return {};
  const TRect area = FUpdateRect;
  const bool erase = FUpdateErase;
  // Invalidations made while painting wait for the next paint.
  FUpdateRect = {};
  FUpdateErase = false;
  TDeviceContext dc(TDeviceContext::dcDisplay);
  dc.SelectBitmap(FLayer->Handle());
  // The clip also tells the handlers what to repaint: erasing and the choice of graphic children
  // both read it back through ClipBox.
  dc.SetClipRect(area);
  dc.SelectFont(Font().LogFont());
  if (erase) Perform(WM_ERASEBKGND, reinterpret_cast<std::intptr_t>(&dc));
  Perform(WM_PAINT, reinterpret_cast<std::intptr_t>(&dc));
  return area;
}

void TWinControl::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(message.WParam));
      message.Result = 1;
      return;
    case WM_PAINT: {
      HDC dc = reinterpret_cast<HDC>(message.WParam);
      PaintWindow(dc);
      // Graphic children draw on this layer, over the control's face.
      const TRect clip = dc->ClipBox();
      for (TControl* c : FControls) {
        // Windowed children are skipped because they paint into their own layers, which the form
        // composes later.
        if (dynamic_cast<TWinControl*>(c) != nullptr || !c->Visible()) continue;
        if (Intersect(c->BoundsRect(), clip).IsEmpty()) continue;
        TCanvas canvas(dc);
        c->PaintControl(canvas);
      }
      return;
    }
    case CM_ENTER:
      if (OnEnter) OnEnter(this);
      return;
    case CM_EXIT:
      if (OnExit) OnExit(this);
      return;
    case CM_FONTCHANGED:
      // The control repaints itself first; a child that still follows its parent then copies the
      // font, and its own CM_FONTCHANGED carries the change further down.
      TControl::WndProc(message);
      for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTFONTCHANGED);
      return;
    case CM_COLORCHANGED:
      TControl::WndProc(message);
      for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTCOLORCHANGED);
      return;
    case CM_FOCUSCHANGED:
      for (TControl* c : std::vector<TControl*>(FControls)) c->WndProc(message);
      return;
    default:
      TControl::WndProc(message);
  }
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC dc) {
  FCanvas->SetHandle(dc);
  // Font and brush are set anew for each paint, so changes made to them by an earlier Paint do not
  // carry over.
  FCanvas->Font.Assign(&Font());
  FCanvas->Brush.Color = Color();
  FCanvas->Brush.Style = bsSolid;
  Paint();
  // The device context is a local of PaintPending, so the canvas must not keep it after the paint.
  FCanvas->SetHandle(nullptr);
}

}  // namespace animgraph
