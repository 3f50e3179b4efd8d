// Copies within the library: a frame takes over another frame, an image
// another image, and both copy their picture into a bitmap.

#include <algorithm>
#include <cstring>

#include "gif/document.h"
#include "errors/messages.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/muldiv.h"
#include "platform/base/stream.h"

namespace animgraph {

namespace {

constexpr long kMaxScreenSide = 65535;

}  // namespace

// ---- frames ----

void TGIFSubImage::Assign(const TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  if (const auto* frame = dynamic_cast<const TGIFSubImage*>(source)) {
    // Rendering the source's bitmap is not a change of its content.
    CopyFrame(const_cast<TGIFSubImage&>(*frame));
    return;
  }
  // Importing reads the source through row views that may convert it in
  // place, as its platform allows for a picture being read.
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
    ImportBitmap(const_cast<TBitmap&>(*bitmap));
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    ImportGraphic(const_cast<TGraphic&>(*graphic));
    return;
  }
  TPersistent::Assign(source);
}

void TGIFSubImage::CopyFrame(TGIFSubImage& source) {
  Reset();
  if (source.IsEmpty()) return;
  FDescriptor = source.FDescriptor;
  FHasTransparency = source.FHasTransparency;
  AllocatePixels();
  if (FPixels && source.FPixels) std::memcpy(FPixels.get(), source.FPixels.get(), FPixelCount);
  FLocalColors.Assign(&source.FLocalColors);
  if (source.FExtensionList.ItemCount() > 0) {
    // Through their stream form, so the new graphic control extension links
    // itself to this frame.
    TMemoryStream bytes;
    source.FExtensionList.SaveToStream(bytes);
    bytes.SetPosition(0);
    FExtensionList.LoadFromStream(bytes, this);
  }
  if (source.HasCachedBitmap()) NewCachedBitmap().Assign(source.RenderFrame());
}

void TGIFSubImage::AssignTo(TPersistent* dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(const_cast<TGIFSubImage*>(this)->RenderFrame());
    return;
  }
  TGIFItem::AssignTo(dest);
}

// ---- images ----

void TAnimgraph::Assign(const TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Reset();
    return;
  }
  if (const auto* image = dynamic_cast<const TAnimgraph*>(source)) {
    CopyDocument(*image);
    return;
  }
  ImportDocument(*source);
}

void TAnimgraph::CopyDocument(const TAnimgraph& source) {
  Reset();
  // The copy reports to the source's handlers, and to nobody afterwards.
  OnProgress = source.OnProgress;
  OnParseWarning = source.OnParseWarning;
  struct TClearHandlers {
    TAnimgraph& image;
    ~TClearHandlers() {
      image.OnProgress = nullptr;
      image.OnParseWarning = nullptr;
    }
  } clear{*this};

  ReportProgress(this, psStarting, 0, false, sProgressCopying);
  try {
    FHeaderItem.Assign(&source.FHeaderItem);
    PainterPriority = source.PainterPriority;
    PaintBackground = source.PaintBackground;
    FPaintFlags = source.FPaintFlags;
    ReductionMethod = source.ReductionMethod;
    DitherKind = source.DitherKind;
    ForcedFrame = source.ForcedFrame;
    OnPlayStart = source.OnPlayStart;
    OnFrame = source.OnFrame;
    OnFramePainted = source.OnFramePainted;
    OnRepeat = source.OnRepeat;
    OnPlayEnd = source.OnPlayEnd;

    const int count = source.FFrames.ItemCount();
    for (int i = 0; i < count; ++i) {
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign(source.FFrames.FrameAt(i));
      FFrames.Append(std::move(frame));
      DropCachedBitmap();
      Changed(this);
      ReportProgress(this, psRunning, static_cast<std::uint8_t>(MulDiv(i + 1, 100, count)), false, sProgressCopying);
    }
    TScreenDescriptorRec& screen = FHeaderItem.Screen();
    for (int i = 0; i < FFrames.ItemCount(); ++i) {
      const TGIFSubImage* frame = FFrames.FrameAt(i);
      const long right = std::min<long>(static_cast<long>(frame->Left()) + frame->Width(), kMaxScreenSide);
      const long bottom = std::min<long>(static_cast<long>(frame->Top()) + frame->Height(), kMaxScreenSide);
      if (right > screen.LogicalWidth) screen.LogicalWidth = static_cast<std::uint16_t>(right);
      if (bottom > screen.LogicalHeight) screen.LogicalHeight = static_cast<std::uint16_t>(bottom);
    }
  } catch (...) {
    ReportProgress(this, psEnding, 0, false, sProgressCopying);
    throw;
  }
  ReportProgress(this, psEnding, 100, false, sProgressCopying);
}

void TAnimgraph::AssignTo(TPersistent* dest) const {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(const_cast<TAnimgraph*>(this)->ImageBitmap());
    return;
  }
  TGraphic::AssignTo(dest);
}

}  // namespace animgraph
