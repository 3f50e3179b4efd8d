#pragma once

#include <cstdint>

#include "gif/extension.h"

namespace animgraph {

// The 6 bytes after the label of a well-formed block. A block of another
// length is read by its length and kept in this form.
struct TGraphicControlRec {
  std::uint8_t BlockLength = 4;
  std::uint8_t ControlFlags = 0;  // 0: transparent index valid, 1: wait for input, 2-4: disposal
  std::uint16_t DelayUnits = 0;
  std::uint8_t TransparentIndex = 0;
  std::uint8_t BlockEnd = 0;
};
inline constexpr std::size_t kGraphicControlSize = 6;
inline constexpr std::uint8_t kGraphicControlLength = 4;  // flags, delay, transparent index

// Timing, transparency and disposal of the frame behind it.
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  ~TGIFGraphicControlExtension() override;
  const char* ClassName() const override { return "TGIFGraphicControlExtension"; }
  static const TGIFExtensionClassRec Class;

  std::uint8_t ExtensionLabel() const override { return kGraphicControlLabel; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  bool HasTransparentIndex() const { return (FControlBlock.ControlFlags & 0x01) != 0; }
  void SetHasTransparentIndex(bool value);
  std::uint8_t TransparentIndex() const { return FControlBlock.TransparentIndex; }
  // An index outside the frame's non-empty color table warns and stores 0.
  void SetTransparentIndex(std::uint8_t value);
  std::uint16_t FrameDelay() const { return FControlBlock.DelayUnits; }
  void SetFrameDelay(std::uint16_t value) { FControlBlock.DelayUnits = value; }
  bool WaitForInput() const { return (FControlBlock.ControlFlags & 0x02) != 0; }
  TDisposalKind FrameDisposal() const { return static_cast<TDisposalKind>((FControlBlock.ControlFlags >> 2) & 7); }
  void SetFrameDisposal(TDisposalKind value);

  TGraphicControlRec& ControlBlock() { return FControlBlock; }
  const TGraphicControlRec& ControlBlock() const { return FControlBlock; }

 private:
  bool IsFramesOwn() const;
  TGraphicControlRec FControlBlock;
};

}  // namespace animgraph
