// A grey dialog of the classic kind, drawn headless and saved for a person
// to look at: /tmp/animgraph-dialog.png (ANIMGRAPH_DIALOG_PNG overrides).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/headless_backend.h"
#include "platform/label.h"
#include "platform/panel.h"

namespace animgraph {
namespace {

TEST(DialogLook, FormWithPanelLabelAndButtonsIsSavedAsPng) {
  THeadlessBackend& screen = UseHeadlessBackend();
  // The form is handed to the constructor of each control, while SetParent decides where it is
  // placed: the label goes into the panel, the buttons straight onto the form. The delete at the
  // end is the only one.
  auto* form = new TForm(Application);
  form->SetCaption("Kinekey Demo");
  form->SetBorderStyle(bsDialog);
  form->SetClientSize(343, 158);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // Already where alBottom puts it: 82 + 76 = 158, the client height.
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
  // Pending work is run to its end before the picture is taken and the bounds are read.
  Application->RunUntilIdle();

  const char* env = std::getenv("ANIMGRAPH_DIALOG_PNG");
  const std::string path = env != nullptr ? env : "/tmp/animgraph-dialog.png";
  screen.Screenshot(*form, path);
  // Relative to the panel: border width 4 plus 1 for the lowered inner bevel insets the label by 5
  // on each side, giving 343 - 5 = 338 and 76 - 5 = 71. The outer bevel is off and adds nothing.
  EXPECT_EQ(label->BoundsRect(), (TRect{5, 5, 338, 71}));
  delete form;
}

}  // namespace
}  // namespace animgraph
