#pragma once

// A push button that shows an animated picture beside its caption and a
// second one while the pointer is over it.
//
//   auto* button = new TKinekey(form);
//   button->SetParent(form);
//   button->SetBounds(28, 16, 133, 57);
//   button->SetCaption("Push me!");
//   button->Glyph().ReadFormData(stored);           // 4-byte length, then a GIF
//   button->GlyphMouseOver().ReadFormData(storedHover);
//
// The button draws its own face (owner-drawn). Each glyph is a TAnimgraph
// that plays on a painter thread into its own bitmap; every frame it paints
// makes the button repaint only the glyph's rectangle.

#include <memory>

#include "controls/content_layout.h"
#include "gif/document.h"
#include "platform/windows/button.h"

namespace animgraph {

enum TButtonStyle { bsAutoDetect, bsWin31, bsNew };

class TKinekey : public TButton {
 public:
  explicit TKinekey(TComponent* owner);
  // Stops the shown glyph's painter before the images go.
  ~TKinekey() override;
  const char* ClassName() const override { return "TKinekey"; }

  // The images themselves: loading one (LoadFromStream, ReadFormData) keeps
  // the paint flags the button gave it.
  TAnimgraph& Glyph() { return *FGlyphImage; }
  TAnimgraph& GlyphMouseOver() { return *FHoverImage; }
  // Copies picture's document into the glyph; the glyph keeps its own paint
  // flags. None empties it.
  void SetGlyph(const TAnimgraph* picture) { AssignGlyph(1, picture); }
  void SetGlyphMouseOver(const TAnimgraph* picture) { AssignGlyph(2, picture); }

  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  int Margin() const { return FMargin; }
  // Values below -1 are ignored.
  void SetMargin(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle value);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;

  // The palette of the glyph shown now.
  const TPalette* GetPalette() override;

  // State, for those who test or draw beside the button.
  TAnimgraph& ShownImage() const { return *FShownImage; }
  // Where the glyph was last placed (client coordinates).
  const TRect& GlyphRect() const { return FGlyphRect; }
  // Where the caption was last drawn (client coordinates).
  const TRect& CaptionRect() const { return FCaptionRect; }
  bool MouseInside() const { return FMouseInside; }
  bool DefaultLook() const { return FDefaultLook; }

  void WndProc(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void SetButtonStyle(bool isDefault) override;

 private:
  enum TFaceState { fsUp = 0, fsDisabled = 1, fsDown = 2 };

  void AssignGlyph(int which, const TAnimgraph* picture);
  void GlyphChanged(TObject* sender);
  void MouseEntered();
  void MouseLeft();
  void PaintButton(const TDrawItemStruct& item);
  void DrawContent(const TRect& rect, TFaceState state);
  void RefreshGlyphBackground();
  void DrawGlyph(const TRect& rect);
  void DrawCaption(const TRect& rect, TFaceState state);

  std::unique_ptr<TAnimgraph> FGlyphImage;
  std::unique_ptr<TAnimgraph> FHoverImage;
  TAnimgraph* FShownImage;
  std::unique_ptr<TCanvas> FDrawCanvas;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  TButtonStyle FStyle = bsAutoDetect;
  bool FDefaultLook = false;
  bool FRepaintAll = false;
  bool FGlyphOnlyPending = false;
  TRect FGlyphRect;
  TRect FCaptionRect;
  bool FMouseInside = false;
};

}  // namespace animgraph
