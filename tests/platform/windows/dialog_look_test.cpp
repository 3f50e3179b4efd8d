// A grey dialog of the classic kind, drawn headless and saved as a PNG; set
// ANIMGRAPH_DIALOG_PNG to a path to keep the picture for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/windows/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/windows/button.h"
#include "platform/windows/backends/headless_backend.h"
#include "platform/windows/label.h"
#include "platform/windows/panel.h"
#include "platform/graphics/files/png.h"
#include "tests/support/cli_run.h"

namespace animgraph {
namespace {

// Builds a form with a bottom panel holding a label and, above the panel, two buttons, one of them
// disabled, then checks layout and drawing. The message loop runs until idle after Show, and only
// then is the form saved, read back for its size and probed pixel by pixel on its own surface. The
// form owns the other controls, while the parent given to each decides which coordinates its
// bounds use.
TEST(DialogLook, FormWithPanelLabelAndButtonsIsSavedAsPng) {
  THeadlessBackend& screen = UseHeadlessBackend();
  auto* form = new TForm(Application);
  form->SetCaption("Kinekey Demo");
  form->SetBorderStyle(bsDialog);
  form->SetClientSize(343, 158);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 82, 343, 76);
  panel->SetAlign(alBottom);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelOuter(bvNone);
  panel->SetBorderWidth(4);
  auto* label = new TLabel(form);
  label->SetParent(panel);
  label->SetAlign(alClient);
  label->SetAlignment(taCenter);
  label->SetWordWrap(true);
  label->SetShowAccelChar(false);
  label->SetCaption("Note: This demo requires that you have TAnimgraph and the TKinekey component installed.");
  auto* push = new TButton(form);
  push->SetParent(form);
  push->SetBounds(28, 16, 133, 57);
  push->SetCaption("Push me!");
  auto* other = new TButton(form);
  other->SetParent(form);
  other->SetBounds(184, 16, 133, 57);
  other->SetCaption("Me too!  Me too!");
  other->SetEnabled(false);
  form->Show();
  Application->RunUntilIdle();

  const char* env = std::getenv("ANIMGRAPH_DIALOG_PNG");
  test::TempDir dir;  // a private folder: no name two runs or two users share
  // A path from the variable wins over the temporary folder, and the same path serves for saving
  // and for loading back.
  const std::string path = env != nullptr ? std::string(env) : (dir / "dialog.png").string();
  screen.Screenshot(*form, path);
  TBitmap saved;
  LoadBitmapFromPNGFile(saved, path);
  EXPECT_EQ(saved.Width(), 343);
  EXPECT_EQ(saved.Height(), 158);
  // Label bounds are relative to the panel: a border of 4 plus a bevel of 1 takes 5 from each side
  // of 343 x 76, which leaves 5, 5, 338, 71.
  EXPECT_EQ(label->BoundsRect(), (TRect{5, 5, 338, 71}));

  // The frames, pixel by pixel where they matter (text is left out: it
  // depends on the font found).
  const TColor face = RGB(192, 192, 192), white = clWhite, light = RGB(223, 223, 223), shadow = RGB(128, 128, 128),
               black = clBlack;
  struct Spot {
    int X, Y;
    TColor Color;
    const char* What;
  };
  // Spots are in form coordinates, and right and bottom edges are exclusive: the button at 28, 16
  // of 133 x 57 ends at pixel 160, 72. Its rings then step one pixel inward each. The bevel starts
  // at row 82 + 4 = 86 because the panel's top is at 82.
  const Spot spots[] = {
      {2, 2, face, "form"},
      {28, 16, black, "focused default button: outline"},
      {160, 72, black, "outline, far corner"},
      {29, 17, white, "raised frame: highlight"},
      {159, 71, black, "raised frame: dark shadow"},
      {30, 18, light, "inner ring: 3-D light"},
      {158, 70, shadow, "inner ring: shadow"},
      {31, 19, face, "face"},
      {32, 20, face ^ 0xFFFFFF, "focus rectangle: first dot"},
      {33, 20, face, "focus rectangle: gap"},
      {184, 16, white, "plain button: no outline"},
      {316, 72, black, "plain button: dark shadow"},
      {0, 82, face, "panel border"},
      {4, 86, shadow, "lowered bevel: top-left"},
      {338, 86, white, "lowered bevel: top-right corner"},
      {4, 153, white, "lowered bevel: bottom-left corner"},
      {338, 153, white, "lowered bevel: bottom-right"},
      {5, 150, face, "label"},
  };
  TPixelMap& pixels = *form->Surface().Handle();
  for (const Spot& spot : spots) EXPECT_EQ(pixels.PixelColor(spot.X, spot.Y), spot.Color) << spot.What;
  // Deleted last because pixels refers to the form's surface and label to a control the form owns.
  delete form;
}

}  // namespace
}  // namespace animgraph
