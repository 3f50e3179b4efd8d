#pragma once

#include "platform/windows/control.h"

namespace animgraph {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A box with bevels around a border: outer bevel, BorderWidth of its color,
// inner bevel, then the client area its aligned children share.
class TPanel : public TCustomControl {
 public:
  explicit TPanel(TComponent* owner);
  const char* ClassName() const override { return "TPanel"; }

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);

 protected:
  // Insets by BorderWidth and the width of each bevel that is not bvNone.
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;

 private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TAlignment FAlignment = taCenter;
};

}  // namespace animgraph
