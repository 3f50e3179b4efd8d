#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "gif/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"
#include "platform/threads/thread.h"

namespace animgraph {

class TAnimgraph;
class TCanvas;
class TGIFSubImage;
class TSavedBackground;

// Milliseconds per delay unit of a graphic control extension (12, not 10),
// the delay of a frame without one or with 0, the smallest delay a frame
// gets, and the longest wait of a painter that plays on the caller's thread.
inline constexpr int DelayUnitMs = 12;
inline constexpr int DefaultFrameDelay = 10;
inline constexpr int MinFrameDelay = 3;
inline constexpr int MaxFrameDelay = 1000;

// A few rectangles; past kMaxRects they merge into their bounds.
class TDirtyRegion {
 public:
  static constexpr std::size_t kMaxRects = 8;
  void Add(const TRect& rect) {
    if (rect.IsEmpty()) return;
    if (FRects.size() == kMaxRects) {
      TRect bounds = rect;
      for (const TRect& r : FRects) bounds = bounds.Union(r);
      FRects.assign(1, bounds);
      return;
    }
    FRects.push_back(rect);
  }
  void Clear() { FRects.clear(); }
  const std::vector<TRect>& Rects() const { return FRects; }

 private:
  std::vector<TRect> FRects;
};

// Holds an image's change notifications for a scope (see HoldChanges); none
// are sent when the scope is left by an error.
class THeldChanges {
 public:
  explicit THeldChanges(TAnimgraph* image);
  ~THeldChanges();
  THeldChanges(const THeldChanges&) = delete;
  THeldChanges& operator=(const THeldChanges&) = delete;
  // With notify, the one notification for what was held goes out now: the
  // last thing to do, a handler may free anything from here on.
  void Release(bool notify = true);

 private:
  TAnimgraph* FImage;
};

// Plays one image into one rectangle of one canvas: frame order, delays
// scaled by the playback speed, disposal, loop counts, and five events. With
// pfThreaded it times and renders on a thread of its own and paints and
// delivers events on the GUI thread through synchronized calls; without, it
// plays inside the caller and dispatches the caller's messages while it waits.
class TGIFPainter : public TThread {
 public:
  // Built suspended. When ownerSlot is given it points to this painter while
  // the painter lives.
  TGIFPainter(TAnimgraph* image, TPaintFlags flags, TCanvas& canvas, const TRect& rect, TGIFPainter** ownerSlot);
  ~TGIFPainter() override;
  const char* ClassName() const override { return "TGIFPainter"; }

  void StartPlay();
  // Asks the painter to end; safe from any thread, also before it started.
  void StopPlay();
  void PlayLoop();
  // The end of a painter: leaves the image's list and clears the owner slot.
  void FinishPainter();
  // GUI thread: what lies under the target rectangle has changed (a button
  // face pressed under its glyph); background is its new picture, of the
  // target rectangle's size. The play goes on over it where it is: pixels of
  // the target and the composite that still show the old background take the
  // new one. Only a play that restores its saved background keeps one.
  void ReplaceBackground(TBitmap& background);

  TAnimgraph* Image() const { return FSource.load(); }
  TCanvas* TargetCanvas() const { return FTargetCanvas; }
  const TRect& TargetRect() const { return FTargetRect; }
  TPaintFlags Flags() const { return FFlags; }
  bool HasFlag(TPaintFlag flag) const { return (FFlags & PaintFlagBit(flag)) != 0; }
  bool Threaded() const { return HasFlag(pfThreaded); }

  // Event handlers may read and change these; the loop looks again after
  // every event.
  int FrameIndex() const { return FFrameIndex.load(); }
  void SetFrameIndex(int index) { FFrameIndex.store(index); }
  bool RestartRequested() const { return FRestartRequested.load(); }
  void SetRestartRequested(bool value) { FRestartRequested.store(value); }
  bool HasPainted() const { return FHasPainted.load(); }
  // A call of this painter runs on the GUI thread right now (the painter
  // thread waits for it): code inside that call must not wait for the
  // painter to end.
  bool InGuiCall() const { return FInGuiCall.load(); }
  // GUI thread: the copy of the composite's area a frame that restores what
  // was before it gets back; none until a play needs one.
  const TBitmap* ScratchBuffer() const { return FScratchBuffer.get(); }

  TNotifyEvent OnPlayStart, OnFrame, OnFramePainted, OnRepeat, OnPlayEnd;

 protected:
  void Execute() override { PlayLoop(); }

 private:
  friend class TAnimgraph;
  void ClearImage() { FSource.store(nullptr); }
  friend void ForwardPainterNotification(const std::function<void()>& notify);
  void RunOnGuiThread(void (TGIFPainter::*method)());
  void Paint();
  // Paint, then OnFramePainted unless the paint ended the play.
  void PaintAndReport();
  void DeliverEvent(const TNotifyEvent& handler);
  void CallPendingEvent();
  // Whether a frame's render reaches anybody: a progress or change handler,
  // or a palette change the render reports.
  bool RenderingHeard() const;
  // DrawFrame, noting whether it needed the frame's bitmap.
  void DrawFrameOn(TGIFSubImage& frame, TCanvas& surface, const TRect& rect);
  void PaintUnbuffered();
  void PaintBuffered();
  void RestoreBackground();
  void WaitForFrame(TGIFSubImage& frame, int units, std::uint32_t& start, int& planned);
  TGIFSubImage* CurrentFrame() const;

  std::atomic<TAnimgraph*> FSource;
  TCanvas* FTargetCanvas;
  TRect FTargetRect;
  TPaintFlags FFlags;
  int FSpeed;
  std::atomic<int> FFrameIndex{-1};
  std::uint8_t FCurrentDisposal = 0;
  std::uint8_t FPreviousDisposal = 0;
  // The frame index when OnFramePainted was sent; -1 when it was not.
  int FPaintedIndex = -1;
  // Whether the wait renders the next frame: when its render is heard, or
  // the last drawing needed a bitmap (GUI thread writes, during its call).
  bool FRenderAhead = true;
  bool FDrawNeedsBitmap = false;
  std::unique_ptr<TBitmap> FCompositeBuffer;
  std::unique_ptr<TBitmap> FScratchBuffer;
  std::unique_ptr<TSavedBackground> FSavedBackground;
  HDC FCheckedDC = nullptr;
  std::atomic<bool> FRestartRequested{false};
  std::atomic<bool> FHasPainted{false};
  std::atomic<bool> FInGuiCall{false};
  TGIFPainter** FOwnerSlot = nullptr;
  std::unique_ptr<TEvent> FWakeEvent;
  std::exception_ptr FFailure;  // what ended the play
  const TNotifyEvent* FPendingEvent = nullptr;
  TColor FBackgroundColor = clBlack;
  // Where the target may differ from the composite (buffer coordinates).
  TDirtyRegion FTargetStale;
  // The target is the image's own bitmap: nobody else paints it, so only
  // what changed is copied, and it is no window whose loss ends the play.
  bool FPaintsImageBitmap = false;
  // A memory target as the painter left it after its last copy; while its
  // version and clip stay so, nobody drew over it and only FTargetStale
  // needs copying.
  bool TargetKeptCopy(HDC target) const;
  void RememberTarget(HDC target);
  TPixelMap::TVersion FTargetVersion;
  TRect FTargetClip;
  // Palettes the image let go of while this painter was blocked in a call
  // onto the GUI thread; freed when the painter ends (GUI thread only).
  std::vector<std::shared_ptr<const TPalette>> FKeptPalettes;
};

}  // namespace animgraph
