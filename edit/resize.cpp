// Frame bounds and logical screen size: the screen grows to hold its frames
// and refuses to shrink below them.

#include "gif/document.h"
#include "errors/error.h"
#include "errors/messages.h"

namespace animgraph {

namespace {

constexpr long kMaxScreenSide = 65535;  // the screen fields are 16 bits wide

}  // namespace

void TGIFSubImage::SetFrameBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                                  std::uint16_t height) {
  long right = static_cast<long>(left) + width;
  long bottom = static_cast<long>(top) + height;
  // A frame the screen cannot hold is refused before anything changes. A
  // frame loaded past the limit may still change along its other axis
  // (its reset does), so only a changed extent is checked.
  bool xChanged = left != Left() || width != Width();
  bool yChanged = top != Top() || height != Height();
  if (xChanged && right > kMaxScreenSide) RaiseGIFError(sWidthTooSmall);
  if (yChanged && bottom > kMaxScreenSide) RaiseGIFError(sHeightTooSmall);

  bool sizeChanged = width != Width() || height != Height();
  // Rendered at the old place and size: stale now.
  DropCachedBitmap();
  DropMask();
  FDescriptor.ImageLeft = left;
  FDescriptor.ImageTop = top;
  FDescriptor.ImageWidth = width;
  FDescriptor.ImageHeight = height;
  if (sizeChanged) {
    ReleasePixels();
    AllocatePixels();
  }
  if (FOwnerImage == nullptr) return;

  bool warned = false;
  if (FOwnerImage->GetWidth() < right && right <= kMaxScreenSide) {
    if (FOwnerImage->GetWidth() >= 1) {
      ReportWarning(kWarningSeverity, sWidthTooSmall);
      warned = true;
    }
    FOwnerImage->SetWidth(static_cast<int>(right));
  }
  if (FOwnerImage->GetHeight() < bottom && bottom <= kMaxScreenSide) {
    if (FOwnerImage->GetHeight() > 0) {
      ReportWarning(kWarningSeverity, sHeightTooSmall);
      warned = true;
    }
    FOwnerImage->SetHeight(static_cast<int>(bottom));
  }
  if (warned) ReportWarning(kWarningSeverity, sScreenSizeExceeded);
}

// One side of the logical screen: refused when it would cut off a frame or
// pass the 16-bit field; a change notifies.
void TAnimgraph::SetScreenSide(int value, bool horizontal) {
  const char* refusal = horizontal ? sWidthTooSmall : sHeightTooSmall;
  if (value < 0 || value > kMaxScreenSide) RaiseGIFError(refusal);
  for (int i = 0; i < FFrames.ItemCount(); ++i) {
    const TGIFSubImage* frame = FFrames.FrameAt(i);
    long edge = horizontal ? static_cast<long>(frame->Left()) + frame->Width()
                           : static_cast<long>(frame->Top()) + frame->Height();
    if (edge > value) RaiseGIFError(refusal);
  }
  std::uint16_t& side = horizontal ? FHeaderItem.Screen().LogicalWidth : FHeaderItem.Screen().LogicalHeight;
  if (value != side) {
    DropCachedBitmap();
    side = static_cast<std::uint16_t>(value);
    Changed(this);
  }
}

void TAnimgraph::SetWidth(int value) { SetScreenSide(value, true); }

void TAnimgraph::SetHeight(int value) { SetScreenSide(value, false); }

}  // namespace animgraph
