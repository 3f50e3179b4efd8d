// Placement of glyph and caption on a button face. The face is the inside
// of a 133 x 57 button's frame, (2, 2, 131, 55); caption sizes are given, as
// a font would measure them.

#include <gtest/gtest.h>

#include "controls/content_layout.h"

namespace animgraph {
namespace {

struct LayoutCase {
  const char* Name;
  int GlyphWidth, GlyphHeight, TextWidth, TextHeight;
  TButtonLayout Layout;
  int Margin, Spacing;
  TRect Glyph, Text;
};

const TRect kFace{2, 2, 131, 55};

const LayoutCase kCases[] = {
    // Glyph and caption centred together: margin = (129 - (25 + 4 + 41) + 1) div 2 = 30;
    // each centred vertically: (53 - 32 + 1) div 2 = 11, (53 - 14 + 1) div 2 = 20.
    {"left, margin -1, spacing 4", 25, 32, 41, 14, blGlyphLeft, -1, 4, {32, 13, 57, 45}, {61, 22, 102, 36}},
    {"right, margin -1, spacing 4", 25, 32, 41, 14, blGlyphRight, -1, 4, {76, 13, 101, 45}, {31, 22, 72, 36}},
    // No caption: the spacing counts as 0 and the glyph alone is centred.
    {"left, no caption", 25, 32, 0, 0, blGlyphLeft, -1, 4, {54, 13, 79, 45}, {79, 29, 79, 29}},
    // No glyph (an empty hover picture): the caption alone is centred.
    {"left, no glyph", 0, 0, 41, 14, blGlyphLeft, -1, 4, {46, 29, 46, 29}, {46, 22, 87, 36}},
    {"top, margin -1, spacing 4", 88, 31, 80, 14, blGlyphTop, -1, 4, {23, 4, 111, 35}, {27, 39, 107, 53}},
    {"bottom, margin -1, spacing 4", 88, 31, 80, 14, blGlyphBottom, -1, 4, {23, 22, 111, 53}, {27, 4, 107, 18}},
    // Both -1: three equal gaps, (129 - 66) div 3 = 21.
    {"left, margin -1, spacing -1", 25, 32, 41, 14, blGlyphLeft, -1, -1, {23, 13, 48, 45}, {69, 22, 110, 36}},
    // Fixed margin, even spacing: ((129 - 30) - 41) div 2 = 29.
    {"left, margin 5, spacing -1", 25, 32, 41, 14, blGlyphLeft, 5, -1, {7, 13, 32, 45}, {61, 22, 102, 36}},
    {"top, margin 5, spacing -1", 88, 31, 80, 14, blGlyphTop, 5, -1, {23, 7, 111, 38}, {27, 39, 107, 53}},
    {"left, margin 5, spacing -1, no caption", 25, 32, 0, 0, blGlyphLeft, 5, -1, {7, 13, 32, 45}, {32, 29, 32, 29}},
    {"left, margin 3, spacing 6", 25, 32, 41, 14, blGlyphLeft, 3, 6, {5, 13, 30, 45}, {36, 22, 77, 36}},
    // A glyph taller than the face: (53 - 57 + 1) div 2 = -1, toward zero (not -2).
    {"left, glyph taller than face", 80, 57, 41, 14, blGlyphLeft, -1, 4, {4, 1, 84, 58}, {88, 22, 129, 36}},
    // Too wide for even gaps: (129 - 140) div 3 = -3, toward zero (not -4).
    {"left, both -1, too wide", 80, 57, 60, 14, blGlyphLeft, -1, -1, {-1, 1, 79, 58}, {76, 22, 136, 36}},
};

TEST(ContentLayout, PlacesGlyphAndCaption) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TContentRects r =
        LayoutContent(kFace, c.GlyphWidth, c.GlyphHeight, c.TextWidth, c.TextHeight, c.Layout, c.Margin, c.Spacing);
    EXPECT_EQ(r.Glyph, c.Glyph) << r.Glyph.Left << "," << r.Glyph.Top << "," << r.Glyph.Right << "," << r.Glyph.Bottom;
    EXPECT_EQ(r.Text, c.Text) << r.Text.Left << "," << r.Text.Top << "," << r.Text.Right << "," << r.Text.Bottom;
  }
}

}  // namespace
}  // namespace animgraph
