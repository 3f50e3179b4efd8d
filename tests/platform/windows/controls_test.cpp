// The control library on the headless backend: layout, paints, mouse,
// keyboard focus and the message loop.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/windows/application.h"
#include "platform/windows/button.h"
#include "platform/windows/backends/headless_backend.h"
#include "platform/windows/label.h"
#include "platform/windows/panel.h"
#include "platform/threads/thread.h"

namespace animgraph {
namespace {

// The marker for pixel checks, which tell it apart from the clBtnFace background.
constexpr TColor kRed = RGB(255, 0, 0);

// An owner-drawn button that records what the platform asks of it.
class TRecordingButton : public TButton {
 public:
  using TButton::TButton;
  // One entry for each CN_DRAWITEM, newest last. Clip is read from the canvas and Item is the
  // rectangle the platform passed.
  struct TDraw {
    std::uint32_t State;
    TRect Clip;
    TRect Item;
  };
  std::vector<TDraw> Draws;
  std::vector<std::uint32_t> Messages;  // mouse and CM_ messages, in order
  std::vector<bool> Styles;             // SetButtonStyle calls
  int Measures = 0;
  int Clicks = 0;
  bool MarkOrigin = false;  // paints its own (0, 0) red

 protected:
  // The base fills in the parameters first; the style bit added afterwards is what makes the
  // platform send the measure and draw messages handled in WndProc.
  void CreateParams(TCreateParams& params) override {
    TButton::CreateParams(params);
    params.Style |= BS_OWNERDRAW;
  }
  // Records the call without passing it to the base, so Styles holds the sequence of
  // notifications: true on becoming the active default, false on losing it.
  void SetButtonStyle(bool isDefault) override { Styles.push_back(isDefault); }
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      // LParam carries the address of the platform's structure, so the size is written in place
      // for the platform to keep. MeasuredItem() lets a test read it back.
      case CN_MEASUREITEM: {
        auto& item = *reinterpret_cast<TMeasureItemStruct*>(m.LParam);
        item.itemWidth = static_cast<std::uint32_t>(Width());
        item.itemHeight = static_cast<std::uint32_t>(Height());
        ++Measures;
        return;
      }
      case CN_DRAWITEM: {
        auto& item = *reinterpret_cast<TDrawItemStruct*>(m.LParam);
        TCanvas canvas(item.hDC);
        Draws.push_back({item.itemState, canvas.ClipRect(), item.rcItem});
        // Device coordinates here start at the button's own corner, so the pixel shows on the form
        // at the button's left and top.
        if (MarkOrigin) FillSolidRect(item.hDC, {0, 0, 1, 1}, kRed);
        return;
      }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_LBUTTONUP:
      case CM_MOUSEENTER:
      case CM_MOUSELEAVE:
        // Noted before the base sees the message; the break then lets the button react as usual.
        Messages.push_back(m.Msg);
        break;
      default:
        break;
    }
    TButton::WndProc(m);
  }
  void Click() override {
    ++Clicks;
    TButton::Click();
  }
};

// A form on a fresh headless screen. Members are initialized in the order they are declared, so
// the backend is in place before the form is created. The form has no owner and is deleted by the
// destructor, together with the controls it owns.
struct Dialog {
  THeadlessBackend& Screen = UseHeadlessBackend();
  TForm* Form = new TForm(nullptr);
  // The expected rectangles in the layout tests derive from this client size.
  Dialog() { Form->SetClientSize(343, 158); }
  ~Dialog() { delete Form; }
  template <class T>
  T* Add(int left, int top, int width, int height, TWinControl* parent = nullptr) {
    // The form owns the control even when a panel is its parent, so a test need not delete it. The
    // bounds are relative to the parent.
    auto* c = new T(Form);
    c->SetParent(parent != nullptr ? parent : Form);
    c->SetBounds(left, top, width, height);
    return c;
  }
  void Show() {
    Form->Show();
    // Runs the pending paints, so that tests can read pixels and recorded draws right after Show.
    Application->RunUntilIdle();
  }
  // Takes coordinates of the form's client area, not of a control.
  TColor At(int x, int y) { return Form->Surface().Handle()->PixelColor(x, y); }
};

TEST(ControlLayout, BottomPanelAndClientLabelFollowBordersAndBevels) {
  Dialog d;
  auto* panel = d.Add<TPanel>(0, 0, 100, 76);
  panel->SetAlign(alBottom);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelOuter(bvNone);
  panel->SetBorderWidth(4);
  auto* label = new TLabel(d.Form);
  label->SetParent(panel);
  label->SetAlign(alClient);
  // The panel keeps its height of 76 and takes the form's width, so its top is 158 - 76 = 82. The
  // label is inset by the border of 4 plus one bevel of 1, which gives 5 on each side: 343 - 5 =
  // 338 and 76 - 5 = 71.
  EXPECT_EQ(panel->BoundsRect(), (TRect{0, 82, 343, 158}));
  EXPECT_EQ(label->BoundsRect(), (TRect{5, 5, 338, 71}));

  // Both bevels and a wider bevel count; the form's new size moves the dock.
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelWidth(2);
  // The inset is now 4 + 2 + 2 = 8, so the label ends at 343 - 8 = 335 and 76 - 8 = 68. After the
  // resize below, the panel's top is 100 - 76 = 24 and the label's right edge 200 - 8 = 192.
  EXPECT_EQ(label->BoundsRect(), (TRect{8, 8, 335, 68}));
  d.Form->SetClientSize(200, 100);
  EXPECT_EQ(panel->BoundsRect(), (TRect{0, 24, 200, 100}));
  EXPECT_EQ(label->BoundsRect(), (TRect{8, 8, 192, 68}));
}

TEST(ControlLayout, DocksTakeStripsInOrderAndClientFillsTheRest) {
  Dialog d;
  auto* top = d.Add<TPanel>(0, 0, 10, 20);
  auto* left = d.Add<TPanel>(0, 0, 30, 10);
  auto* client = d.Add<TPanel>(0, 0, 5, 5);
  auto* bottom = d.Add<TPanel>(0, 0, 10, 40);
  // Aligned in an order unlike the one in which the strips are taken. Top and bottom get the full
  // width, left gets the height between them (20 to 158 - 40 = 118), and the client panel gets
  // what remains, although it was aligned first.
  client->SetAlign(alClient);
  left->SetAlign(alLeft);
  bottom->SetAlign(alBottom);
  top->SetAlign(alTop);
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 343, 20}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 118, 343, 158}));
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 20, 30, 118}));
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 20, 343, 118}));
  top->Hide();  // a hidden dock gives its strip back
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 0, 343, 118}));
}

TEST(OwnerDraw, MeasureOnceThenDrawWithClientRectAndOriginAtTheButton) {
  Dialog d;
  auto* b = d.Add<TRecordingButton>(28, 16, 133, 57);
  b->MarkOrigin = true;
  d.Show();
  EXPECT_EQ(b->Measures, 1);
  EXPECT_EQ(b->MeasuredItem().itemWidth, 133u);
  EXPECT_EQ(b->MeasuredItem().itemHeight, 57u);
  ASSERT_FALSE(b->Draws.empty());
  EXPECT_EQ(b->Draws.back().Item, (TRect{0, 0, 133, 57}));
  EXPECT_EQ(b->Draws.back().Clip, (TRect{0, 0, 133, 57}));
  // The button's (0, 0) lands on the form at (28, 16); the pixel just left of it must keep the
  // form's colour.
  EXPECT_EQ(d.At(28, 16), kRed);
  EXPECT_EQ(d.At(27, 16), ColorToRGB(clBtnFace));
}

TEST(OwnerDraw, ClipIsTheBoundingBoxOfWhatWasInvalidated) {
  Dialog d;
  auto* b = d.Add<TRecordingButton>(28, 16, 133, 57);
  d.Show();
  // Without erasing, the old pixels stay; only the invalidated area is
  // repainted and presented.
  b->Draws.clear();
  b->InvalidateRect({4, 12, 29, 44}, false);
  Application->RunUntilIdle();
  ASSERT_EQ(b->Draws.size(), 1u);
  EXPECT_EQ(b->Draws[0].Clip, (TRect{4, 12, 29, 44}));
  // The presented area is in form coordinates, the clip moved by the button's position: 4 + 28 =
  // 32, 12 + 16 = 28, 29 + 28 = 57, 44 + 16 = 60.
  EXPECT_EQ(d.Screen.LastPresented(), (TRect{32, 28, 57, 60}));

  b->Draws.clear();
  b->InvalidateRect({4, 12, 29, 44}, false);
  // Both areas wait for the same paint. Their union takes the smallest left and top (4 and 2) and
  // the largest right and bottom (60 and 44).
  b->InvalidateRect({50, 2, 60, 20}, false);
  Application->RunUntilIdle();
  ASSERT_EQ(b->Draws.size(), 1u);
  EXPECT_EQ(b->Draws[0].Clip, (TRect{4, 2, 60, 44}));
}

TEST(OwnerDraw, EraseFillsWithTheParentColorAndNoEraseKeepsPixels) {
  Dialog d;
  auto* b = d.Add<TRecordingButton>(10, 10, 40, 30);
  b->MarkOrigin = true;
  d.Show();
  // The red pixel is on the surface now. With marking off, later paints leave that spot alone, so
  // its colour tells whether the background was erased.
  b->MarkOrigin = false;
  b->InvalidateRect({0, 0, 5, 5}, false);
  Application->RunUntilIdle();
  EXPECT_EQ(d.At(10, 10), kRed) << "no erase: the old pixel stays";
  b->InvalidateRect({0, 0, 5, 5}, true);
  Application->RunUntilIdle();
  EXPECT_EQ(d.At(10, 10), ColorToRGB(clBtnFace));
}

TEST(OwnerDraw, ItemStateCarriesPressedDisabledAndFocused) {
  Dialog d;
  auto* first = d.Add<TRecordingButton>(10, 10, 60, 30);
  auto* b = d.Add<TRecordingButton>(100, 10, 60, 30);
  d.Show();
  // Forces one full repaint and returns the state it was given. 0xFFFF stands for no paint at all
  // and matches none of the expected states.
  auto state = [&] {
    b->Draws.clear();
    b->Invalidate();
    Application->RunUntilIdle();
    return b->Draws.empty() ? 0xFFFFu : b->Draws.back().State;
  };
  EXPECT_EQ(state(), 0u) << "the first button took the focus";
  d.Screen.MouseMove(110, 20);
  d.Screen.MouseDown(110, 20);
  EXPECT_EQ(state(), ODS_SELECTED | ODS_FOCUS);
  d.Screen.MouseMove(5, 5);  // dragged off: up again, still captured
  EXPECT_EQ(state(), static_cast<std::uint32_t>(ODS_FOCUS));
  d.Screen.MouseUp(5, 5);
  // The focus moves away before b is disabled, so that the disabled bit is expected alone.
  first->SetFocus();
  b->SetEnabled(false);
  EXPECT_EQ(state(), static_cast<std::uint32_t>(ODS_DISABLED));
}

TEST(ButtonFocus, InactiveWindowKeepsTheFocusButDoesNotShowIt) {
  Dialog d;
  auto* b = d.Add<TRecordingButton>(10, 10, 60, 30);
  int exits = 0, enters = 0;
  b->OnExit = [&](TObject*) { ++exits; };
  b->OnEnter = [&](TObject*) { ++enters; };
  d.Show();
  ASSERT_TRUE(b->Focused());
  // Showing the form may itself raise OnEnter, so later counts are compared with this one.
  const int entersAtShow = enters;
  // The item state of the paint that follows a window event.
  auto stateAfter = [&](void (THeadlessBackend::*event)(TForm*)) {
    b->Draws.clear();
    (d.Screen.*event)(nullptr);
    Application->RunUntilIdle();
    return b->Draws.empty() ? 0xFFFFu : b->Draws.back().State;
  };
  d.Screen.KeyDown(VK_SPACE);
  ASSERT_TRUE(b->Down());

  // Losing the window lets a Space press go without a click, as losing the focus does.
  EXPECT_EQ(stateAfter(&THeadlessBackend::FocusLost), 0u);
  EXPECT_FALSE(b->Down());
  // The release arrives after the press was dropped, so it must not count as a click.
  d.Screen.KeyUp(VK_SPACE);
  EXPECT_EQ(b->Clicks, 0);
  // The form still remembers its active control and the button is still the active default; only
  // the focus state in the paint went away. That is why OnExit and OnEnter stay silent below.
  EXPECT_EQ(d.Form->ActiveControl(), b);
  EXPECT_TRUE(b->Active());

  EXPECT_EQ(stateAfter(&THeadlessBackend::FocusGained), static_cast<std::uint32_t>(ODS_FOCUS));
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(enters, entersAtShow);
}

TEST(ButtonMouse, ClickFiresOnReleaseInsideOnly) {
  struct Case {
    int ReleaseX, ReleaseY;
    int Clicks;
  };
  // The button covers x from 10 to 69 and y from 10 to 39, as right and bottom edges are
  // exclusive. So (69, 39) is its last pixel inside and (70, 20) the first one outside.
  for (const Case& c : {Case{20, 20, 1}, Case{69, 39, 1}, Case{70, 20, 0}, Case{200, 100, 0}}) {
    // A new form and screen for each case, so that one case's press is not taken as the first half
    // of a double click in the next.
    Dialog d;
    auto* b = d.Add<TRecordingButton>(10, 10, 60, 30);
    int events = 0;
    b->OnClick = [&](TObject* sender) {
      EXPECT_EQ(sender, b);
      ++events;
    };
    d.Show();
    d.Screen.MouseMove(20, 20);
    d.Screen.MouseDown(20, 20);
    EXPECT_EQ(events, 0) << "nothing on the press";
    d.Screen.MouseMove(c.ReleaseX, c.ReleaseY);
    d.Screen.MouseUp(c.ReleaseX, c.ReleaseY);
    EXPECT_EQ(events, c.Clicks) << c.ReleaseX << "," << c.ReleaseY;
    // The capture must end with the release, whether or not it clicked.
    EXPECT_EQ(d.Form->CaptureControl(), nullptr);
  }
}

TEST(ButtonMouse, SecondQuickPressNearbyIsADoubleClick) {
  Dialog d;
  auto* b = d.Add<TRecordingButton>(10, 10, 60, 30);
  auto* plain = d.Add<TButton>(100, 10, 60, 30);
  int plainClicks = 0;
  plain->OnClick = [&](TObject*) { ++plainClicks; };
  d.Show();
  // The five presses arrive as down, double click, down, down, down. Only the second is both soon
  // after and close to a plain press, and since this button does not press on a double click, four
  // clicks remain.
  d.Screen.Click(20, 20);
  d.Screen.Click(21, 21);  // soon after and close by
  d.Screen.Click(21, 21);  // the third press is a press again
  d.Screen.SkipTime(600);
  d.Screen.Click(21, 21);  // too late
  d.Screen.Click(30, 30);  // too far
  // Keeps just the presses; Messages also holds the releases and the enter notice.
  const std::vector<std::uint32_t> downs = [&] {
    std::vector<std::uint32_t> v;
    for (std::uint32_t m : b->Messages)
      if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) v.push_back(m);
    return v;
  }();
  EXPECT_EQ(downs, (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN,
                                               WM_LBUTTONDOWN}));
  // The owner-drawn button does not press on a double click; a plain one does.
  EXPECT_EQ(b->Clicks, 4);
  // Far from the last press at (30, 30), so this starts a new sequence. The second click here is a
  // double click and still counts for a plain button.
  d.Screen.Click(110, 20);
  d.Screen.Click(110, 20);
  EXPECT_EQ(plainClicks, 2);
}

TEST(ButtonMouse, EnterAndLeaveReachEnabledControlsOnly) {
  Dialog d;
  auto* a = d.Add<TRecordingButton>(10, 10, 60, 30);
  auto* b = d.Add<TRecordingButton>(100, 10, 60, 30);
  b->SetEnabled(false);
  d.Show();
  d.Screen.MouseMove(20, 20);
  d.Screen.MouseMove(25, 20);  // still inside: nothing new
  // Onto the disabled button: the first one hears the mouse leave, while b hears nothing.
  d.Screen.MouseMove(110, 20);
  d.Screen.MouseMove(5, 5);
  EXPECT_EQ(a->Messages, (std::vector<std::uint32_t>{CM_MOUSEENTER, CM_MOUSELEAVE}));
  EXPECT_TRUE(b->Messages.empty());

  // A hovered control that is disabled hears it leave first, then nothing.
  d.Screen.MouseMove(20, 20);
  // Drops the enter notice just recorded, so the leave expected below can come only from the
  // disabling.
  a->Messages.clear();
  a->SetEnabled(false);
  d.Screen.MouseMove(30, 20);
  d.Screen.MouseMove(5, 5);
  EXPECT_EQ(a->Messages, (std::vector<std::uint32_t>{CM_MOUSELEAVE}));
}

TEST(ButtonMouse, WhileCapturedOnlyTheCaptureHearsEnterAndLeave) {
  Dialog d;
  auto* a = d.Add<TRecordingButton>(10, 10, 60, 30);
  auto* b = d.Add<TRecordingButton>(100, 10, 60, 30);
  d.Show();
  d.Screen.MouseMove(20, 20);
  d.Screen.MouseDown(20, 20);
  // The press gave the first button the capture, so it hears the mouse leave while b hears nothing
  // yet. The release also goes to the first button, outside its bounds and thus without a click.
  // Only when the capture has ended does b hear the mouse enter.
  d.Screen.MouseMove(110, 20);
  d.Screen.MouseUp(110, 20);
  EXPECT_EQ(a->Messages, (std::vector<std::uint32_t>{CM_MOUSEENTER, WM_LBUTTONDOWN, CM_MOUSELEAVE, WM_LBUTTONUP}));
  EXPECT_EQ(b->Messages, (std::vector<std::uint32_t>{CM_MOUSEENTER}));
  EXPECT_EQ(a->Clicks, 0);
}

TEST(ButtonFocus, TabOrderAndTheActiveDefaultButton) {
  Dialog d;
  auto* panel = d.Add<TPanel>(0, 100, 343, 58);
  // Created in another order than the tab order set below, so the test shows that the numbers
  // decide and not the order of creation.
  auto* c = d.Add<TRecordingButton>(200, 10, 60, 30);
  auto* a = d.Add<TRecordingButton>(10, 10, 60, 30);
  auto* inner = d.Add<TRecordingButton>(10, 10, 60, 30, panel);
  auto* b = d.Add<TRecordingButton>(100, 10, 60, 30);
  // The panel's place in the order is used by its child: inner comes before a, b and c although it
  // lies inside the panel.
  panel->SetTabOrder(0);
  a->SetTabOrder(1);
  b->SetTabOrder(2);
  c->SetTabOrder(3);
  b->SetDefault(true);
  EXPECT_TRUE(b->Styles.empty()) << "no notification before the form shows";
  d.Show();
  EXPECT_EQ(d.Form->ActiveControl(), inner) << "the panel is no tab stop; its child is";

  std::vector<TWinControl*> visited;
  // Starting from inner, five Tabs visit a, b, c and then wrap round to inner and a. Shift+Tab
  // afterwards steps back to inner.
  for (int i = 0; i < 5; ++i) {
    d.Screen.KeyPress(VK_TAB);
    visited.push_back(d.Form->ActiveControl());
  }
  EXPECT_EQ(visited, (std::vector<TWinControl*>{a, b, c, inner, a}));
  d.Screen.KeyPress(VK_TAB, MK_SHIFT);
  EXPECT_EQ(d.Form->ActiveControl(), inner);

  // The focused button is the active default; with no button focused the
  // Default one is.
  EXPECT_EQ(b->Styles, (std::vector<bool>{true, false}));
  // The focus came to a on the first and fifth Tab and left it on the second and on Shift+Tab,
  // which gives two pairs. Button b was passed once and gets its third notice only when no button
  // has the focus.
  EXPECT_EQ(a->Styles, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(inner->Active());
  d.Form->SetActiveControl(nullptr);
  EXPECT_TRUE(b->Active());
  EXPECT_EQ(b->Styles, (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(inner->Active());
}

TEST(ButtonFocus, EnterEscapeAndSpace) {
  Dialog d;
  auto* ok = d.Add<TButton>(10, 10, 60, 30);
  auto* cancel = d.Add<TButton>(100, 10, 60, 30);
  ok->SetDefault(true);
  // A click hands the button's result to the form, where the test reads it.
  ok->ModalResult = mrOk;
  cancel->SetCancel(true);
  cancel->ModalResult = mrCancel;
  int okClicks = 0, cancelClicks = 0, entered = 0, exited = 0;
  ok->OnClick = [&](TObject*) { ++okClicks; };
  cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  cancel->OnEnter = [&](TObject*) { ++entered; };
  cancel->OnExit = [&](TObject*) { ++exited; };
  d.Show();
  d.Screen.KeyPress(VK_RETURN);  // ok has the focus
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(d.Form->ModalResult, mrOk);
  // Escape clicks the cancel button without moving the focus to it; the single OnEnter counted at
  // the end comes from SetFocus.
  d.Screen.KeyPress(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(d.Form->ModalResult, mrCancel);
  cancel->SetFocus();
  d.Screen.KeyPress(VK_RETURN);  // the focused button is the active default now
  EXPECT_EQ(cancelClicks, 2);
  EXPECT_EQ(okClicks, 1);
  d.Screen.KeyDown(VK_SPACE);
  EXPECT_TRUE(cancel->Down());
  EXPECT_EQ(cancelClicks, 2) << "Space clicks on release";
  d.Screen.KeyUp(VK_SPACE);
  EXPECT_FALSE(cancel->Down());
  EXPECT_EQ(cancelClicks, 3);
  ok->SetFocus();
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(exited, 1);
}

TEST(ControlMessages, EnabledVisibleAndFontChangesAreNotified) {
  struct TListener : TButton {
    using TButton::TButton;
    std::vector<std::uint32_t> Seen;
    void WndProc(TMessage& m) override {
      // Notes just the three change notices and passes each message on, so the control behaves as
      // a plain button.
      if (m.Msg == CM_ENABLEDCHANGED || m.Msg == CM_VISIBLECHANGED || m.Msg == CM_FONTCHANGED) Seen.push_back(m.Msg);
      TButton::WndProc(m);
    }
  };
  Dialog d;
  auto* b = d.Add<TListener>(10, 10, 60, 30);
  d.Show();
  // Discards what creation and showing have sent.
  b->Seen.clear();
  b->SetEnabled(false);
  b->SetEnabled(false);  // unchanged: silent
  b->SetVisible(false);
  // Changing the button's own font also ends its following of the parent's font, as ParentFont()
  // shows below.
  b->Font().SetHeight(-14);
  EXPECT_EQ(b->Seen, (std::vector<std::uint32_t>{CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_FONTCHANGED}));
  EXPECT_FALSE(b->ParentFont());
  b->Seen.clear();
  d.Form->Font().SetHeight(-20);  // the button's own font no longer follows
  EXPECT_TRUE(b->Seen.empty());
  EXPECT_EQ(b->Font().Height(), -14);
}

TEST(ControlLifetime, DestroyingHoveredFocusedCapturedControlsIsSafe) {
  Dialog d;
  auto* panel = d.Add<TPanel>(0, 0, 200, 100);
  auto* b = d.Add<TRecordingButton>(10, 10, 60, 30, panel);
  d.Show();
  // The move makes the button the hovered control, and the press gives it both capture and focus,
  // so the form refers to it in three ways.
  d.Screen.MouseMove(20, 20);
  d.Screen.MouseDown(20, 20);
  ASSERT_EQ(d.Form->CaptureControl(), b);
  ASSERT_EQ(d.Form->ActiveControl(), b);
  delete panel;  // takes its child with it
  // The form must drop all three references when the button goes; otherwise the mouse events below
  // would be sent to a destroyed control.
  EXPECT_EQ(d.Form->CaptureControl(), nullptr);
  EXPECT_EQ(d.Form->ActiveControl(), nullptr);
  EXPECT_EQ(d.Form->MouseControl(), nullptr);
  d.Screen.MouseMove(25, 25);
  d.Screen.MouseUp(25, 25);
  EXPECT_EQ(d.Form->ControlCount(), 0);
}

TEST(MessageLoop, ClosingTheMainFormEndsRun) {
  UseHeadlessBackend();
  // The terminated state outlives a run, so it is cleared here for this loop and again at the end
  // for later tests.
  Application->ResetTerminated();
  // Owned by Application, which frees it at the end of Run, so the test must not delete it.
  auto* form = new TForm(Application);
  Application->SetMainForm(form);
  std::atomic<bool> ran{false};
  // The thread may ask for its call before Run has begun; the call then waits until the loop
  // serves it.
  std::thread painter([&] {
    TThread::Synchronize([&] {
      ran = true;
      // Called inside the synchronized call, so the form is closed on the GUI thread.
      Application->Headless()->RequestClose(form);
    });
  });
  Application->Run();  // blocks until the synchronized call closes the form
  painter.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(Application->ComponentCount(), 0) << "Run frees the forms at its end";
  Application->ResetTerminated();
}

TEST(MessageLoop, AFormFreedOnCloseGoesOnceEvenIfItsOwnerFreesItFirst) {
  UseHeadlessBackend();
  Application->ResetTerminated();
  // Both orders of destruction: the message loop frees the form first, or its owner does.
  for (bool ownerFirst : {false, true}) {
    TForm* owner = new TForm(nullptr);
    auto* form = new TForm(owner);
    bool destroyed = false;
    struct TProbe : TComponent {
      bool& Flag;
      TProbe(TComponent* o, bool& f) : TComponent(o), Flag(f) {}
      ~TProbe() override { Flag = true; }
    };
    // Owned by the form and freed with it, so the flag reports the form's end without touching the
    // form.
    new TProbe(form, destroyed);
    form->Show();
    // With caFree the form is not destroyed inside Close but later, when messages are processed.
    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    form->Close();
    EXPECT_FALSE(destroyed) << "not inside its own Close";
    // The form goes with its owner while its own release is still pending. ProcessMessages must
    // then skip that release or the form would be freed twice.
    if (ownerFirst) delete owner;
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    // In the other order the form is already gone and must have left its owner's list, or it would
    // be freed again here.
    if (!ownerFirst) delete owner;
  }
}

TEST(MessageLoop, SleepsWhenIdleAndWakesForASynchronizedCall) {
  UseHeadlessBackend();
  Application->ResetTerminated();
  std::atomic<bool> started{false}, ran{false};
  std::thread painter([&] {
    started = true;
    TThread::Synchronize([&] { ran = true; });
  });
  // A loop that spun would take many turns; one that sleeps until woken takes
  // a few (the call may come before or during the first sleep).
  int turns = 0;
  // The limit ends a loop that keeps turning without serving the call, so the test fails instead
  // of running on.
  while (!ran && turns < 1000) {
    Application->HandleMessage();
    ++turns;
  }
  painter.join();
  EXPECT_TRUE(ran);
  EXPECT_LE(turns, 4);
}

TEST(HeadlessDisplay, ReportsItsDepthToTheScreenContext) {
  THeadlessBackend& screen = UseHeadlessBackend();
  // The depth is the product, because a device may divide its bits among several planes.
  EXPECT_EQ(GetDeviceCaps(GetScreenDC(), BITSPIXEL) * GetDeviceCaps(GetScreenDC(), PLANES), 24);
  screen.SetBitsPerPixel(8);
  EXPECT_EQ(GetDeviceCaps(GetScreenDC(), BITSPIXEL), 8);
  // Asking for the backend again restores the 24-bit display, so the 8-bit setting does not reach
  // later tests.
  UseHeadlessBackend();
  EXPECT_EQ(GetDeviceCaps(GetScreenDC(), BITSPIXEL), 24);
  EXPECT_STREQ(Application->BackendName(), "headless");
}

}  // namespace
}  // namespace animgraph
