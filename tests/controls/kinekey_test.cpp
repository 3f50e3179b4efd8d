// The animated button on the headless backend: a real form, real painters,
// synthetic input. Glyphs are small opaque animations whose frames are one
// color each, so the color in the middle of the glyph rectangle names the
// frame on the button.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "controls/kinekey.h"
#include "platform/windows/application.h"
#include "platform/windows/backends/headless_backend.h"
#include "platform/windows/text/text.h"
#include "render/painter.h"
#include "tests/render/render_fixture.h"

namespace animgraph {
namespace {

using test::Bytes;
using test::FrameSpec;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

constexpr TPaintFlags kGlyphFlags = 0x069F;
constexpr TPaintFlags kStillGlyphFlags = kGlyphFlags & ~PaintFlagBit(pfPlay);
// Long enough that a frame change within a check is out of the question,
// short enough for the second frame to come soon.
constexpr int kDelayUnits = 40;  // 480 ms

// 25 x 32, frames red, green, blue.
Bytes GlyphGif() {
  auto full = [](int color) { return std::vector<int>(25 * 32, color); };
  return test::MakeAnimation(25, 32,
                             {{0, 0, 25, 32, full(test::R), 1, kDelayUnits, -1, true, 1},
                              {0, 0, 25, 32, full(test::G), 1, kDelayUnits},
                              {0, 0, 25, 32, full(test::B), 1, kDelayUnits}});
}

// 20 x 20, frames blue, white.
Bytes HoverGif() {
  auto full = [](int color) { return std::vector<int>(20 * 20, color); };
  return test::MakeAnimation(20, 20, {{0, 0, 20, 20, full(test::B), 1, kDelayUnits},
                                      {0, 0, 20, 20, full(test::W), 1, kDelayUnits}});
}

// A stored picture: 4-byte little-endian length, then the GIF.
TMemoryStream FormData(const Bytes& gif) {
  Bytes data;
  const auto n = static_cast<std::uint32_t>(gif.size());
  for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<std::uint8_t>(n >> shift));
  data.insert(data.end(), gif.begin(), gif.end());
  return TMemoryStream(data);
}

TRect Shrunk(const TRect& r, int by) { return TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

const TColor kFace = ColorToRGB(clBtnFace);
const TColor kShadow = ColorToRGB(clBtnShadow);
constexpr TColor kMark = 0xFF00FF;  // magenta, on no face or glyph

class KinekeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Screen = &UseHeadlessBackend();
    Form = new TForm(Application);
    Form->SetBorderStyle(bsDialog);
    Form->SetClientSize(343, 158);
    Button = AddButton(28, 16, "Push me!");
  }
  void TearDown() override {
    delete Form;
    Application->ResetTerminated();
  }

  TKinekey* AddButton(int left, int top, const std::string& caption) {
    auto* button = new TKinekey(Form);
    button->SetParent(Form);
    button->SetBounds(left, top, 133, 57);
    button->SetCaption(caption);
    return button;
  }
  void LoadGlyphs(TKinekey& button, bool hover = true) {
    TMemoryStream glyph = FormData(GlyphGif());
    button.Glyph().ReadFormData(glyph);
    if (!hover) return;
    TMemoryStream over = FormData(HoverGif());
    button.GlyphMouseOver().ReadFormData(over);
  }
  void ShowForm() {
    Form->Show();
    Settle();
  }
  void Settle() { Application->RunUntilIdle(1000); }

  TColor Pixel(TKinekey& button, int x, int y) { return button.Layer()->Canvas().Pixel(x, y); }
  TColor GlyphColor(TKinekey& button) {
    const TRect& g = button.GlyphRect();
    return Pixel(button, (g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2);
  }
  // Runs the loop until the button's glyph shows color; false after 3 s.
  bool WaitForGlyphColor(TKinekey& button, TColor color) {
    const std::uint32_t start = TimeGetTime();
    while (TimeGetTime() - start < 3000) {
      Application->RunFor(20);
      if (GlyphColor(button) == color) return true;
    }
    return false;
  }
  // The button's centre in form coordinates.
  TPoint Centre(TKinekey& button) {
    return TPoint{button.Left() + button.Width() / 2, button.Top() + button.Height() / 2};
  }

  THeadlessBackend* Screen = nullptr;
  TForm* Form = nullptr;
  TKinekey* Button = nullptr;
};

TEST_F(KinekeyTest, DefaultsAndOwnerDrawnWindow) {
  LoadGlyphs(*Button);
  ShowForm();
  EXPECT_EQ(Button->Layout(), blGlyphLeft);
  EXPECT_EQ(Button->Margin(), -1);
  EXPECT_EQ(Button->Spacing(), 4);
  EXPECT_EQ(Button->Style(), bsAutoDetect);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kGlyphFlags);
  EXPECT_EQ(Button->GlyphMouseOver().PaintFlags(), kGlyphFlags);
  EXPECT_EQ(&Button->ShownImage(), &Button->Glyph());
  EXPECT_EQ(Button->WindowStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_NE(Button->ControlStyle & 0x4000u, 0u);
  EXPECT_EQ(Button->MeasuredItem().itemWidth, 133u);
  EXPECT_EQ(Button->MeasuredItem().itemHeight, 57u);

  // Margin takes -1 and up; anything below is ignored.
  Button->SetMargin(3);
  Button->SetMargin(-2);
  EXPECT_EQ(Button->Margin(), 3);
  Button->SetMargin(-1);
  EXPECT_EQ(Button->Margin(), -1);
}

TEST_F(KinekeyTest, GlyphStandsStillInDesignMode) {
  Form->SetDesigning(true);
  TKinekey* designed = AddButton(184, 16, "Me too!");
  EXPECT_EQ(designed->Glyph().PaintFlags(), kStillGlyphFlags);
  EXPECT_EQ(designed->GlyphMouseOver().PaintFlags(), kGlyphFlags);
}

TEST_F(KinekeyTest, GlyphAndCaptionCentredTogether) {
  LoadGlyphs(*Button);
  ShowForm();
  // The face inside the frame; the default look draws over the whole
  // client area but the outline.
  const TRect face = Button->DefaultLook() ? Shrunk(Button->ClientRect(), 1) : Shrunk(Button->ClientRect(), 2);
  const TRect text = Button->CaptionRect();
  const int tw = text.Width();
  const int margin = (face.Width() - (25 + 4 + tw) + 1) / 2;
  EXPECT_EQ(Button->GlyphRect(), (TRect{face.Left + margin, face.Top + (face.Height() - 32 + 1) / 2,
                                        face.Left + margin + 25, face.Top + (face.Height() - 32 + 1) / 2 + 32}));
  EXPECT_EQ(text.Left, Button->GlyphRect().Right + 4);
  EXPECT_EQ(text.Top, face.Top + (face.Height() - text.Height() + 1) / 2);
  EXPECT_EQ(GlyphColor(*Button), kRed);
}

TEST_F(KinekeyTest, CaptionFollowsTheButtonsFont) {
  if (FontFileFor(Button->Font().LogFont()).empty()) GTEST_SKIP() << "no font file";
  ShowForm();
  const TRect small = Button->CaptionRect();
  Button->Font().SetHeight(-20);
  Settle();
  EXPECT_GT(Button->CaptionRect().Height(), small.Height());
  EXPECT_GT(Button->CaptionRect().Width(), small.Width());
}

TEST_F(KinekeyTest, PainterFrameRepaintsOnlyTheGlyph) {
  LoadGlyphs(*Button);
  ShowForm();
  ASSERT_EQ(GlyphColor(*Button), kRed);
  // A mark on the face outside the glyph: a glyph-only paint leaves it.
  const TRect g = Button->GlyphRect();
  Button->Layer()->Canvas().SetPixel(g.Right + 2, g.Top, kMark);

  // Serve the painter without painting, until its next frame asks for a repaint.
  const std::uint32_t start = TimeGetTime();
  while (Button->UpdateRect().IsEmpty() && TimeGetTime() - start < 3000) CheckSynchronize(50);
  EXPECT_EQ(Button->UpdateRect(), g);
  EXPECT_FALSE(Button->UpdateErases());

  Form->PaintPending();
  EXPECT_EQ(GlyphColor(*Button), kGreen);
  EXPECT_EQ(Pixel(*Button, g.Right + 2, g.Top), kMark);
}

TEST_F(KinekeyTest, HoverSwapsImagesAndRestartsFromFrameZero) {
  LoadGlyphs(*Button);
  int entered = 0, left = 0;
  Button->OnMouseEnter = [&](TObject* sender) {
    EXPECT_EQ(sender, Button);
    ++entered;
  };
  Button->OnMouseExit = [&](TObject*) { ++left; };
  ShowForm();
  ASSERT_TRUE(WaitForGlyphColor(*Button, kGreen));

  const TPoint c = Centre(*Button);
  Screen->MouseMove(c.X, c.Y);
  EXPECT_TRUE(Button->MouseInside());
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(&Button->ShownImage(), &Button->GlyphMouseOver());
  EXPECT_EQ(Button->Glyph().ActivePainter(), nullptr);
  Settle();
  EXPECT_EQ(Button->GlyphRect().Width(), 20);
  EXPECT_EQ(GlyphColor(*Button), kBlue);
  Screen->MouseMove(c.X + 1, c.Y);  // still inside: nothing new
  EXPECT_EQ(entered, 1);

  Screen->MouseMove(2, 2);
  EXPECT_FALSE(Button->MouseInside());
  EXPECT_EQ(left, 1);
  EXPECT_EQ(&Button->ShownImage(), &Button->Glyph());
  EXPECT_EQ(Button->GlyphMouseOver().ActivePainter(), nullptr);
  Settle();
  EXPECT_EQ(Button->GlyphRect().Width(), 25);
  EXPECT_EQ(GlyphColor(*Button), kRed);
}

TEST_F(KinekeyTest, GlyphTallerThanTheButtonStillAnimates) {
  // Its rectangle reaches past the client area, so no paint's clip equals
  // it: every frame repaints the face, clipped to what the glyph shows.
  auto full = [](int color) { return std::vector<int>(20 * 60, color); };
  TMemoryStream tall = FormData(test::MakeAnimation(
      20, 60, {{0, 0, 20, 60, full(test::B), 1, kDelayUnits}, {0, 0, 20, 60, full(test::W), 1, kDelayUnits}}));
  Button->GlyphMouseOver().ReadFormData(tall);
  ShowForm();
  const TPoint c = Centre(*Button);
  Screen->MouseMove(c.X, c.Y);
  Settle();
  EXPECT_GT(Button->GlyphRect().Bottom, Button->Height());
  EXPECT_EQ(GlyphColor(*Button), kBlue);
  EXPECT_TRUE(WaitForGlyphColor(*Button, kWhite));
}

TEST_F(KinekeyTest, EmptyHoverPictureShowsNoGlyph) {
  LoadGlyphs(*Button, false);
  ShowForm();
  const TRect before = Button->GlyphRect();
  const TPoint c = Centre(*Button);
  Screen->MouseMove(c.X, c.Y);
  Settle();
  EXPECT_TRUE(Button->GlyphRect().IsEmpty());
  EXPECT_EQ(Pixel(*Button, (before.Left + before.Right) / 2, (before.Top + before.Bottom) / 2), kFace);
}

TEST_F(KinekeyTest, DisabledGlyphStandsStillAndIgnoresHover) {
  LoadGlyphs(*Button);
  ShowForm();
  Button->SetEnabled(false);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kStillGlyphFlags);
  EXPECT_EQ(Button->GlyphMouseOver().PaintFlags(), kGlyphFlags);
  Settle();
  EXPECT_EQ(Button->Glyph().PainterCount(), 0);
  Application->RunFor(kDelayUnits * 12 * 2);
  EXPECT_EQ(GlyphColor(*Button), kRed);

  const TPoint c = Centre(*Button);
  Screen->MouseMove(c.X, c.Y);
  EXPECT_FALSE(Button->MouseInside());
  EXPECT_EQ(&Button->ShownImage(), &Button->Glyph());

  // Enabled again, it plays from the first frame.
  Screen->MouseMove(2, 2);
  Button->SetEnabled(true);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kGlyphFlags);
  Settle();
  EXPECT_EQ(GlyphColor(*Button), kRed);
  EXPECT_TRUE(WaitForGlyphColor(*Button, kGreen));
}

// Ink: what differs from the face in the caption's area (one pixel wider for
// the embossed copy), by level of gray.
struct Ink {
  std::vector<int> Levels;  // row by row, -1 for face
  int Top = -1, Bottom = -1, Width = 0;
  int At(int x, int y) const { return Levels[static_cast<std::size_t>(y * Width + x)]; }
};

Ink CaptionInk(TKinekey& button) {
  const TRect t = button.CaptionRect();
  Ink ink;
  ink.Width = t.Width() + 1;
  TCanvas& canvas = button.Layer()->Canvas();
  for (int y = 0; y <= t.Height(); ++y) {
    for (int x = 0; x < ink.Width; ++x) {
      const TColor p = canvas.Pixel(t.Left + x, t.Top + y);
      ink.Levels.push_back(p == kFace ? -1 : static_cast<int>(p & 0xFF));
      if (p == kFace) continue;
      if (ink.Top < 0) ink.Top = y;
      ink.Bottom = y;
    }
  }
  return ink;
}

// The lightest and darkest ink of row y.
std::pair<int, int> RowRange(const Ink& ink, int y) {
  int lo = 255, hi = 0;
  for (int x = 0; x < ink.Width; ++x) {
    if (ink.At(x, y) < 0) continue;
    lo = std::min(lo, ink.At(x, y));
    hi = std::max(hi, ink.At(x, y));
  }
  return {lo, hi};
}

TEST_F(KinekeyTest, DisabledCaptionIsEmbossed) {
  if (FontFileFor(Button->Font().LogFont()).empty()) GTEST_SKIP() << "no font file";
  ShowForm();
  const int face = static_cast<int>(kFace & 0xFF);
  const int shadow = static_cast<int>(kShadow & 0xFF);

  // Enabled: dark text only.
  const Ink normal = CaptionInk(*Button);
  ASSERT_GE(normal.Top, 0);
  for (int y = normal.Top; y <= normal.Bottom; ++y) EXPECT_LT(RowRange(normal, y).second, face) << y;

  // Disabled: a highlight copy one pixel right and down, the shadow copy on
  // top: the top row is shadow, the bottom row highlight, and wherever the
  // caption's ink is solid the shadow covers the highlight under it.
  Button->SetEnabled(false);
  Settle();
  const Ink embossed = CaptionInk(*Button);
  ASSERT_EQ(embossed.Top, normal.Top);
  ASSERT_EQ(embossed.Bottom, normal.Bottom + 1);
  EXPECT_LT(RowRange(embossed, embossed.Top).second, face);
  EXPECT_GE(RowRange(embossed, embossed.Top).first, shadow);
  EXPECT_GT(RowRange(embossed, embossed.Bottom).first, face);
  int solid = 0, uncovered = 0;
  for (int y = normal.Top; y <= normal.Bottom; ++y) {
    for (int x = 0; x < normal.Width; ++x) {
      if (normal.At(x, y) != 0) continue;
      ++solid;
      if (embossed.At(x, y) != shadow) ++uncovered;
    }
  }
  EXPECT_GT(solid, 0);
  EXPECT_EQ(uncovered, 0);
}

TEST_F(KinekeyTest, PressedLookMovesContentAndDrawsFlatFrame) {
  LoadGlyphs(*Button);
  ShowForm();
  const TPoint c = Centre(*Button);
  Screen->MouseDown(c.X, c.Y);
  Settle();
  ASSERT_TRUE(Button->Down());
  const TRect downGlyph = Button->GlyphRect();
  const TRect downText = Button->CaptionRect();
  // Outline, then the flat frame in the shadow color on both sides.
  EXPECT_EQ(Pixel(*Button, 1, 1), kShadow);
  EXPECT_EQ(Pixel(*Button, Button->Width() - 2, Button->Height() - 2), kShadow);

  Screen->MouseUp(c.X, c.Y);
  Settle();
  EXPECT_EQ(Button->GlyphRect().Offset(1, 1), downGlyph);
  EXPECT_EQ(Button->CaptionRect().Offset(1, 1), downText);
  // Raised again: the 3-D frame, not the flat one.
  EXPECT_NE(Pixel(*Button, 1, 1), kShadow);
}

TEST_F(KinekeyTest, DefaultLookFollowsFocus) {
  TKinekey* other = AddButton(184, 16, "Me too!");
  ShowForm();
  Button->SetFocus();
  Settle();
  EXPECT_TRUE(Button->DefaultLook());
  EXPECT_FALSE(other->DefaultLook());
  EXPECT_EQ(Pixel(*Button, 0, 0), ColorToRGB(clWindowFrame));

  other->SetFocus();
  Settle();
  EXPECT_FALSE(Button->DefaultLook());
  EXPECT_TRUE(other->DefaultLook());
  EXPECT_NE(Pixel(*Button, 0, 0), ColorToRGB(clWindowFrame));
}

// A hover picture as high as the button, transparent but for a block that
// changes color: its rectangle covers the frame and the default outline, so
// what the glyph shows around the block is the face under it.
Bytes TallTransparentGif() {
  const std::vector<int> red(8 * 8, test::R), green(8 * 8, test::G);
  return test::MakeAnimation(24, 57, {{8, 24, 8, 8, red, 2, 5, 0, true, 0}, {8, 24, 8, 8, green, 2, 5, 0}});
}

TEST_F(KinekeyTest, FaceUnderAPlayingGlyphIsTheFaceShownNow) {
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"pressed", [this] { Screen->MouseDown(Centre(*Button).X, Centre(*Button).Y); }},
      {"focus moved away", [this] { Form->SelectNext(true); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    if (name != cases[0].first) {
      TearDown();
      SetUp();
    }
    Button->SetCaption("");  // the glyph alone: nothing else on the face under it
    AddButton(184, 16, "Other");
    TMemoryStream tall = FormData(TallTransparentGif());
    Button->GlyphMouseOver().ReadFormData(tall);
    int starts = 0;
    Button->GlyphMouseOver().OnPlayStart = [&](TObject*) { ++starts; };
    ShowForm();
    ASSERT_TRUE(Button->Focused());
    Screen->MouseMove(Centre(*Button).X, Centre(*Button).Y);
    Application->RunFor(150);
    const TGIFPainter* painter = Button->GlyphMouseOver().ActivePainter();
    ASSERT_NE(painter, nullptr);

    change();
    Settle();
    // Outside the block, within the button: the glyph's pixels, now and
    // after the play has restored its background a few times.
    const TRect g = Button->GlyphRect();
    const TRect block{g.Left + 8, g.Top + 24, g.Left + 16, g.Top + 32};
    auto around = [&] {
      std::vector<TColor> pixels;
      for (int y = std::max(0, g.Top); y < std::min(g.Bottom, Button->Height()); ++y)
        for (int x = g.Left; x < g.Right; ++x)
          if (x < block.Left || x >= block.Right || y < block.Top || y >= block.Bottom)
            pixels.push_back(Pixel(*Button, x, y));
      return pixels;
    };
    const std::vector<TColor> now = around();
    Application->RunFor(200);
    const std::vector<TColor> later = around();
    EXPECT_EQ(Button->GlyphMouseOver().ActivePainter(), painter);  // the same play goes on
    EXPECT_EQ(starts, 1);

    // The same face without the glyph.
    Button->SetGlyphMouseOver(nullptr);
    Settle();
    ASSERT_EQ(Button->GlyphRect().Width(), 0);
    const std::vector<TColor> face = around();
    auto differing = [&](const std::vector<TColor>& shown) {
      int n = 0;
      for (std::size_t i = 0; i < face.size(); ++i) n += shown[i] != face[i];
      return n;
    };
    EXPECT_EQ(differing(now), 0);
    EXPECT_EQ(differing(later), 0);
  }
}

TEST_F(KinekeyTest, FocusRectangleHidesWhileTheWindowIsInactive) {
  ShowForm();
  ASSERT_TRUE(Button->Focused());
  // The dotted rectangle 4 pixels inside the edge: its top and left lines.
  auto dots = [&] {
    int n = 0;
    for (int x = 4; x < Button->Width() - 4; ++x) n += Pixel(*Button, x, 4) != kFace;
    for (int y = 5; y < Button->Height() - 4; ++y) n += Pixel(*Button, 4, y) != kFace;
    return n;
  };
  ASSERT_GT(dots(), 20);

  Screen->FocusLost();
  Settle();
  EXPECT_EQ(dots(), 0);
  EXPECT_EQ(Form->ActiveControl(), Button);  // the focus stays where it was
  EXPECT_TRUE(Button->DefaultLook());
  EXPECT_EQ(Pixel(*Button, 0, 0), ColorToRGB(clWindowFrame));

  Screen->FocusGained();
  Settle();
  EXPECT_GT(dots(), 20);
  EXPECT_TRUE(Button->Focused());
}

TEST_F(KinekeyTest, DoubleClickIsASecondClick) {
  int clicks = 0;
  Button->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  const TPoint c = Centre(*Button);
  Screen->Click(c.X, c.Y);
  Screen->Click(c.X, c.Y);  // within the double-click time
  Settle();
  EXPECT_EQ(clicks, 2);
}

TEST_F(KinekeyTest, HidingStopsThePainterAndShowingRestarts) {
  LoadGlyphs(*Button);
  ShowForm();
  ASSERT_NE(Button->Glyph().ActivePainter(), nullptr);
  ASSERT_TRUE(WaitForGlyphColor(*Button, kGreen));

  Button->Hide();
  EXPECT_EQ(Button->Glyph().ActivePainter(), nullptr);
  Settle();
  EXPECT_EQ(Button->Glyph().PainterCount(), 0);

  Button->Show();
  Settle();
  EXPECT_EQ(GlyphColor(*Button), kRed);
}

TEST_F(KinekeyTest, HidingAHoveredButtonEndsTheHover) {
  LoadGlyphs(*Button);
  int left = 0;
  Button->OnMouseExit = [&](TObject*) { ++left; };
  ShowForm();
  const TPoint c = Centre(*Button);
  Screen->MouseMove(c.X, c.Y);
  ASSERT_TRUE(Button->MouseInside());

  // Hidden under the pointer, then shown again with the pointer elsewhere:
  // the normal glyph, and the next visit hovers again.
  Button->Hide();
  EXPECT_FALSE(Button->MouseInside());
  EXPECT_EQ(left, 1);
  Screen->MouseMove(2, 2);
  Button->Show();
  Settle();
  EXPECT_EQ(&Button->ShownImage(), &Button->Glyph());
  EXPECT_EQ(GlyphColor(*Button), kRed);
  Screen->MouseMove(c.X, c.Y);
  EXPECT_TRUE(Button->MouseInside());
  EXPECT_EQ(&Button->ShownImage(), &Button->GlyphMouseOver());
}

TEST_F(KinekeyTest, DestroyingAPlayingButtonStopsItsPainter) {
  LoadGlyphs(*Button);
  ShowForm();
  ASSERT_NE(Button->Glyph().ActivePainter(), nullptr);
  delete Button;
  Button = nullptr;
  Application->RunFor(100);  // nothing left to call back into
  EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(KinekeyTest, AssignedGlyphKeepsTheButtonsPaintFlags) {
  TAnimgraph source;
  test::LoadInto(source, GlyphGif());
  source.SetPaintFlags(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay));  // one pass, no repeat
  ShowForm();

  Button->SetGlyph(&source);
  EXPECT_EQ(Button->Glyph().Frames().ItemCount(), 3);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kGlyphFlags);
  EXPECT_EQ(Button->UpdateRect(), Button->ClientRect());  // the whole button
  EXPECT_TRUE(Button->UpdateErases());

  // Disabled, an assigned glyph stands still although the source plays.
  Button->SetEnabled(false);
  Button->SetGlyph(&source);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kStillGlyphFlags);
  Settle();
  EXPECT_EQ(Button->Glyph().PainterCount(), 0);
  EXPECT_EQ(GlyphColor(*Button), kRed);

  Button->SetGlyphMouseOver(&source);
  EXPECT_EQ(Button->GlyphMouseOver().PaintFlags(), kGlyphFlags);
  Button->SetGlyph(nullptr);
  EXPECT_TRUE(Button->Glyph().Empty());
}

TEST_F(KinekeyTest, StoredPictureOfADisabledButtonArrivesStill) {
  // The order a stored form sets them in: Enabled before the pictures.
  Button->SetEnabled(false);
  LoadGlyphs(*Button);
  EXPECT_EQ(Button->Glyph().Frames().ItemCount(), 3);
  EXPECT_EQ(Button->Glyph().PaintFlags(), kStillGlyphFlags);
  EXPECT_EQ(Button->GlyphMouseOver().Frames().ItemCount(), 2);
  EXPECT_EQ(Button->GlyphMouseOver().PaintFlags(), kGlyphFlags);
}

}  // namespace
}  // namespace animgraph
