// Notifications of an image. A threaded painter renders frames on its own
// thread; what they report there reaches the image's handlers on the GUI
// thread, which the owner of a window needs.

#include "gif/document.h"
#include "platform/threads/thread.h"
#include "render/painter.h"
#include "render/painter_thread.h"

namespace animgraph {

void TAnimgraph::Changed(TObject* sender) {
  if (OnPainterThread() && !IsGuiThread()) {
    if (OnChange) {
      ForwardPainterNotification([this, sender] { Changed(sender); });
    } else {
      TGraphic::Changed(sender);
    }
    return;
  }
  if (FChangeHold > 0) {
    FChangeHeld = true;
    return;
  }
  TGraphic::Changed(sender);
}

void TAnimgraph::HoldChanges() { ++FChangeHold; }

void TAnimgraph::ReleaseChanges(bool notify) {
  if (--FChangeHold > 0 || !FChangeHeld) return;
  FChangeHeld = false;
  if (notify) Changed(this);
}

void TAnimgraph::ReportProgress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                                const std::string& caption) {
  if (!OnProgress) return;  // nobody listens: no trip to the GUI thread
  if (OnPainterThread() && !IsGuiThread()) {
    ForwardPainterNotification([&] { Progress(sender, stage, percentDone, redrawNow, TRect{}, caption); });
    return;
  }
  Progress(sender, stage, percentDone, redrawNow, TRect{}, caption);
}

void TAnimgraph::DetachPainter(TGIFPainter& painter) {
  if (painter.InGuiCall()) {
    // The image is destroyed from a handler the painter's rendering called:
    // the painter unwinds that rendering once the call returns, and may read
    // the palettes it was building with on the way.
    TPaletteHandle palette;
    {
      std::lock_guard<std::recursive_mutex> hold(FPaletteLock);
      palette = std::move(FPaletteHandle);
    }
    RetirePalette(std::move(palette));
    for (int i = 0; i < FFrames.ItemCount(); ++i) RetirePalette(FFrames.FrameAt(i)->TakeFramePalette());
  }
  painter.ClearImage();
  FPainterList.Remove(&painter);  // it frees itself without us
}

}  // namespace animgraph
