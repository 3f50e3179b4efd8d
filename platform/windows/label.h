#pragma once

#include "platform/windows/control.h"

namespace animgraph {

enum TTextLayout { tlTop, tlCenter, tlBottom };

// Static text on its parent: DrawTextA in its bounds with its alignment,
// word wrap and accelerator handling, in its font's color (embossed gray
// when disabled). Not transparent: it fills its bounds with its color (the
// parent's unless set).
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  const char* ClassName() const override { return "TLabel"; }

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);

  // The DrawTextA flags the label draws with.
  std::uint32_t TextFlags() const;

  void WndProc(TMessage& message) override;

 protected:
  void PaintControl(TCanvas& canvas) override;

 private:
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TTextLayout FLayout = tlTop;
  bool FTransparent = false;
};

}  // namespace animgraph
