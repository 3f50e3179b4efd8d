// Notifications of an image. A threaded painter renders frames on its own
// thread; what they report there reaches the image's handlers on the GUI
// thread, which the owner of a window needs.

#include "gif/document.h"
#include "platform/thread.h"
#include "render/painter.h"
#include "render/painter_thread.h"

namespace animgraph {

void TAnimgraph::Changed(TObject* sender) {
  if (OnPainterThread() && !IsGuiThread() && OnChange) {
    TThread::Synchronize([this, sender] { TGraphic::Changed(sender); });
    return;
  }
  TGraphic::Changed(sender);
}

void TAnimgraph::ReportProgress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                                const std::string& caption) {
  if (!OnProgress) return;  // nobody listens: no trip to the GUI thread
  if (OnPainterThread() && !IsGuiThread()) {
    TThread::Synchronize([&] { Progress(sender, stage, percentDone, redrawNow, TRect{}, caption); });
    return;
  }
  Progress(sender, stage, percentDone, redrawNow, TRect{}, caption);
}

void TAnimgraph::DetachPainter(TGIFPainter& painter) {
  painter.ClearImage();
  FPainterList.Remove(&painter);  // it frees itself without us
}

}  // namespace animgraph
