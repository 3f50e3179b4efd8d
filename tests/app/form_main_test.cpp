// The demo window on the headless backend: its layout, the buttons' faces,
// hovering and "Push me!", and what its pixels show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/form_main.h"
#include "gif/startup.h"
#include "gif/types.h"
#include "platform/windows/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/windows/backends/headless_backend.h"
#include "render/painter.h"

namespace animgraph {
namespace {

class FormMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen = &UseHeadlessBackend();
    Application->ResetTerminated();
    Form = new TFormMain(Application);
    // Painters copy the image's events when they start: hooked before the
    // first paint.
    Record(Form->Kinekey1->Glyph(), PushPainted);
    Record(Form->Kinekey2->Glyph(), OtherPainted);
    Form->Show();
    Application->RunFor(100);
  }
  void TearDown() override { delete Form; }

  static void Record(TAnimgraph& image, std::vector<int>& into) {
    image.OnFramePainted = [&into](TObject* s) { into.push_back(static_cast<TGIFPainter*>(s)->FrameIndex()); };
  }
  static TPoint CenterOf(const TControl& c) { return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2}; }
  void ClickPushMe() {
    const TPoint p = CenterOf(*Form->Kinekey1);
    Screen->Click(p.X, p.Y, Form);
    Application->RunFor(30);
  }
  // The color of the window at (x, y), form client coordinates.
  TColor PixelAt(int x, int y) {
    const std::uint8_t* p = Form->Surface().ScanLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  template <typename Pred>
  int CountWhere(const TRect& r, Pred pred) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pred(PixelAt(x, y));
    return n;
  }
  int CountColor(const TRect& r, TColor color) {
    return CountWhere(r, [color](TColor c) { return c == color; });
  }
  static TRect Offset(const TRect& r, const TControl& c) {
    return {r.Left + c.Left(), r.Top + c.Top(), r.Right + c.Left(), r.Bottom + c.Top()};
  }

  THeadlessBackend* Screen = nullptr;
  TFormMain* Form = nullptr;
  std::vector<int> PushPainted, OtherPainted;
};

TEST_F(FormMainTest, WindowAndComponentsAsStored) {
  EXPECT_EQ(Screen->Title(*Form), "Kinekey Demo");
  EXPECT_EQ(Form->ClientWidth(), 343);
  EXPECT_EQ(Form->ClientHeight(), 158);
  EXPECT_EQ(Form->BorderStyle(), bsDialog);
  EXPECT_EQ(Form->Font().Name(), "Arial");
  EXPECT_EQ(Form->Font().Height(), -11);
  ASSERT_EQ(Form->ComponentCount(), 4);
  EXPECT_EQ(Form->Components(0), Form->Panel1);
  EXPECT_EQ(Form->Components(1), Form->Kinekey1);
  EXPECT_EQ(Form->Components(2), Form->Kinekey2);
  EXPECT_EQ(Form->Components(3), Form->Label1);
  EXPECT_EQ(Form->Panel1->BoundsRect(), (TRect{0, 82, 343, 158}));
  EXPECT_EQ(Form->Label1->Parent(), Form->Panel1);
  EXPECT_EQ(Form->Label1->BoundsRect(), (TRect{5, 5, 338, 71}));
  EXPECT_EQ(Form->Kinekey1->BoundsRect(), (TRect{28, 16, 161, 73}));
  EXPECT_EQ(Form->Kinekey2->BoundsRect(), (TRect{184, 16, 317, 73}));
  EXPECT_EQ(Form->Panel1->TabOrder(), 0);
  EXPECT_EQ(Form->Kinekey1->TabOrder(), 1);
  EXPECT_EQ(Form->Kinekey2->TabOrder(), 2);
  EXPECT_EQ(Form->Kinekey1->Layout(), blGlyphLeft);
  EXPECT_EQ(Form->Kinekey2->Layout(), blGlyphTop);
  EXPECT_FALSE(Form->Kinekey2->Enabled());
  // Read while disabled: the glyph came without pfPlay and stands still.
  EXPECT_FALSE(Form->Kinekey2->Glyph().HasPaintFlag(pfPlay));
  EXPECT_TRUE(Form->Kinekey2->GlyphMouseOver().HasPaintFlag(pfPlay));
  EXPECT_EQ(Form->Kinekey2->Glyph().PainterCount(), 0);
  EXPECT_EQ(Form->Kinekey1->Glyph().Frames().ItemCount(), 29);
}

TEST_F(FormMainTest, GlyphAndCaptionPlacedOnBothFaces) {
  // "Push me!" has the focus, so it is drawn as the default button: its face
  // is the client area less the one-pixel outline, 131 x 55.
  const TKinekey& push = *Form->Kinekey1;
  ASSERT_TRUE(push.DefaultLook());
  const TRect g1 = push.GlyphRect(), t1 = push.CaptionRect();
  const int tw = t1.Right - t1.Left, th = t1.Bottom - t1.Top;
  ASSERT_GT(tw, 0);
  EXPECT_EQ(g1, (TRect{1 + (131 - (25 + 4 + tw) + 1) / 2, 1 + 12, 1 + (131 - (25 + 4 + tw) + 1) / 2 + 25, 13 + 32}));
  EXPECT_EQ(t1.Left, g1.Right + 4);
  EXPECT_EQ(t1.Top, 1 + (55 - th + 1) / 2);

  // The disabled one: the face inside the system frame, glyph above caption.
  const TKinekey& other = *Form->Kinekey2;
  const TRect g2 = other.GlyphRect(), t2 = other.CaptionRect();
  EXPECT_EQ(g2.Right - g2.Left, 88);
  EXPECT_EQ(g2.Bottom - g2.Top, 31);
  const int th2 = t2.Bottom - t2.Top;
  EXPECT_EQ(g2.Left, 2 + (129 - 88 + 1) / 2);
  EXPECT_EQ(g2.Top, 2 + (53 - (31 + 4 + th2) + 1) / 2);
  EXPECT_EQ(t2.Top, g2.Bottom + 4);
}

TEST_F(FormMainTest, HoverShowsTheOtherPictureAndLeavingRestartsTheGlyph) {
  TKinekey& push = *Form->Kinekey1;
  std::vector<int>& painted = PushPainted;
  Application->RunFor(200);
  ASSERT_GT(painted.size(), 2u);

  const TPoint p = CenterOf(push);
  Screen->MouseMove(p.X, p.Y, Form);
  Application->RunFor(50);
  EXPECT_TRUE(push.MouseInside());
  EXPECT_EQ(&push.ShownImage(), &push.GlyphMouseOver());
  EXPECT_EQ(push.Glyph().PainterCount(), 0);
  // 80 x 57 in a face 55 high: centred, it starts at the face's top.
  EXPECT_EQ(push.GlyphRect().Top, 1);
  EXPECT_EQ(push.GlyphRect().Bottom - push.GlyphRect().Top, 57);

  painted.clear();
  Screen->MouseMove(2, 2, Form);
  Application->RunFor(100);
  EXPECT_EQ(&push.ShownImage(), &push.Glyph());
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), 0);

  // A disabled button is not told of the pointer: its glyph stays.
  const TPoint q = CenterOf(*Form->Kinekey2);
  Screen->MouseMove(q.X, q.Y, Form);
  Application->RunFor(50);
  EXPECT_FALSE(Form->Kinekey2->MouseInside());
  EXPECT_EQ(&Form->Kinekey2->ShownImage(), &Form->Kinekey2->Glyph());
}

TEST_F(FormMainTest, PushMeTogglesTheSecondButtonAndItsGlyphStartsAtFrameZero) {
  TKinekey& other = *Form->Kinekey2;
  other.Glyph().PlaybackSpeed = 2000;  // 120, 60 and 9 ms a frame
  std::vector<int>& painted = OtherPainted;
  EXPECT_TRUE(painted.empty());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    painted.clear();
    ClickPushMe();
    EXPECT_TRUE(other.Enabled());
    EXPECT_TRUE(other.Glyph().HasPaintFlag(pfPlay));
    Application->RunFor(400);
    ASSERT_GT(painted.size(), 2u);
    EXPECT_EQ(painted.front(), 0);
    EXPECT_NE(std::count(painted.begin(), painted.end(), 1), 0);  // it went on past the first frame

    ClickPushMe();
    EXPECT_FALSE(other.Enabled());
    EXPECT_FALSE(other.Glyph().HasPaintFlag(pfPlay));
    EXPECT_EQ(other.Glyph().PainterCount(), 0);
    painted.clear();
    Application->RunFor(150);
    EXPECT_TRUE(painted.empty());
  }
}

TEST_F(FormMainTest, StandingGlyphShowsItsFirstFrameOnTheFace) {
  // The disabled button's glyph as the window shows it against frame 0 of
  // the same picture drawn alone on the face color.
  TKinekey& other = *Form->Kinekey2;
  TAnimgraph& glyph = other.Glyph();
  TBitmap reference;
  reference.SetPixelFormat(pf24bit);
  reference.SetSize(glyph.Width(), glyph.Height());
  reference.Canvas().Brush = TBrush{clBtnFace, bsSolid};
  reference.Canvas().FillRect(TRect{0, 0, glyph.Width(), glyph.Height()});
  glyph.Frames().FrameAt(0)->DrawFrame(reference.Canvas(), TRect{0, 0, glyph.Width(), glyph.Height()}, true, false);
  const TRect g = Offset(other.GlyphRect(), other);
  int differing = 0, opaque = 0;
  for (int y = 0; y < glyph.Height(); ++y) {
    const std::uint8_t* r = reference.ScanLine(y);
    for (int x = 0; x < glyph.Width(); ++x) {
      const TColor want = RGB(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
      differing += PixelAt(g.Left + x, g.Top + y) != want;
      opaque += want != ColorToRGB(clBtnFace);
    }
  }
  EXPECT_GT(opaque, 500);
  EXPECT_EQ(differing, 0);
}

TEST_F(FormMainTest, DisabledCaptionIsEmbossedAndTurnsNormalWhenEnabled) {
  const TKinekey& other = *Form->Kinekey2;
  const TRect text = Offset(other.CaptionRect(), other);
  const TRect below{text.Left, text.Top, text.Right + 1, text.Bottom + 1};
  const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
  // Antialiased text: count dark pixels, not pure black ones.
  const auto dark = [](TColor c) { return (c & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80; };
  EXPECT_GT(CountColor(below, highlight), 5);
  EXPECT_GT(CountColor(below, shadow), 5);
  EXPECT_EQ(CountWhere(below, dark), 0);
  ClickPushMe();
  Application->RunFor(50);
  EXPECT_EQ(CountColor(below, highlight), 0);
  EXPECT_GT(CountWhere(below, dark), 15);
}

TEST_F(FormMainTest, PressedUnderTheHoverStarShowsNoRaisedFrame) {
  // The star is as high as the button and covers its frame: pressed, the
  // face under it is the flat pressed one, with no white highlight line of
  // the raised frame it was started over.
  TKinekey& push = *Form->Kinekey1;
  const TPoint p = CenterOf(push);
  Screen->MouseMove(p.X, p.Y, Form);
  Application->RunFor(300);
  ASSERT_EQ(&push.ShownImage(), &push.GlyphMouseOver());
  Screen->MouseDown(p.X, p.Y, 1, Form);
  ASSERT_TRUE(push.Down());
  const TRect glyph = Offset(push.GlyphRect(), push);
  const TRect onButton{glyph.Left, glyph.Top, glyph.Right, std::min(glyph.Bottom, push.Top() + push.Height())};
  const TColor white = ColorToRGB(clBtnHighlight);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Application->RunFor(150);
    EXPECT_EQ(CountColor(onButton, white), 0);
  }
  Screen->MouseUp(p.X, p.Y, 1, Form);
}

TEST_F(FormMainTest, AnimationRepaintsOnlyTheGlyph) {
  const TKinekey& push = *Form->Kinekey1;
  const TRect glyph = Offset(push.GlyphRect(), push);
  int checked = 0;
  const int start = Screen->PresentCount();
  for (int i = 0; i < 40; ++i) {
    const int before = Screen->PresentCount();
    Application->RunFor(10);
    if (Screen->PresentCount() == before) continue;
    const TRect shown = Screen->LastPresented();
    EXPECT_GE(shown.Left, glyph.Left);
    EXPECT_GE(shown.Top, glyph.Top);
    EXPECT_LE(shown.Right, glyph.Right);
    EXPECT_LE(shown.Bottom, glyph.Bottom);
    ++checked;
  }
  EXPECT_GT(Screen->PresentCount() - start, 5);
  EXPECT_GT(checked, 5);
}

TEST(FormMainOnPaletteDisplay, GlyphsAreDitheredOntoTheColorCube) {
  const bool savedPalette = IsPaletteDisplay, savedDither = AutoDitherActive;
  THeadlessBackend& screen = UseHeadlessBackend(8);
  Application->ResetTerminated();
  {
    TAnimgraphLibrary library;  // tests the display: 8 bits make it a palette display
    ASSERT_TRUE(AutoDitherActive);
    auto* form = new TFormMain(Application);
    form->Show();
    Application->RunFor(100);
    // The standing glyph of the second button: every pixel either the face
    // or a color of the 6 x 6 x 6 cube.
    const TKinekey& other = *form->Kinekey2;
    const TRect g = other.GlyphRect();
    const TColor face = ColorToRGB(clBtnFace);
    int cube = 0, other_colors = 0;
    for (int y = g.Top; y < g.Bottom; ++y) {
      const std::uint8_t* row = form->Surface().ScanLine(other.Top() + y);
      for (int x = g.Left; x < g.Right; ++x) {
        const std::uint8_t* p = row + 3 * (other.Left() + x);
        if (RGB(p[2], p[1], p[0]) == face) continue;
        const bool onCube = p[0] % 51 == 0 && p[1] % 51 == 0 && p[2] % 51 == 0;
        (onCube ? cube : other_colors) += 1;
      }
    }
    EXPECT_GT(cube, 500);
    EXPECT_EQ(other_colors, 0);
    delete form;
  }
  screen.SetBitsPerPixel(24);
  IsPaletteDisplay = savedPalette;
  AutoDitherActive = savedDither;
}

}  // namespace
}  // namespace animgraph
