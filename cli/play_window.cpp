#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/cli.h"
#include "gif/document.h"
#include "gif/startup.h"
#include "platform/windows/application.h"
#include "platform/windows/control.h"
#include "platform/windows/form.h"

namespace animgraph::cli {
namespace {

// The image at the top left, drawn `scale` times its size, on the face color.
// The image paints into its own bitmap; each change repaints its rectangle
// alone, and the paint copies the bitmap there, scaled.
class TPlayView : public TCustomControl {
 public:
  TPlayView(TComponent* owner, TAnimgraph& image, int scale)
      : TCustomControl(owner), FImage(image), FArea{0, 0, image.Width() * scale, image.Height() * scale} {
    FImage.OnChange = [this](TObject*) { InvalidateRect(FArea, false); };
  }
  ~TPlayView() override {
    FImage.OnChange = nullptr;
    FImage.StopAllPainters();
  }
  const char* ClassName() const override { return "TPlayView"; }

 protected:
  void Paint() override {
    Canvas().Brush = TBrush{clBtnFace, bsSolid};
    Canvas().FillRect(ClientRect());
    FImage.Draw(Canvas(), FArea);
  }

 private:
  TAnimgraph& FImage;
  const TRect FArea;
};

}  // namespace

int RunPlayWindow(const std::string& fileName, int scale) {
  TAnimgraphLibrary library;
  auto image = std::make_unique<TAnimgraph>();
  if (!LoadImage(*image, fileName)) return 1;
  if (image->Empty()) {
    PrintError(fileName, "no frames to play");
    return 1;
  }
  Application->Initialize();
  if (Application->Headless() != nullptr) {
    const std::string why = Application->BackendNote().empty() ? "no window backend" : Application->BackendNote();
    PrintError(fileName, why + "; use --headless to play without a window");
    return 1;
  }
  const std::string title = std::filesystem::path(fileName).filename().string() + " - animgraph";
  Application->SetTitle(title);
  // The image's own bitmap, played on a painter thread; repeats as the
  // image's looping extension says.
  image->SetPaintFlags(static_cast<TPaintFlags>(image->PaintFlags() & ~PaintFlagBit(pfPaintDirect)));
  try {
    TForm* form;
    Application->CreateForm(form);
    form->SetCaption(title);
    form->SetBorderStyle(bsSingle);
    form->SetClientSize(std::max(64, image->Width() * scale), std::max(64, image->Height() * scale));
    auto* view = new TPlayView(form, *image, scale);
    view->SetParent(form);
    view->SetAlign(alClient);
    Application->Run();  // until the window closes; the view stops the painters as it goes
  } catch (...) {
    image->StopAllPainters();
    PrintError(fileName, CurrentExceptionMessage());
    return 1;
  }
  return 0;
}

}  // namespace animgraph::cli
