/*
 * Loads and saves a GIF document as header, frame list and trailer, in that order. On loading, the
 * frame list reads blocks until it meets the trailer byte, garbage or the end of the stream, and
 * the trailer object then checks how the stream closes. While a load or a lossy save runs, a
 * member pointer lends the frames a local working object, and a small scope object clears it on
 * every way out. Painters are stopped before the frames they read are deleted or rewritten.
 */
#include "gif/document.h"

#include <algorithm>

#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "lzw/decoder.h"

namespace animgraph {

namespace {

constexpr long kMaxScreenSide = 65535;

// Rounds halves up in integers by adding half of the doubled divisor: 1 of 8 gives (200 + 8) / 16
// = 13. A whole of 0 or less counts as finished, which also avoids a division by zero.
std::uint8_t RoundedPercent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 100;
  std::int64_t percent = (part * 200 + whole) / (2 * whole);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(percent, 0, 100));
}

}  // namespace

// ---- frame list: the block dispatcher ----

void TAnimgraphList::LoadFromStream(TStream& stream, TObject* parent) {
  auto* image = static_cast<TAnimgraph*>(parent);
  for (;;) {
    std::uint8_t next;
    // Zero bytes between blocks are skipped. At the end of the stream nothing is stepped back, so
    // the trailer step finds no byte and accepts that.
    do {
      if (!ReadByte(stream, next)) return;
    } while (next == 0);
    StepBack(stream);
    if (next == kTrailer) return;
    if (next != kExtensionIntroducer && next != kImageSeparator) {
      // Garbage between blocks ends the block sequence; the trailer step then
      // reads the byte in front of it.
      ReportWarning(kWarningSeverity, sUnknownBlockType);
      StepBack(stream);
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(image);
    frame->LoadFromStream(stream);
    // Appended only once it has loaded: a frame that throws is destroyed here, and the earlier
    // ones stay in the list.
    Append(std::move(frame));
    image->ReportProgress(this, psRunning, RoundedPercent(stream.Position(), stream.Size()), RenderWhileLoading,
                          sProgressLoading);
  }
}

void TAnimgraphList::SaveToStream(TStream& stream) {
  int count = ItemCount();
  for (int i = 0; i < count; ++i) {
    FrameAt(i)->SaveToStream(stream);
    if (FOwnerImage != nullptr) {
      FOwnerImage->ReportProgress(this, psRunning, RoundedPercent(i + 1, count), false, sProgressSaving);
    }
  }
}

// ---- trailer ----

void TGIFTrailer::SaveToStream(TStream& stream) { WriteByte(stream, kTrailer); }

void TGIFTrailer::LoadFromStream(TStream& stream) {
  std::uint8_t byte;
  if (!ReadByte(stream, byte)) return;  // a missing trailer is accepted
  if (byte != kTrailer) ReportWarning(kWarningSeverity, sInvalidTrailer);
}

// ---- image ----

TAnimgraph::TAnimgraph()
    : ReductionMethod(DefaultReductionMethod),
      ReductionBits(DefaultReductionBits),
      DitherKind(DefaultDitherKind),
      EncodingKind(DefaultEncodingKind),
      PainterPriority(DefaultPainterPriority),
      PlaybackSpeed(DefaultPlaybackSpeed),
      MaxLoadPixels(DefaultMaxLoadPixels),
      FPaintFlags(DefaultPaintFlags) {
  Reset();
}

TAnimgraph::~TAnimgraph() {
  StopAllPainters();
  {
    // A painter still ending finds no image.
    TThreadListLock<TGIFPainter> hold(FPainterList);
    std::vector<TGIFPainter*> painters = hold.Items();
    for (auto it = painters.rbegin(); it != painters.rend(); ++it) DetachPainter(**it);
  }
  Reset();
}

void TAnimgraph::Reset() {
  StopAllPainters();  // also drops the image bitmaps
  FFrames.DeleteAll();
  FHeaderItem.GlobalColors().RemoveAll();
  FHeaderItem.Screen().LogicalHeight = 0;
  FHeaderItem.Screen().LogicalWidth = 0;
  FHeaderItem.UpdateScreenFlags();
  SetPalette(nullptr);
}

// Takes the highest version among the frames, which needs the enum in ascending order, and stops
// at sv89a because nothing ranks above it. Without frames the answer stays svUnknown.
TStreamVersion TAnimgraph::StreamVersion() const {
  TStreamVersion version = svUnknown;
  for (int i = 0; i < FFrames.ItemCount() && version != sv89a; ++i) {
    version = std::max(version, FFrames.FrameAt(i)->RequiredVersion());
  }
  return version;
}

int TAnimgraph::MaxColorDepth() const {
  int depth = FHeaderItem.ColorDepth();
  // A frame without image is written without its local table, so that
  // table must not shape the depth bits or the code size of the others.
  for (int i = 0; i < FFrames.ItemCount(); ++i) {
    const TGIFSubImage* frame = FFrames.FrameAt(i);
    if (!frame->IsEmpty()) depth = std::max(depth, frame->ColorDepth());
  }
  return depth;
}

void TAnimgraph::ReportWarning(TObject* sender, int severity, const std::string& message) {
  if (OnParseWarning) OnParseWarning(sender, severity, message);
}

void TAnimgraph::ChargeLoadPixels(std::size_t pixels) {
  if (!FLoading) return;
  // Testing pixels first keeps the subtraction from wrapping, and subtracting avoids an
  // overflowing sum. With a limit of 100 and 70 counted, 30 more pass and 31 raise.
  if (pixels > MaxLoadPixels || FLoadPixels > MaxLoadPixels - pixels) RaiseGIFError(sImageTooLarge);
  FLoadPixels += pixels;
}

void TAnimgraph::LoadFromStream(TStream& stream) {
  ReportProgress(this, psStarting, 0, false, sProgressLoading);
  Reset();
  std::int64_t start = stream.Position();

  // The screen grows to hold every frame, also the frames kept from a
  // failed load. A frame past the 16-bit limit leaves the screen at 65535.
  auto growScreen = [this] {
    TScreenDescriptorRec& screen = FHeaderItem.Screen();
    for (int i = 0; i < FFrames.ItemCount(); ++i) {
      TGIFSubImage* frame = FFrames.FrameAt(i);
      // A frame at 65000 with width 1000 ends at 66000: the screen side is stored as 65535 and the
      // frame warns.
      long right = static_cast<long>(frame->Left()) + frame->Width();
      long bottom = static_cast<long>(frame->Top()) + frame->Height();
      if (right > screen.LogicalWidth) screen.LogicalWidth = static_cast<std::uint16_t>(std::min(right, kMaxScreenSide));
      if (bottom > screen.LogicalHeight) {
        screen.LogicalHeight = static_cast<std::uint16_t>(std::min(bottom, kMaxScreenSide));
      }
      if (right > kMaxScreenSide || bottom > kMaxScreenSide) frame->ReportWarning(kWarningSeverity, sScreenSizeExceeded);
    }
  };

  // Turns on the counting in ChargeLoadPixels. The count restarts, so the limit covers the frames
  // of one load together.
  FLoading = true;
  FLoadPixels = 0;
  TLZWDecodeScratch scratch;
  // Declared after scratch and so destroyed before it: the member is null again before scratch
  // dies, on return and on throw.
  struct TScratchScope {
    TLZWDecodeScratch*& slot;
    ~TScratchScope() { slot = nullptr; }
  } scratchScope{FDecodeScratch};
  FDecodeScratch = &scratch;
  try {
    FHeaderItem.LoadFromStream(stream);
    FFrames.LoadFromStream(stream, this);
    growScreen();
    TGIFTrailer trailer(this);
    trailer.LoadFromStream(stream);
  } catch (...) {
    FLoading = false;
    // The caller gets the stream back at its starting position, while the frames read so far stay
    // and the screen is sized for them.
    stream.SetPosition(start);
    growScreen();
    ReportProgress(this, psEnding, 0, true, sProgressLoading);
    throw;
  }
  FLoading = false;
  ReportProgress(this, psEnding, 100, true, sProgressLoading);
}

void TAnimgraph::WriteData(TStream& stream) {
  if (OptimizeFormData) OptimizeAnimation(kAllOptimizeSteps, rdNone, dtNearest, 8);
  SaveToStream(stream);
}

// Frames are looked up by address. The answer points into a record local to SaveToStream, so it
// must not be kept past the save.
const std::vector<std::uint8_t>* TAnimgraph::ScreenTimeOfFrame(const TGIFSubImage& frame) const {
  if (FScreenTime == nullptr) return nullptr;
  const auto found = FScreenTime->Frames.find(&frame);
  if (found == FScreenTime->Frames.end()) return nullptr;
  return &found->second;
}

void TAnimgraph::SaveToStream(TStream& stream) {
  ReportProgress(this, psStarting, 0, false, sProgressSaving);
  try {
    // Runs before the first byte goes out, since a table already written could no longer grow.
    GrowTablesToHoldIndices();
    TScreenTime screenTime;
    struct TScreenTimeScope {
      const TScreenTime*& slot;
      ~TScreenTimeScope() { slot = nullptr; }
    } screenTimeScope{FScreenTime};
    if (LossyTolerance > 0 && EncodingKind != enRLE) {
      // A lossy save rewrites the frames' pixels, which painters read.
      StopAllPainters();
      screenTime = ScreenTimeOf(*this);
      // The assignment above replaces the whole record, so the screen is added after it, and
      // FScreenTime is set last, when both are in place.
      screenTime.Screen = std::make_unique<TLossyScreen>(*this);
      FScreenTime = &screenTime;
    }
    FHeaderItem.SaveToStream(stream);
    FFrames.SaveToStream(stream);
    TGIFTrailer trailer(this);
    trailer.SaveToStream(stream);
  } catch (...) {
    ReportProgress(this, psEnding, 0, true, sProgressSaving);
    throw;
  }
  ReportProgress(this, psEnding, 100, true, sProgressSaving);
}

}  // namespace animgraph
