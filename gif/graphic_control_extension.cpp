#include "gif/graphic_control_extension.h"

#include <algorithm>

#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "gif/subimage.h"

namespace animgraph {

namespace {

// Written in the well-formed size whatever length the block was read with.
void EncodeControl(const TGraphicControlRec& c, std::uint8_t* b) {
  b[0] = kGraphicControlLength;
  b[1] = c.ControlFlags;
  PutLE16(b + 2, c.DelayUnits);
  b[4] = c.TransparentIndex;
  b[5] = kBlockTerminator;
}

void DecodeFields(const std::uint8_t* fields, TGraphicControlRec& c) {
  c.BlockLength = kGraphicControlLength;
  c.ControlFlags = fields[0];
  c.DelayUnits = GetLE16(fields + 1);
  c.TransparentIndex = fields[3];
  c.BlockEnd = kBlockTerminator;
}

}  // namespace

const TGIFExtensionClassRec TGIFGraphicControlExtension::Class = {
    "TGIFGraphicControlExtension",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
      return std::make_unique<TGIFGraphicControlExtension>(frame);
    },
    &TGIFExtension::ResolveSelf};

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  if (frame != nullptr && frame->FControlExt == nullptr) frame->FControlExt = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (IsFramesOwn()) {
    if (HasTransparentIndex()) FOwnerFrame->FHasTransparency = false;
    FOwnerFrame->FControlExt = nullptr;
  }
}

// Only the frame's own control block speaks for its transparency; a second
// one in front of the same frame is kept but changes nothing.
bool TGIFGraphicControlExtension::IsFramesOwn() const {
  return FOwnerFrame != nullptr && FOwnerFrame->FControlExt == this;
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  std::uint8_t bytes[kGraphicControlSize];
  EncodeControl(FControlBlock, bytes);
  stream.WriteBuffer(bytes, kGraphicControlSize);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // Read by its length byte, so that a block of another length leaves
  // nothing behind for the next block to trip over.
  std::uint8_t fields[kGraphicControlLength] = {};
  bool whole = ReadSizedBlock(stream, fields, sizeof fields);
  DecodeFields(fields, FControlBlock);  // keeps what was read
  if (!whole || !SkipSubBlocks(stream)) {
    ReportWarning(kWarningSeverity, sPrematureEnd);
    return;
  }
  if (HasTransparentIndex() && IsFramesOwn()) FOwnerFrame->FHasTransparency = true;
}

void TGIFGraphicControlExtension::SetHasTransparentIndex(bool value) {
  if (IsFramesOwn()) FOwnerFrame->FHasTransparency = value;
  if (value) {
    FControlBlock.ControlFlags |= 0x01;
  } else {
    FControlBlock.ControlFlags &= static_cast<std::uint8_t>(~0x01);
  }
}

void TGIFGraphicControlExtension::SetTransparentIndex(std::uint8_t value) {
  if (FOwnerFrame != nullptr) {
    const TGIFColorMap& colors = FOwnerFrame->EffectiveColors();
    if (colors.Count() > 0 && value >= colors.Count()) {
      ReportWarning(kWarningSeverity, sInvalidColorIndex);
      value = 0;
    }
  }
  FControlBlock.TransparentIndex = value;
}

void TGIFGraphicControlExtension::SetFrameDisposal(TDisposalKind value) {
  FControlBlock.ControlFlags =
      static_cast<std::uint8_t>((FControlBlock.ControlFlags & 0xE3) | ((value << 2) & 0x1C));
}

}  // namespace animgraph
