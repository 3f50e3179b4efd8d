#include "app/form_main.h"

#include "app/glyph_data.h"
#include "platform/base/stream.h"

namespace animgraph {
namespace {

void ReadPicture(TAnimgraph& image, const TStoredPicture& stored) {
  TBytesViewStream stream(stored.Bytes, stored.Size);
  image.ReadFormData(stream);
}

}  // namespace

// The settings in the order the form's resource streams them: the form,
// then each component, each property in its place. Kinekey2 is disabled
// before its pictures arrive, so its glyph already stands still when read.
TFormMain::TFormMain(TComponent* owner) : TForm(owner) {
  Name = "FormMain";
  SetBounds(385, 471, 343, 158);  // stored position; the system places the window
  SetBorderStyle(bsDialog);
  SetCaption("Kinekey Demo");
  SetClientSize(343, 158);
  SetColor(clBtnFace);
  Font().SetCharset(ANSI_CHARSET);
  Font().SetColor(clWindowText);
  Font().SetHeight(-11);
  Font().SetName("Arial");
  Font().SetStyle(0);
  SetPosition(poDefaultPosOnly);

  Panel1 = new TPanel(this);
  Panel1->Name = "Panel1";
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 82, 343, 76);
  Panel1->SetAlign(alBottom);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetBorderWidth(4);
  Panel1->SetTabOrder(0);

  Kinekey1 = new TKinekey(this);
  Kinekey1->Name = "Kinekey1";
  Kinekey1->SetParent(this);
  Kinekey1->SetBounds(28, 16, 133, 57);
  Kinekey1->SetCaption("Push me!");
  Kinekey1->SetTabOrder(1);
  Kinekey1->OnClick = [this](TObject* sender) { Kinekey1Click(sender); };
  ReadPicture(Kinekey1->Glyph(), Kinekey1GlyphData);
  ReadPicture(Kinekey1->GlyphMouseOver(), Kinekey1HoverData);

  Kinekey2 = new TKinekey(this);
  Kinekey2->Name = "Kinekey2";
  Kinekey2->SetParent(this);
  Kinekey2->SetBounds(184, 16, 133, 57);
  Kinekey2->SetCaption("Me too!  Me too!");
  Kinekey2->SetEnabled(false);
  Kinekey2->SetTabOrder(2);
  ReadPicture(Kinekey2->Glyph(), Kinekey2GlyphData);
  ReadPicture(Kinekey2->GlyphMouseOver(), Kinekey2HoverData);
  Kinekey2->SetLayout(blGlyphTop);

  Label1 = new TLabel(this);
  Label1->Name = "Label1";
  Label1->SetParent(Panel1);
  Label1->SetBounds(5, 5, 333, 66);
  Label1->SetAlign(alClient);
  Label1->SetAlignment(taCenter);
  Label1->SetCaption("Note: This demo requires that you have TAnimgraph and the TKinekey component installed.");
  Label1->SetShowAccelChar(false);
  Label1->SetWordWrap(true);
}

void TFormMain::Kinekey1Click(TObject*) { Kinekey2->SetEnabled(!Kinekey2->Enabled()); }

}  // namespace animgraph
