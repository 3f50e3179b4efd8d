// The animation painter: timing, disposal and loop counting of one play.

#include "render/painter.h"

#include <algorithm>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/canvas.h"
#include "platform/base/muldiv.h"
#include "render/painter_thread.h"
#include "render/saved_background.h"

namespace animgraph {

namespace {

// The threaded painter playing on this thread, if any.
thread_local TGIFPainter* tPainter = nullptr;

// Marks a painter as being inside a call onto the GUI thread while that
// call runs there.
class TGuiCallScope {
 public:
  explicit TGuiCallScope(std::atomic<bool>& flag) : FFlag(flag) { FFlag = true; }
  ~TGuiCallScope() { FFlag = false; }
  TGuiCallScope(const TGuiCallScope&) = delete;
  TGuiCallScope& operator=(const TGuiCallScope&) = delete;

 private:
  std::atomic<bool>& FFlag;
};

// A bitmap of the target size holding a copy of the target area.
std::unique_ptr<TBitmap> CopyOfTarget(TCanvas& target, const TRect& rect) {
  auto bitmap = std::make_unique<TBitmap>();
  HDC dc = target.Handle();
  const TPixelMap* pixels = dc != nullptr ? dc->Bitmap() : nullptr;
  if (pixels != nullptr && pixels->BitsPerPixel() == kDeviceBitsPerPixel &&
      rect == (TRect{0, 0, pixels->Width(), pixels->Height()})) {
    bitmap->SetHandle(std::make_unique<TPixelMap>(*pixels));  // the whole target: one copy of its pixels
    return bitmap;
  }
  bitmap->SetSize(rect.Width(), rect.Height());
  bitmap->Canvas().CopyMode = SRCCOPY;
  bitmap->Canvas().CopyRect(TRect{0, 0, rect.Width(), rect.Height()}, target, rect);
  return bitmap;
}

bool IsKeep(std::uint8_t disposal) { return disposal == dsUnspecified || disposal == dsKeep; }

}  // namespace

bool OnPainterThread() { return tPainter != nullptr; }

THeldChanges::THeldChanges(TAnimgraph* image) : FImage(image) {
  if (FImage != nullptr) FImage->HoldChanges();
}

THeldChanges::~THeldChanges() {
  if (FImage != nullptr) FImage->ReleaseChanges(false);  // unwinding: the error goes first
}

void THeldChanges::Release(bool notify) {
  TAnimgraph* image = FImage;
  FImage = nullptr;
  if (image != nullptr) image->ReleaseChanges(notify);
}

void ForwardPainterNotification(const std::function<void()>& notify) {
  TGIFPainter* painter = tPainter;
  if (painter == nullptr) {
    TThread::Synchronize(notify);
    return;
  }
  TThread::Synchronize([painter, &notify] {
    TGuiCallScope inCall(painter->FInGuiCall);
    notify();
  });
  if (painter->Image() == nullptr) throw TPainterImageGone{};
}

TGIFPainter::TGIFPainter(TAnimgraph* image, TPaintFlags flags, TCanvas& canvas, const TRect& rect,
                         TGIFPainter** ownerSlot)
    : TThread(true),
      FSource(image),
      FTargetCanvas(&canvas),
      FTargetRect(rect),
      FFlags(flags),
      FSpeed(image->PlaybackSpeed),
      FOwnerSlot(ownerSlot) {
  if (Threaded()) {
    FreeOnTerminate = true;
    OnTerminate = [this](TObject*) { FinishPainter(); };
  }
  if (FOwnerSlot != nullptr) *FOwnerSlot = this;
  const int frameCount = image->Frames().ItemCount();
  if (Threaded() && HasFlag(pfPlay) && frameCount > 1 && FSpeed >= 0) FWakeEvent = std::make_unique<TEvent>();

  if (image->PaintBackground != kNoPaintBackground) {
    FBackgroundColor = ColorToRGB(image->PaintBackground);
  } else if (image->GlobalColors().Count() == 0) {
    FBackgroundColor = GetSysColor(COLOR_WINDOW);
  } else {
    FBackgroundColor = image->ScreenBackground();
  }

  // Which disposals occur decides which back buffers the play needs.
  bool restoresBackground = HasFlag(pfWipeOnRepeat);
  bool restoresPrevious = false;
  for (int i = 0; i < frameCount; ++i) {
    const TGIFGraphicControlExtension* control = image->Frames().FrameAt(i)->ControlExt();
    if (control == nullptr) continue;
    restoresBackground |= control->FrameDisposal() == dsRestoreBackground;
    restoresPrevious |= control->FrameDisposal() == dsRestorePrevious;
  }
  if (restoresBackground || restoresPrevious) {
    FCompositeBuffer = CopyOfTarget(canvas, rect);
    FCompositeBuffer->Canvas().Brush = TBrush{FBackgroundColor, bsSolid};
    // The composite is the target as it is now: until somebody draws on
    // the target, the first paint copies only what it changed.
    RememberTarget(canvas.Handle());
    // Taken from the composite where frames first change it.
    if (restoresBackground && HasFlag(pfHonorTransparency))
      FSavedBackground = std::make_unique<TSavedBackground>(rect.Width(), rect.Height());
  }
}

// A synchronous painter never started a thread of its own.
TGIFPainter::~TGIFPainter() {
  if (!Threaded()) FinishPainter();
}

void TGIFPainter::StartPlay() {
  if (Threaded()) Resume();
}

void TGIFPainter::StopPlay() {
  Terminate();
  if (!Threaded()) return;
  if (FWakeEvent != nullptr) FWakeEvent->Set();
  SetPriority(tpNormal);
  // A painter that never started runs to its end now and frees itself.
  if (Suspended()) Resume();
}

TGIFSubImage* TGIFPainter::CurrentFrame() const {
  TAnimgraph* image = Image();
  const int index = FFrameIndex.load();
  if (image == nullptr || index < 0 || index >= image->Frames().ItemCount()) return nullptr;
  return image->Frames().FrameAt(index);
}

void TGIFPainter::PlayLoop() {
  const bool threaded = Threaded();
  if (threaded) tPainter = this;
  try {
    if (HasFlag(pfCheckCanvas) && !FPaintsImageBitmap) FCheckedDC = FTargetCanvas->Handle();
    const bool play = HasFlag(pfPlay);
    const bool repeat = play && HasFlag(pfRepeat);
    const bool forever = HasFlag(pfRepeatForever);
    FRestartRequested = true;
    while (FRestartRequested && !Terminated()) {
      FFrameIndex = 0;
      DeliverEvent(OnPlayStart);
      FHasPainted = false;
      FRestartRequested = false;
      int loops = 1;
      int loopPoint = 0;
      bool loopSeen = false;
      int units = threaded ? 0 : 1;
      FPreviousDisposal = dsKeep;
      std::uint32_t start = TimeGetTime();
      int planned = 0;

      while ((loops != 0 || forever) && !Terminated() && !FRestartRequested) {
        FFrameIndex = loopPoint;
        if (FHasPainted) DeliverEvent(OnRepeat);
        bool paintedThisPass = false;
        for (;;) {
          if (Terminated() || FRestartRequested) break;
          TGIFSubImage* frame = CurrentFrame();
          if (frame == nullptr || frame->IsEmpty()) break;  // an empty frame ends the pass
          WaitForFrame(*frame, units, start, planned);
          if (Terminated()) break;
          DeliverEvent(OnFrame);
          if (Terminated()) break;
          frame = CurrentFrame();  // OnFrame may have chosen another frame
          if (frame == nullptr || frame->IsEmpty()) break;

          FCurrentDisposal = dsKeep;
          const TGIFExtensionList& extensions = frame->Extensions();
          for (int i = 0; i < extensions.ItemCount(); ++i) {
            TGIFExtension* extension = extensions.ExtensionAt(i);
            if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(extension)) {
              if (loopSeen) continue;
              loopSeen = true;
              loops = loop->FLoopCount;
              if ((loops == 0 || forever) && threaded) loops = -1;
              loopPoint = FFrameIndex;
            } else if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(extension)) {
              FCurrentDisposal = control->FrameDisposal();  // the last one wins
            }
          }
          // The next wait is this frame's delay; a stored 1 or 2 plays as 3.
          units = DefaultFrameDelay;
          const TGIFGraphicControlExtension* control = frame->ControlExt();
          if (control != nullptr && control->FrameDelay() != 0) {
            units = std::max<int>(control->FrameDelay(), MinFrameDelay);
            if (!threaded) units = std::min(units, MaxFrameDelay);
          }
          // The paint and its report in one call onto the GUI thread: one
          // round trip a frame.
          FPaintedIndex = -1;
          RunOnGuiThread(&TGIFPainter::PaintAndReport);
          paintedThisPass = true;
          FPreviousDisposal = FCurrentDisposal;
          if (Terminated()) break;
          if (FFrameIndex == FPaintedIndex) ++FFrameIndex;
          if (!play) break;
        }
        if (loops > 0) --loops;
        if (!repeat) break;
        // A pass that showed nothing (its first frame is empty) would show
        // nothing again: repeating it would only spin.
        if (!paintedThisPass) break;
      }
      if (Terminated()) break;
    }
    FFrameIndex = -1;
    DeliverEvent(OnPlayEnd);
  } catch (...) {
    // The play ends; a synchronous painter hands the error to the caller of
    // the drawing, a threaded one keeps it (no caller is waiting for it).
    Terminate();
    FFailure = std::current_exception();
  }
  tPainter = nullptr;
  if (!threaded) {
    std::exception_ptr failure = FFailure;
    delete this;
    if (failure) std::rethrow_exception(failure);
  }
}

void TGIFPainter::WaitForFrame(TGIFSubImage& frame, int units, std::uint32_t& start, int& planned) {
  if (units <= 0) {
    YieldThread();
    return;
  }
  // Building the bitmap counts against the delay; a frame the paint draws
  // straight from its indices needs none.
  if (FRenderAhead) frame.RenderFrame();
  const std::uint32_t now = TimeGetTime();
  int ms;
  if (FSpeed > 0) {
    // Half of what the previous frame took beyond its plan comes off this wait.
    const std::int64_t overrun = (static_cast<std::int64_t>(static_cast<std::uint32_t>(now - start)) - planned) / 2;
    ms = MulDiv(static_cast<int>(units * DelayUnitMs - overrun), 100, FSpeed);
    planned = ms;
  } else {
    ms = Threaded() ? -1 : MaxFrameDelay * DelayUnitMs;
  }
  start = now;

  if (Threaded()) {
    if ((ms > 0 || FSpeed == 0) && FWakeEvent != nullptr && FWakeEvent->WaitFor(ms) == wrSignaled) {
      planned = 0;
      start = TimeGetTime();
    }
    return;
  }
  // On the caller's thread: sleep in slices and keep its messages flowing.
  ms = std::max(ms, 1);
  std::uint32_t t = TimeGetTime();
  while (ms > 0 && !Terminated() && !FRestartRequested) {
    Sleep(static_cast<std::uint32_t>(std::min(ms, 100)));
    ms -= static_cast<int>(TimeGetTime() - t);
    t = TimeGetTime();
    CheckSynchronize(0);
    TMsg message;
    while (!Terminated() && !FRestartRequested && PeekMessage(message)) {
      if (message.Message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.WParam));  // for the program's own loop
        Terminate();
      } else {
        TranslateMessage(message);
        DispatchMessage(message);
      }
    }
  }
}

// ---- calls onto the GUI thread ----

void TGIFPainter::RunOnGuiThread(void (TGIFPainter::*method)()) {
  if (Terminated()) return;
  if (!Threaded()) {
    (this->*method)();
    return;
  }
  // Checked again on the GUI thread: a painter stopped while its call waited
  // neither paints nor delivers an event.
  // Captured by reference: small enough for std::function to hold without
  // an allocation per call.
  TThread::Synchronize([this, &method] {
    if (Terminated()) return;
    TGuiCallScope inCall(FInGuiCall);
    (this->*method)();
  });
}

void TGIFPainter::DeliverEvent(const TNotifyEvent& handler) {
  if (!handler) return;
  FPendingEvent = &handler;
  struct TClear {
    const TNotifyEvent*& pending;
    ~TClear() { pending = nullptr; }
  } clear{FPendingEvent};
  RunOnGuiThread(&TGIFPainter::CallPendingEvent);
}

void TGIFPainter::CallPendingEvent() {
  if (FPendingEvent != nullptr && *FPendingEvent) (*FPendingEvent)(this);
}

// ---- painting (GUI thread) ----

bool TGIFPainter::RenderingHeard() const {
  const TAnimgraph* image = Image();
  return image != nullptr && (image->OnProgress || image->OnChange || image->PaletteModified);
}

void TGIFPainter::Paint() {
  // Rendering reports progress, whose handler may stop this painter or free
  // what the paint would use: when anybody listens, the frame is made ready
  // before the paint takes hold of anything (usually it is already, from the
  // wait). When nobody does, a render inside the drawing runs no handler,
  // and the drawing renders only what it cannot draw from the indices.
  TGIFSubImage* frame = CurrentFrame();
  const bool heard = RenderingHeard();
  if (frame != nullptr && heard) {
    if (HasFlag(pfHonorTransparency)) frame->MaskAvailable();
    frame->RenderFrame();
  }
  if (Terminated()) return;
  // Drawing into the image's bitmap notifies the image's owner, whose
  // handler may drop that bitmap or the render caches: it hears of the
  // frame once the paint no longer uses them.
  THeldChanges held(FPaintsImageBitmap ? Image() : nullptr);
  if (FCompositeBuffer != nullptr) {
    PaintBuffered();
  } else {
    PaintUnbuffered();
  }
  // A drawing that needed the bitmap will want the next frame's too: that
  // one is built on the painter's thread, against its delay.
  FRenderAhead = heard || FDrawNeedsBitmap;
  held.Release();
}

void TGIFPainter::PaintAndReport() {
  Paint();
  if (Terminated()) return;
  FPaintedIndex = FFrameIndex;
  if (OnFramePainted) OnFramePainted(this);
}

void TGIFPainter::PaintUnbuffered() {
  TGIFSubImage* frame = CurrentFrame();
  if (frame == nullptr) {
    Terminate();
    return;
  }
  DrawFrameOn(*frame, *FTargetCanvas, FTargetRect);
  FHasPainted = true;
}

void TGIFPainter::DrawFrameOn(TGIFSubImage& frame, TCanvas& surface, const TRect& rect) {
  const bool transparent = HasFlag(pfHonorTransparency);
  const bool tile = HasFlag(pfTile);
  FDrawNeedsBitmap = tile || !frame.DrawUnscaled(surface, frame.PlaceInRect(rect), transparent);
  if (FDrawNeedsBitmap) frame.DrawFrame(surface, rect, transparent, tile);
}

// Disposal lives here. Reading of the format followed: a frame's disposal
// says what happens to its area after it was shown. 0 and 1 keep it; 2
// restores the area to the background (the saved target area when
// transparency is honoured, else the background color) once the frame has
// been copied to the target; 3 restores what was there before, so the frame
// is drawn on a scratch copy and the composite keeps the state before it.
// 4 to 7 are undefined and not drawn.
void TGIFPainter::PaintBuffered() {
  // The image's own bitmap is a memory device context, and never goes away
  // under its painter.
  if (HasFlag(pfCheckCanvas) && !FPaintsImageBitmap && GetObjectType(FCheckedDC) != OBJ_DC) {
    Terminate();  // the target window is gone
    return;
  }
  TGIFSubImage* frame = CurrentFrame();
  if (frame == nullptr) {
    Terminate();
    return;
  }
  const TRect whole{0, 0, FTargetRect.Width(), FTargetRect.Height()};
  const bool wipe = HasFlag(pfWipeOnRepeat) && FFrameIndex == 0;
  // What this frame (and restoring its background) touches, in buffer
  // coordinates.
  const TRect area = HasFlag(pfTile) ? whole : frame->PlaceInRect(whole);

  TCanvas* surface = nullptr;
  TRect surfaceRect = whole;
  bool shown = false;      // the composite is copied to the target after drawing
  bool keepsArea = false;  // the composite gets its frame area back afterwards
  bool drawsOnTarget = false;
  switch (FCurrentDisposal) {
    case dsUnspecified:
    case dsKeep:
    case dsRestoreBackground:
      surface = &FCompositeBuffer->Canvas();
      shown = true;
      break;
    case dsRestorePrevious:
      if (IsKeep(FPreviousDisposal) && !wipe) {
        // The composite already equals the screen: draw straight on the
        // target; the next copy of the composite takes the frame away.
        surface = FTargetCanvas;
        surfaceRect = FTargetRect;
        drawsOnTarget = true;
      } else if (wipe || FPreviousDisposal == dsRestoreBackground || FPreviousDisposal == dsRestorePrevious) {
        // The screen differs from the composite (a wipe clears only the
        // composite): compose there, show it, and give the composite back
        // the frame's area as it was.
        surface = &FCompositeBuffer->Canvas();
        shown = true;
        keepsArea = true;
      }
      break;
    default:
      break;
  }

  HDC paletteDC = surface != nullptr ? surface->Handle() : nullptr;
  // A true-color surface has no use for a palette: selecting one would only
  // build the frame's palette, every frame.
  const TPixelMap* surfacePixels = paletteDC != nullptr ? paletteDC->Bitmap() : nullptr;
  if (surfacePixels != nullptr && surfacePixels->BitsPerPixel() >= 24) paletteDC = nullptr;
  const TPalette* previousPalette = nullptr;
  if (paletteDC != nullptr) {
    const TPalette* palette = frame->FramePalette();
    previousPalette = paletteDC->SelectPalette(palette != nullptr ? palette : &SystemPalette16(), false);
    paletteDC->RealizePalette();
  }
  if (wipe) {
    RestoreBackground();
    FTargetStale.Add(area);
  }
  const TRect saved{0, 0, area.Width(), area.Height()};
  if (keepsArea) {
    // Held for the whole play: it only grows, to the largest area kept.
    if (FScratchBuffer == nullptr || FScratchBuffer->Width() < saved.Right || FScratchBuffer->Height() < saved.Bottom) {
      const int w = std::max(saved.Right, FScratchBuffer != nullptr ? FScratchBuffer->Width() : 0);
      const int h = std::max(saved.Bottom, FScratchBuffer != nullptr ? FScratchBuffer->Height() : 0);
      FScratchBuffer = std::make_unique<TBitmap>();
      FScratchBuffer->SetSize(w, h);
    }
    FScratchBuffer->Canvas().CopyRect(saved, FCompositeBuffer->Canvas(), area);
  }
  if (surface != nullptr) {
    // The painter's own drawing on the target keeps it in step, when it
    // was in step before.
    const bool kept = drawsOnTarget && TargetKeptCopy(surface->Handle());
    if (!drawsOnTarget && FSavedBackground != nullptr) FSavedBackground->Protect(*FCompositeBuffer->Handle(), area);
    DrawFrameOn(*frame, *surface, surfaceRect);
    FTargetStale.Add(area);
    if (kept) RememberTarget(surface->Handle());
  }
  if (shown) {
    // One copy per frame. The image's own bitmap, and a memory bitmap
    // nobody has changed since the last copy, keep what was copied to them;
    // any other target may have been drawn over, and gets the whole
    // composite.
    FTargetCanvas->CopyMode = SRCCOPY;
    HDC target = FTargetCanvas->Handle();
    if (!FPaintsImageBitmap && !TargetKeptCopy(target)) FTargetStale.Add(whole);
    HDC composite = FCompositeBuffer->Canvas().Handle();
    for (const TRect& r : FTargetStale.Rects()) {
      BitBlt(target, FTargetRect.Left + r.Left, FTargetRect.Top + r.Top, r.Width(), r.Height(), composite, r.Left,
             r.Top, SRCCOPY);
    }
    RememberTarget(target);
    FTargetCanvas->Changed();
    FTargetStale.Clear();
  }
  if (keepsArea) {
    FCompositeBuffer->Canvas().CopyRect(area, FScratchBuffer->Canvas(), saved);
    FTargetStale.Clear();
    FTargetStale.Add(area);
  }
  if (paletteDC != nullptr) paletteDC->SelectPalette(previousPalette, false);
  if (FCurrentDisposal == dsRestoreBackground) {
    RestoreBackground();
    FTargetStale.Add(area);
  }
  FHasPainted = true;
}

namespace {

const TPixelMap* MemoryPixels(HDC dc) {
  return dc != nullptr && dc->Kind() == TDeviceContext::dcMemory ? dc->Bitmap() : nullptr;
}

}  // namespace

bool TGIFPainter::TargetKeptCopy(HDC target) const {
  // Indexed targets are left out: their color table can change without a
  // write to their rows.
  const TPixelMap* pixels = MemoryPixels(target);
  return pixels != nullptr && pixels->BitsPerPixel() >= 24 && pixels->Version() == FTargetVersion &&
         target->ClipBox() == FTargetClip;
}

void TGIFPainter::RememberTarget(HDC target) {
  const TPixelMap* pixels = MemoryPixels(target);
  FTargetVersion = pixels != nullptr ? pixels->Version() : TPixelMap::TVersion{};
  FTargetClip = target != nullptr ? target->ClipBox() : TRect{};
}

void TGIFPainter::RestoreBackground() {
  TGIFSubImage* frame = CurrentFrame();
  TAnimgraph* image = Image();
  if (frame == nullptr || image == nullptr || FCompositeBuffer == nullptr) return;
  TCanvas& composite = FCompositeBuffer->Canvas();
  const TRect buffer{0, 0, FTargetRect.Width(), FTargetRect.Height()};
  const int imageWidth = image->GetWidth();
  const int imageHeight = image->GetHeight();
  auto forEachTile = [&](auto action) {
    if (imageWidth <= 0 || imageHeight <= 0) return;
    for (int left = frame->Left(); left < buffer.Right; left += imageWidth) {
      for (int top = frame->Top(); top < buffer.Bottom; top += imageHeight) {
        action(TRect{left, top, left + frame->Width(), top + frame->Height()});
      }
    }
  };
  const bool tile = HasFlag(pfTile);
  if (HasFlag(pfHonorTransparency) && FSavedBackground != nullptr) {
    TPixelMap& pixels = *FCompositeBuffer->Handle();
    if (tile) {
      forEachTile([&](const TRect& r) { FSavedBackground->Restore(pixels, r); });
    } else {
      FSavedBackground->Restore(pixels, frame->PlaceInRect(buffer));
    }
    composite.Changed();
    return;
  }
  // A frame smaller than the image in either direction repeats over the
  // grid; only one of the full image's size covers the buffer as one place.
  if (tile && (imageWidth != frame->Width() || imageHeight != frame->Height())) {
    // Without a background setting the tiles take the play's background color.
    composite.Brush.Color =
        image->PaintBackground != kNoPaintBackground ? image->PaintBackground : FBackgroundColor;
    forEachTile([&](const TRect& r) { composite.FillRect(r); });
  } else {
    composite.FillRect(frame->PlaceInRect(buffer));
  }
}

void TGIFPainter::ReplaceBackground(TBitmap& background) {
  const int w = FTargetRect.Width(), h = FTargetRect.Height();
  const TPixelMap* fresh = background.Handle();
  TPixelMap* composite = FCompositeBuffer != nullptr ? FCompositeBuffer->Handle() : nullptr;
  HDC targetDC = FTargetCanvas->Handle();
  TPixelMap* target = targetDC != nullptr ? targetDC->Bitmap() : nullptr;
  if (fresh == nullptr || FSavedBackground == nullptr || composite == nullptr || fresh->Width() != w ||
      fresh->Height() != h || composite->Width() != w || composite->Height() != h)
    return;
  const auto inside = [](const TPixelMap* map, int x, int y) {
    return map != nullptr && x >= 0 && y >= 0 && x < map->Width() && y < map->Height();
  };
  // A frame pixel that has exactly the old background's color there is
  // taken for background: the buffers do not say which pixels a frame drew.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const TColor was = FSavedBackground->PixelColor(*composite, x, y);
      const TColor now = fresh->PixelColor(x, y);
      if (was == now) continue;
      FSavedBackground->SetPixelColor(*composite, x, y, now);  // saves the composite's tile first
      if (composite->PixelColor(x, y) == was) composite->SetPixelColor(x, y, now);
      const int tx = FTargetRect.Left + x, ty = FTargetRect.Top + y;
      if (inside(target, tx, ty) && target->PixelColor(tx, ty) == was) target->SetPixelColor(tx, ty, now);
    }
  }
}

// ---- the end ----

void TGIFPainter::FinishPainter() {
  TAnimgraph* image = FSource.load();
  if (image != nullptr) {
    {
      TThreadListLock<TGIFPainter> hold(image->PainterList());
      if (FOwnerSlot != nullptr && *FOwnerSlot == this) *FOwnerSlot = nullptr;
    }
    image->PainterList().Remove(this);
    FSource = nullptr;
  }
  FCompositeBuffer.reset();
  FScratchBuffer.reset();
  FSavedBackground.reset();
  FKeptPalettes.clear();
}

}  // namespace animgraph
