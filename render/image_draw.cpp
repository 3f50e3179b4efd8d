// The image as a graphic: Draw as a still picture or an animation, the image
// palette and bitmaps, the dithering decision, and starting and stopping the
// image's painters.

#include <memory>
#include <utility>

#include "gif/document.h"
#include "errors/error.h"
#include "errors/messages.h"
#include "color/palettes.h"
#include "platform/graphics/canvas.h"
#include "platform/threads/thread.h"
#include "render/painter.h"

namespace animgraph {

namespace {

// Sets a flag for a scope and clears it on every way out.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

// How long Draw waits for the first frame of a painter that never paints.
constexpr std::uint32_t kFirstFrameWaitMs = 2000;

// One round of a wait for painters: on the GUI thread serve their
// synchronized calls, sleeping until one arrives; elsewhere give way.
void ServePainters() {
  if (IsGuiThread()) {
    if (!CheckSynchronize(0)) CheckSynchronize(10);
  } else {
    Sleep(1);
  }
}

}  // namespace

bool TAnimgraph::ShouldDither() const {
  return HasPaintFlag(pfDither) && (!HasPaintFlag(pfDitherIfPaletted) || AutoDitherActive);
}

// ---- drawing ----

void TAnimgraph::Draw(TCanvas& canvas, const TRect& rect) {
  if (FBusyDrawing || FFrames.ItemCount() == 0) return;
  TFlagScope busy(FBusyDrawing);

  const bool transparent = HasPaintFlag(pfHonorTransparency);
  const bool tile = HasPaintFlag(pfTile);
  if (FFrames.ItemCount() == 1 || !HasPaintFlag(pfPlay)) {
    int index = ForcedFrame >= 0 && ForcedFrame < FFrames.ItemCount() ? ForcedFrame : 0;
    FFrames.FrameAt(index)->DrawFrame(canvas, rect, transparent, tile);
    return;
  }
  const bool paintDirect = HasPaintFlag(pfPaintDirect);
  if (FCachedBitmap != nullptr && !paintDirect) {
    DrawImageBitmap(canvas, rect, *FCachedBitmap);
    return;
  }

  {
    TThreadListLock<TGIFPainter> hold(FPainterList);
    if (FActivePainter != nullptr && FActivePainter->TargetCanvas() == &canvas && FActivePainter->TargetRect() == rect) {
      return;  // that painter already paints there
    }
  }
  // Stopping and waiting serve the painters' calls, whose handlers may reach
  // other images and their locks: no lock of ours is held across them, or two
  // images drawn from each other's handlers would take their locks in
  // opposite orders.
  StopActivePainter();
  TCanvas* target = &canvas;
  TRect targetRect = rect;
  if (!paintDirect) {
    // The animation is composed over what the canvas showed under rect.
    TBitmap* surface = EnsureImageBitmap();
    targetRect = TRect{0, 0, GetWidth(), GetHeight()};
    // Only preparing the surface: its owner hears of the first frame. A
    // handler told of this copy could free the surface under us.
    THeldChanges held(this);
    surface->Canvas().CopyRect(targetRect, canvas, rect);
    held.Release(false);
    target = &surface->Canvas();
  }
  {
    TThreadListLock<TGIFPainter> hold(FPainterList);
    StartPainter(&FActivePainter, *target, FPaintFlags, targetRect);
    if (FActivePainter == nullptr) return;  // a synchronous play has ended, or nothing to paint
    FActivePainter->StartPlay();
  }
  if (paintDirect) return;
  WaitForFirstFrame();
  if (FCachedBitmap != nullptr) DrawImageBitmap(canvas, rect, *FCachedBitmap);
}

void TAnimgraph::WaitForFirstFrame() {
  // Bounded: a painter whose frames are all empty never paints.
  const std::uint32_t start = TimeGetTime();
  for (;;) {
    {
      TThreadListLock<TGIFPainter> hold(FPainterList);
      if (FActivePainter == nullptr || FActivePainter->Terminated() || FActivePainter->HasPainted()) return;
    }
    if (TimeGetTime() - start >= kFirstFrameWaitMs) return;
    ServePainters();
  }
}

void TAnimgraph::DrawImageBitmap(TCanvas& canvas, const TRect& rect, TBitmap& bitmap) {
  if (!HasPaintFlag(pfTile)) {
    canvas.StretchDraw(rect, bitmap);
    return;
  }
  const int w = GetWidth();
  const int h = GetHeight();
  if (w <= 0 || h <= 0) return;
  for (int left = rect.Left; left < rect.Right; left += w) {
    for (int top = rect.Top; top < rect.Bottom; top += h) canvas.StretchDraw(TRect{left, top, left + w, top + h}, bitmap);
  }
}

// ---- image bitmaps ----

std::unique_ptr<TBitmap> TAnimgraph::NewImageBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  // Every drawing into the bitmap tells the image's owner to repaint.
  bitmap->OnChange = [this](TObject*) { Changed(this); };
  return bitmap;
}

TBitmap* TAnimgraph::EnsureImageBitmap() {
  if (FCachedBitmap != nullptr) return FCachedBitmap.get();
  auto bitmap = NewImageBitmap();
  bitmap->SetPalette(CopyPalette(GetPalette()));
  bitmap->SetHeight(GetHeight());
  bitmap->SetWidth(GetWidth());
  std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
  FCachedBitmap = std::move(bitmap);
  return FCachedBitmap.get();
}

TBitmap* TAnimgraph::ImageBitmap() {
  if (FFrames.ItemCount() == 0) return nullptr;
  if (FStillBitmap != nullptr) return FStillBitmap.get();
  auto bitmap = NewImageBitmap();
  TGIFSubImage* first = FFrames.FrameAt(0);
  TBitmap* rendered = first->Width() == GetWidth() && first->Height() == GetHeight() ? first->RenderFrame() : nullptr;
  if (rendered != nullptr) {
    bitmap->Assign(rendered);
  } else {
    bitmap->SetPalette(CopyPalette(GetPalette()));
    bitmap->SetHeight(GetHeight());
    bitmap->SetWidth(GetWidth());
    first->DrawFrame(bitmap->Canvas(), TRect{0, 0, GetWidth(), GetHeight()}, false, false);
  }
  FStillBitmap = std::move(bitmap);
  return FStillBitmap.get();
}

void TAnimgraph::DropCachedBitmap() {
  // The active painter may be rendering a frame on its thread: it ends
  // before the bitmaps and the palette they name go.
  StopActivePainter();
}

void TAnimgraph::FlushRenderCaches() {
  // Frame caches may be in use by any painter's thread.
  StopAllPainters();
  SetPalette(nullptr);
  for (int i = 0; i < FFrames.ItemCount(); ++i) {
    TGIFSubImage* frame = FFrames.FrameAt(i);
    frame->SetFromGraphic(nullptr);
    frame->SetFramePalette(nullptr);
  }
  if (GlobalColors().Count() == 0 && FFrames.ItemCount() == 1) {
    TGIFSubImage* frame = FFrames.FrameAt(0);
    GlobalColors().Assign(&frame->LocalColors());
    frame->LocalColors().RemoveAll();
  }
}

// ---- palette ----

const TPalette* TAnimgraph::GetPalette() {
  // The lock serialises a painter thread and the GUI thread; the flag then
  // only catches re-entry on one thread (frame 0 asking back here).
  std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
  if (FBuildingPalette) RaiseGIFError(sNoColorTable);
  TFlagScope building(FBuildingPalette);
  // The image bitmaps carry copies of what follows; answering theirs would
  // hand a painter thread a palette the GUI thread may free with them.
  if (FPaletteHandle != nullptr) return FPaletteHandle.get();
  if (ShouldDither()) {
    FPaletteHandle = WebCubePalette();
    return FPaletteHandle.get();
  }
  if (GlobalColors().Count() == 0) {
    return FFrames.ItemCount() == 0 ? nullptr : FFrames.FrameAt(0)->FramePalette();
  }
  FPaletteHandle = GlobalColors().MakePaletteHandle();
  return FPaletteHandle.get();
}

void TAnimgraph::SetPalette(TPaletteHandle palette) {
  if (palette == nullptr && FPaletteHandle == nullptr) return;
  const bool hadBitmap = FCachedBitmap != nullptr || FStillBitmap != nullptr;
  // Painter threads may be rendering frames with the old palette; they end
  // first (which also drops the image bitmaps).
  StopAllPainters();
  TPaletteHandle old;
  {
    std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
    old = std::exchange(FPaletteHandle, std::move(palette));
  }
  RetirePalette(std::move(old));
  if (hadBitmap) {
    PaletteModified = true;
    Changed(this);
  }
}

void TAnimgraph::SetPaintFlags(TPaintFlags flags) {
  if (flags == FPaintFlags) return;
  // Painter threads read the flags while they render (dithering): they end
  // before the flags change. One blocked in a call onto this thread reads
  // them again only after the call returns.
  StopAllPainters();
  FPaintFlags = flags;
  FlushRenderCaches();
  Changed(this);
}

// ---- painters ----

TGIFPainter* TAnimgraph::StartPainter(TGIFPainter** ownerSlot, TCanvas& canvas, TPaintFlags flags, const TRect& rect) {
  if (FFrames.ItemCount() == 0 || rect.IsEmpty()) {
    if (ownerSlot != nullptr) *ownerSlot = nullptr;
    return nullptr;
  }
  if (FFrames.ItemCount() == 1) flags &= static_cast<TPaintFlags>(~(PaintFlagBit(pfThreaded) | PaintFlagBit(pfPlay)));
  // The painter owns itself: a threaded one frees itself when its thread
  // ends, a synchronous one at the end of its play.
  auto* painter = new TGIFPainter(this, flags, canvas, rect, ownerSlot);
  painter->FPaintsImageBitmap = FCachedBitmap != nullptr && &canvas == &FCachedBitmap->Canvas();
  FPainterList.Add(painter);
  painter->OnPlayStart = OnPlayStart;
  painter->OnFrame = OnFrame;
  painter->OnFramePainted = OnFramePainted;
  painter->OnRepeat = OnRepeat;
  painter->OnPlayEnd = OnPlayEnd;
  if (painter->Threaded()) {
    painter->SetPriority(PainterPriority);
    return painter;
  }
  painter->PlayLoop();  // frees the painter; its failure reaches our caller
  if (ownerSlot != nullptr) *ownerSlot = nullptr;
  return nullptr;
}

void TAnimgraph::RetirePalette(TPaletteHandle palette) {
  if (palette == nullptr) return;
  std::shared_ptr<const TPalette> shared;
  TThreadListLock<TGIFPainter> hold(FPainterList);
  for (TGIFPainter* painter : hold.Items()) {
    if (shared == nullptr) shared = std::move(palette);
    painter->FKeptPalettes.push_back(shared);
  }
}  // without painters the palette goes here

TGIFPainter* TAnimgraph::ActivePainter() {
  TThreadListLock<TGIFPainter> hold(FPainterList);
  return FActivePainter;
}

int TAnimgraph::PainterCount() { return static_cast<int>(FPainterList.Count()); }

void TAnimgraph::StopActivePainter() {
  for (;;) {
    {
      TThreadListLock<TGIFPainter> hold(FPainterList);
      if (FActivePainter == nullptr) break;
      FActivePainter->StopPlay();
      // A synchronous play notices the stop when control returns to it; a
      // painter blocked in a call onto this thread renders nothing until it
      // returns, and then ends.
      if (!FActivePainter->Threaded() || FActivePainter->InGuiCall()) break;
    }
    ServePainters();
  }
  std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
  FCachedBitmap.reset();
  FStillBitmap.reset();
}

void TAnimgraph::StopAllPainters() {
  for (;;) {
    int running = 0;
    {
      TThreadListLock<TGIFPainter> hold(FPainterList);
      std::vector<TGIFPainter*>& painters = hold.Items();
      if (painters.empty()) break;
      for (auto it = painters.rbegin(); it != painters.rend(); ++it) {
        (*it)->StopPlay();
        if ((*it)->Threaded() && !(*it)->InGuiCall()) ++running;
      }
    }
    if (running == 0) break;
    ServePainters();
  }
  std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
  FCachedBitmap.reset();
  FStillBitmap.reset();
}

}  // namespace animgraph
