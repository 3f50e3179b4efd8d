// Text measuring and placement, and the system's frame drawing, on plain
// 24-bit pixel maps.

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/system_draw.h"
#include "platform/windows/text/text.h"

namespace animgraph {
namespace {

// The tests work on a small Surface, a pixel map filled with one color and selected into a memory
// device context, and read back single pixels or the box of changed pixels. Expected text widths
// come from GetTextExtent and heights from tmHeight, so they follow whichever font is found; tests
// that measure or draw text are skipped when there is none. The frame tests need no font and
// compare exact pixels.
constexpr TColor kGrey = RGB(192, 192, 192);

// Map is declared before Dc and so destroyed after it: the context never outlives the bitmap
// selected into it.
struct Surface {
  TPixelMap Map;
  TDeviceContext Dc{TDeviceContext::dcMemory};
  Surface(int w, int h, TColor fill = kGrey) : Map(w, h, 24) {
    Dc.SelectBitmap(&Map);
    FillSolidRect(&Dc, {0, 0, w, h}, fill);
    Dc.SetBkMode(TRANSPARENT);
  }
  TColor At(int x, int y) const { return Map.PixelColor(x, y); }
  // The box of pixels that differ from the fill.
  TRect Ink(TColor fill = kGrey) const {
    // The box starts inside out, so the first differing pixel sets all four edges, and an
    // untouched map returns {width, height, 0, 0}, which tests compare against to show that
    // nothing was drawn. Right and Bottom are one past the last pixel.
    TRect r{Map.Width(), Map.Height(), 0, 0};
    for (int y = 0; y < Map.Height(); ++y)
      for (int x = 0; x < Map.Width(); ++x)
        if (At(x, y) != fill) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r;
  }
};

bool HaveFont() { return !FontFileFor(TLogFont{}).empty(); }

TEST(TextMeasure, CalcRectGivesWidestLineAndLinesTimesLineHeight) {
  if (!HaveFont()) GTEST_SKIP() << "no font file";
  Surface s(400, 200);
  TTextMetric m;
  ASSERT_TRUE(GetTextMetrics(&s.Dc, m));
  EXPECT_GE(m.tmHeight, 11) << "an 11-pixel em is at least 11 pixels high";
  EXPECT_LE(m.tmHeight, 15);
  const int push = GetTextExtent(&s.Dc, "Push me!").cx;
  const int wide = GetTextExtent(&s.Dc, "Me too!  Me too!").cx;
  EXPECT_GT(push, 20);
  EXPECT_GT(wide, push);

  struct Case {
    std::string Text;
    std::uint32_t Flags;
    int Width;  // rectangle width given
    int ExpectWidth, ExpectLines;
  };
  const int space = GetTextExtent(&s.Dc, " ").cx;
  const int half = GetTextExtent(&s.Dc, "Me too!").cx;
  // Under DT_SINGLELINE the line break is as wide as a blank, hence push + space + wide. A single
  // ampersand is a prefix and takes no width, a doubled one counts as one, and DT_NOPREFIX
  // measures it as it stands.
  const Case cases[] = {
      {"Push me!", DT_CENTER | DT_VCENTER, 0, push, 1},
      {"Push me!\nMe too!  Me too!", 0, 0, wide, 2},
      {"Push me!\nMe too!  Me too!", DT_SINGLELINE, 0, push + space + wide, 1},
      {"Me too!  Me too!", DT_WORDBREAK, half + 2, half, 2},  // the blanks at the break go
      {"Push me! Me too!  Me too!", DT_WORDBREAK, 1000, GetTextExtent(&s.Dc, "Push me! Me too!  Me too!").cx, 1},
      {"Push", DT_WORDBREAK, 3, GetTextExtent(&s.Dc, "Push").cx, 1},  // a long word keeps its line
      {"&Push", 0, 0, GetTextExtent(&s.Dc, "Push").cx, 1},
      {"&Push", DT_NOPREFIX, 0, GetTextExtent(&s.Dc, "&Push").cx, 1},
      {"a&&b", 0, 0, GetTextExtent(&s.Dc, "a&b").cx, 1},
      {"", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts with no height and away from the origin, so the checks show that measuring sets the
    // size and leaves the corner in place.
    TRect r{10, 20, 10 + c.Width, 20};
    const int h = DrawTextA(&s.Dc, c.Text, r, c.Flags | DT_CALCRECT);
    EXPECT_EQ(r.Width(), c.ExpectWidth) << c.Text;
    EXPECT_EQ(r.Height(), c.ExpectLines * m.tmHeight) << c.Text;
    EXPECT_EQ(h, r.Height()) << c.Text;
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Top, 20);
  }
  EXPECT_EQ(s.Ink(), (TRect{400, 200, 0, 0})) << "measuring draws nothing";
}

TEST(TextDraw, CenteredTextSitsInTheMiddleAndStaysInsideItsRect) {
  if (!HaveFont()) GTEST_SKIP() << "no font file";
  Surface s(200, 60);
  s.Dc.SetTextColor(clBlack);
  TRect r{20, 10, 180, 50};
  DrawTextA(&s.Dc, "Push me!", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const TRect ink = s.Ink();
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_LE(std::abs((ink.Left - r.Left) - (r.Right - ink.Right)), 3) << "centred across";
  // The text has no descenders, so its ink need not sit in the middle of the line cell; the
  // tolerance allows for that.
  EXPECT_LE(std::abs((ink.Top - r.Top) - (r.Bottom - ink.Bottom)), 4) << "centred down";

  // Clipped to the rectangle unless DT_NOCLIP; word breaks stack lines.
  Surface narrow(200, 60);
  TRect box{50, 5, 60, 50};
  DrawTextA(&narrow.Dc, "Me too!", box, DT_SINGLELINE);
  EXPECT_GE(narrow.Ink().Left, 50);
  EXPECT_LE(narrow.Ink().Right, 60);
  Surface wrapped(200, 80);
  // Wide enough for one "Me too!" but not for two, so the text has to break.
  TRect column{0, 0, GetTextExtent(&wrapped.Dc, "Me too!").cx + 2, 80};
  DrawTextA(&wrapped.Dc, "Me too! Me too!", column, DT_WORDBREAK);
  TTextMetric m;
  GetTextMetrics(&wrapped.Dc, m);
  // The first line covers rows 0 to tmHeight - 1, so its ink alone could not take Bottom past
  // tmHeight.
  EXPECT_GT(wrapped.Ink().Bottom, m.tmHeight) << "the second line is below the first";
}

TEST(TextDraw, OpaqueModeFillsTheCellAndTransparentKeepsTheBackground) {
  if (!HaveFont()) GTEST_SKIP() << "no font file";
  Surface s(100, 30);
  s.Dc.SetBkMode(OPAQUE);
  s.Dc.SetBkColor(RGB(0, 0, 255));
  TextOutA(&s.Dc, 5, 5, "ii");
  // This is the corner of the text cell, where the short letters leave no ink; the pixel to its
  // left is already outside the cell.
  EXPECT_EQ(s.At(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(s.At(4, 5), kGrey);
  Surface t(100, 30);
  TextOutA(&t.Dc, 5, 5, "ii");
  EXPECT_EQ(t.At(5, 5), kGrey);
}

TEST(CanvasText, TheCanvasFontAndColorReachItsContextOnlyWhenChanged) {
  Surface s(10, 10);
  TCanvas canvas(&s.Dc);
  canvas.Font.SetHeight(-20);
  canvas.Font.SetColor(RGB(1, 2, 3));
  canvas.Brush.Style = bsClear;
  HDC dc = canvas.Handle();
  EXPECT_EQ(dc->Font().Height, -20);
  EXPECT_EQ(dc->TextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc->BkMode(), TRANSPARENT);
  dc->SetTextColor(RGB(9, 9, 9));  // a caller's own color survives
  // Nothing on the canvas has changed since the last call, so Handle must not push the font color
  // again; the SetColor below makes it do so.
  canvas.Handle();
  EXPECT_EQ(dc->TextColor(), RGB(9, 9, 9));
  canvas.Font.SetColor(clBtnShadow);
  EXPECT_EQ(canvas.Handle()->TextColor(), RGB(128, 128, 128));
}

TEST(FrameControl, PushButtonFrameIsTwoRaisedRingsAroundTheFace) {
  Surface s(8, 7, clWhite);
  TRect r{1, 1, 7, 6};
  ASSERT_TRUE(DrawFrameControl(&s.Dc, r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
  // Two rings of one pixel each take 2 from every side of 1, 1, 7, 6 and leave a face of 2 x 1.
  EXPECT_EQ(r, (TRect{3, 3, 5, 4}));
  const TColor W = clWhite, L = RGB(223, 223, 223), F = kGrey, S = RGB(128, 128, 128), K = clBlack;
  // Rows come first, so the lookup is expected[y][x]. Where two sides of a ring meet at the top
  // right or bottom left, the darker color takes the corner.
  const TColor expected[7][8] = {
      {W, W, W, W, W, W, W, W},  //
      {W, W, W, W, W, W, K, W},  // outer: highlight top-left, dark shadow bottom-right
      {W, W, L, L, L, S, K, W},  // inner: 3-D light top-left, shadow bottom-right
      {W, W, L, F, F, S, K, W},  // the face
      {W, W, S, S, S, S, K, W},  //
      {W, K, K, K, K, K, K, W},  //
      {W, W, W, W, W, W, W, W},  //
  };
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.At(x, y), expected[y][x]) << x << "," << y;

  Surface p(8, 7, clWhite);
  TRect q{1, 1, 7, 6};
  DrawFrameControl(&p.Dc, q, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_EQ(q, (TRect{1, 1, 7, 6})) << "no ADJUSTRECT: the rect stays";
  EXPECT_EQ(p.At(1, 1), K) << "sunken: dark top-left";
  EXPECT_EQ(p.At(6, 5), W);
  EXPECT_EQ(p.At(2, 2), S);
  EXPECT_FALSE(DrawFrameControl(&p.Dc, q, 3, DFCS_BUTTONPUSH)) << "other kinds are not drawn";
}

TEST(FrameControl, FocusRectDotsEveryOtherPixelAndUndoesItself) {
  Surface s(12, 8);
  const TRect r{1, 1, 11, 7};
  DrawFocusRect(&s.Dc, r);
  int dots = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool onEdge = x >= 1 && x < 11 && y >= 1 && y < 7 && (x == 1 || x == 10 || y == 1 || y == 6);
      const bool dotted = onEdge && ((x - 1) + (y - 1)) % 2 == 0;
      // A dot inverts the pixel beneath it, 192 ^ 255 = 63, which is why drawing the same
      // rectangle again restores the surface.
      EXPECT_EQ(s.At(x, y), dotted ? RGB(63, 63, 63) : kGrey) << x << "," << y;
      dots += dotted;
    }
  // The outline of a 10 x 6 rectangle has 2 * (10 + 6) - 4 = 28 pixels, and half of them are dots.
  EXPECT_EQ(dots, 14);
  DrawFocusRect(&s.Dc, r);
  EXPECT_EQ(s.Ink(), (TRect{12, 8, 0, 0}));
}

TEST(FrameControl, Frame3DGivesTheCornersToTheBottomColor) {
  Surface s(5, 4, clWhite);
  TRect r{0, 0, 5, 4};
  Frame3D(&s.Dc, r, clBtnShadow, clBtnHighlight, 1);
  // The rectangle shrinks by the frame width of 1 on each side, ready for whatever is drawn
  // inside.
  EXPECT_EQ(r, (TRect{1, 1, 4, 3}));
  const TColor S = RGB(128, 128, 128);
  EXPECT_EQ(s.At(0, 0), S);
  EXPECT_EQ(s.At(3, 0), S);
  EXPECT_EQ(s.At(4, 0), clWhite) << "top-right: bottom color";
  EXPECT_EQ(s.At(0, 2), S);
  EXPECT_EQ(s.At(0, 3), clWhite) << "bottom-left: bottom color";
  Surface f(5, 4);
  TRect g{0, 0, 5, 4};
  FrameRect(&f.Dc, g, clBlack);
  EXPECT_EQ(f.At(0, 0), clBlack);
  EXPECT_EQ(f.At(4, 3), clBlack);
  EXPECT_EQ(f.At(2, 2), kGrey);
}

}  // namespace
}  // namespace animgraph
