#pragma once

// The demo window: two animated buttons above a note. "Push me!" turns the
// second button on and off.

#include "controls/kinekey.h"
#include "platform/windows/form.h"
#include "platform/windows/label.h"
#include "platform/windows/panel.h"

namespace animgraph {

class TFormMain : public TForm {
 public:
  // Builds the window and its components with their stored settings and
  // pictures; owner is the application (or any component, in tests).
  explicit TFormMain(TComponent* owner);
  const char* ClassName() const override { return "TFormMain"; }

  // The components, in the order they are made; the form owns them.
  TPanel* Panel1;
  TKinekey* Kinekey1;
  TKinekey* Kinekey2;
  TLabel* Label1;

  void Kinekey1Click(TObject* sender);
};

}  // namespace animgraph
