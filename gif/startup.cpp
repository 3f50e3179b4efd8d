#include "gif/startup.h"

#include <memory>

#include "gif/document.h"
#include "errors/messages.h"
#include "gif/types.h"
#include "platform/clipboard/clipboard_format.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

std::uint16_t GifClipboardFormat = 0;

const TGraphicClassRec AnimgraphGraphicClass = {"TAnimgraph",
                                                []() -> std::unique_ptr<TGraphic> { return std::make_unique<TAnimgraph>(); }};

namespace {

bool gInitialized = false;

// Undoes the registrations unless the start-up got through.
class TRegistrationGuard {
 public:
  ~TRegistrationGuard() {
    if (!FDone) TPicture::UnregisterGraphicClass(&AnimgraphGraphicClass);
  }
  void Done() { FDone = true; }

 private:
  bool FDone = false;
};

}  // namespace

void InitializeAnimgraph() {
  if (gInitialized) return;
  TRegistrationGuard guard;
  TPicture::RegisterFileFormat("GIF", sGIFImage, &AnimgraphGraphicClass);
  GifClipboardFormat = RegisterClipboardFormatA(sGIFImage);
  TPicture::RegisterClipboardFormat(GifClipboardFormat, &AnimgraphGraphicClass);
  // Bits per pixel times planes: a display of 256 colors or fewer makes the
  // images that allow it dither onto the color cube.
  HDC screen = GetScreenDC();
  const int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  IsPaletteDisplay = depth <= 8;
  AutoDitherActive = IsPaletteDisplay;
  guard.Done();
  gInitialized = true;
}

void FinalizeAnimgraph() {
  if (!gInitialized) return;
  // The extension registries are function statics (gif/extension.cpp):
  // they go with the program, after every image that might still read one.
  TPicture::UnregisterGraphicClass(&AnimgraphGraphicClass);
  gInitialized = false;
}

}  // namespace animgraph
