#pragma once

// A small window library in the classic style, on the GUI thread only.
//
//   auto* form = new TForm(Application);   // owners delete what they own
//   form->SetCaption("Demo");
//   form->SetClientSize(343, 158);
//   auto* button = new TButton(form);
//   button->SetParent(form);
//   button->SetBounds(28, 16, 133, 57);
//   button->SetCaption("Push me!");
//   button->OnClick = [](TObject*) { ... };
//   Application->Run();                    // shows the main form
//
// Windowed controls (TWinControl) keep a layer bitmap of their own that the
// form composes onto its window surface; graphic controls (TLabel) draw on
// their parent's layer. Paint requests are coalesced per windowed control:
// the clip box of the paint is the bounding box of what was invalidated.
//
// A subclass takes messages by overriding WndProc: it handles the numbers it
// wants and hands the others (or all, before or after its own work) to the
// base class's WndProc. Perform sends one message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/base/component.h"
#include "platform/graphics/font.h"
#include "platform/windows/messages.h"

namespace animgraph {

class TBitmap;
class TForm;
class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

using TControlStyle = std::uint32_t;
inline constexpr TControlStyle csAcceptsControls = 1u << 0;
inline constexpr TControlStyle csCaptureMouse = 1u << 1;
inline constexpr TControlStyle csDesignInteractive = 1u << 2;
inline constexpr TControlStyle csClickEvents = 1u << 3;
inline constexpr TControlStyle csFramed = 1u << 4;
inline constexpr TControlStyle csSetCaption = 1u << 5;
inline constexpr TControlStyle csOpaque = 1u << 6;
inline constexpr TControlStyle csDoubleClicks = 1u << 7;
inline constexpr TControlStyle csFixedWidth = 1u << 8;
inline constexpr TControlStyle csFixedHeight = 1u << 9;
inline constexpr TControlStyle csNoDesignVisible = 1u << 10;
inline constexpr TControlStyle csReplicatable = 1u << 11;
inline constexpr TControlStyle csNoStdEvents = 1u << 12;
inline constexpr TControlStyle csDisplayDragImage = 1u << 13;
inline constexpr TControlStyle csReflector = 1u << 14;  // 0x4000

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint& o) const { return X == o.X && Y == o.Y; }
};

// What a windowed control asks of its window when it is made.
struct TCreateParams {
  std::string Caption;
  std::uint32_t Style = 0;    // WS_ and BS_ bits
  std::uint32_t ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::uint32_t WindowClassStyle = 0;  // CS_DBLCLKS
  std::string WinClassName;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  // Leaves its parent (and the form's focus, capture and hover) first.
  ~TControl() override;
  const char* ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);
  // The form this control is on; none while it has no parent chain to one.
  TForm* ParentForm() const;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  // In the parent's client coordinates.
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  // The client origin in the form's client coordinates.
  TPoint FormOrigin() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);  // sends CM_ENABLEDCHANGED on a change
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);  // sends CM_VISIBLECHANGED on a change
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to a shown form visible too.
  bool Showing() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);  // sends CM_TEXTCHANGED on a change

  // Changing the font sends CM_FONTCHANGED (and clears ParentFont).
  TFont& Font() { return *FFont; }
  const TFont& Font() const { return *FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  TColor Color() const { return FColor; }
  void SetColor(TColor value);  // sends CM_COLORCHANGED on a change
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);

  bool ShowHint = false;
  bool ParentShowHint = true;
  std::string Hint;
  TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;

  // Sends one message to WndProc and answers its Result.
  std::intptr_t Perform(std::uint32_t msg, std::intptr_t wparam = 0, std::intptr_t lparam = 0);
  // The message hook. The default handles the CM_ notifications of this
  // class (font, color and parent changes, invalidating) and ignores the rest.
  virtual void WndProc(TMessage& message);

  // Repaints everything on the next paint, erasing the background first.
  void Invalidate();
  // Repaints rect (client coordinates) on the next paint; without erase the
  // old pixels stay under the new paint.
  void InvalidateRect(const TRect& rect, bool erase);
  // Paints what is pending on this control's form now.
  void Update();
  void Repaint() {
    Invalidate();
    Update();
  }

  // The palette the control wants realized when it paints; none by default.
  virtual const TPalette* GetPalette() { return nullptr; }

  // Sends OnClick.
  virtual void Click();
  TNotifyEvent OnClick;

  // Is (x, y) (parent client coordinates) on the control?
  bool HitTest(int x, int y) const;

 protected:
  // Paints a graphic control: canvas draws on the parent's layer in the
  // parent's client coordinates (so at BoundsRect()), clipped to what is
  // repainted. Windowed controls paint through PaintWindow instead.
  virtual void PaintControl(TCanvas&) {}
  // Keeps its place when the parent's client area changes (alignment).
  virtual void RequestAlign();
  friend class TWinControl;
  friend class TForm;

 private:
  void ParentFontChanged();
  void FontChanged(TObject*);
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FEnabled = true;
  bool FVisible = true;
  std::string FCaption;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FUpdatingFont = false;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
};

// A control with a window: children, keyboard focus, tab order, a layer the
// form composes, and paint requests.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;
  const char* ClassName() const override { return "TWinControl"; }

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }

  // Within the parent: 0 first. Setting moves the control there (the others
  // keep their order); set before the control has a parent, it applies when
  // it gets one.
  int TabOrder() const;
  void SetTabOrder(int value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  bool Focused() const;
  // Visible, enabled, on a shown form, parents showing and enabled.
  virtual bool CanFocus() const;
  void SetFocus();
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // The window is made when the control first shows on a shown form:
  // CreateParams, then (for owner-drawn buttons) CN_MEASUREITEM.
  bool HandleAllocated() const { return FHandleAllocated; }
  void HandleNeeded();
  // The style the window was made with (CreateParams' Style).
  std::uint32_t WindowStyle() const { return FWindowStyle; }
  std::uint32_t WindowClassStyle() const { return FWindowClassStyle; }

  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  // Places the aligned children again.
  void Realign();
  void SetBounds(int left, int top, int width, int height) override;

  // The pending paint: bounding box of what was invalidated (client
  // coordinates) and whether it erases; empty when none.
  TRect UpdateRect() const { return FUpdateRect; }
  bool UpdateErases() const { return FUpdateErase; }

  // The control's own pixels (its client area); none before its window.
  TBitmap* Layer() { return FLayer.get(); }

  void WndProc(TMessage& message) override;

 protected:
  virtual void CreateParams(TCreateParams& params);
  // After the window is made.
  virtual void CreateWnd() {}
  // Shrinks rect (initially the client rectangle) to where aligned children
  // go: by BorderWidth here.
  virtual void AdjustClientRect(TRect& rect);
  // WM_ERASEBKGND: fills dc's clip box with the control's color.
  virtual void EraseBackground(HDC dc);
  // WM_PAINT: the control's own face; dc draws on its layer, origin at its
  // top-left, clipped to the area repainted.
  virtual void PaintWindow(HDC) {}
  // The window's style changes without making it again.
  void ChangeWindowStyle(std::uint32_t style) { FWindowStyle = style; }

 private:
  friend class TControl;
  friend class TForm;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void AddUpdate(const TRect& rect, bool erase);
  // Paints the pending area (and the graphic children in it); answers it
  // in the control's client coordinates.
  TRect PaintPending();
  void DestroyHandle();
  std::vector<TControl*> FControls;         // z-order, first at the bottom
  std::vector<TWinControl*> FTabList;       // tab order
  bool FTabStop = false;
  int FPendingTabOrder = -2;  // asked for before the control had a parent
  int FBorderWidth = 0;
  bool FHandleAllocated = false;
  std::uint32_t FWindowStyle = 0;
  std::uint32_t FWindowClassStyle = 0;
  std::unique_ptr<TBitmap> FLayer;
  TRect FUpdateRect;
  bool FUpdateErase = false;
  bool FAligning = false;
};

// A windowed control that paints itself through a canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  const char* ClassName() const override { return "TCustomControl"; }
  // Bound to the layer while Paint runs; clip rect = the area repainted.
  TCanvas& Canvas() { return *FCanvas; }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

// A control without a window of its own.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner) {}
  const char* ClassName() const override { return "TGraphicControl"; }
};

}  // namespace animgraph
