// png_to_gif OUT.gif DELAY IN.png...: makes an animation of PNG pictures, each
// shown DELAY hundredths of a second, repeating without end.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include <animgraph/gif/application_extension.h>
#include <animgraph/gif/document.h>
#include <animgraph/gif/graphic_control_extension.h>
#include <animgraph/platform/graphics/bitmap.h>
#include <animgraph/platform/graphics/files/png.h>

using namespace animgraph;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: png_to_gif OUT.gif DELAY IN.png...\n");
    return 2;
  }
  const long delay = std::strtol(argv[2], nullptr, 10);
  if (delay < 0 || delay > 65535) {
    std::fprintf(stderr, "png_to_gif: DELAY is 0 to 65535 hundredths of a second\n");
    return 2;
  }

  TAnimgraph image;
  // Pictures of more than 256 colors get a palette of their own, dithered.
  image.ReductionMethod = rdOctree;
  image.ReductionBits = 8;
  image.DitherKind = dtFloydSteinberg;
  const char* current = argv[1];
  try {
    for (int i = 3; i < argc; ++i) {
      current = argv[i];
      TBitmap picture;
      LoadBitmapFromPNGFile(picture, current);
      TGIFSubImage* frame = image.Frames().FrameAt(image.AddFrame(&picture));
      // The delay sits in a graphic control extension; a PNG with clear
      // pixels brings one along for its transparent color.
      TGIFGraphicControlExtension* control = frame->ControlExt();
      if (!control) {
        auto added = std::make_unique<TGIFGraphicControlExtension>(frame);
        control = added.get();
        frame->Extensions().Append(std::move(added));
      }
      control->SetFrameDelay(static_cast<std::uint16_t>(delay));
      control->SetFrameDisposal(dsRestoreBackground);
    }
    // The looping extension goes in front of everything of the first frame.
    TGIFExtensionList& first = image.Frames().FrameAt(0)->Extensions();
    std::vector<std::unique_ptr<TGIFItem>> rest;
    while (first.ItemCount() > 0) {
      TGIFItem* item = first.ItemAt(0);
      first.Detach(item);  // ours now
      rest.emplace_back(item);
    }
    first.Append(std::make_unique<TGIFAppExtNSLoop>(image.Frames().FrameAt(0)));  // FLoopCount 0: forever
    for (auto& item : rest) first.Append(std::move(item));

    current = argv[1];
    image.SaveToFile(current);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "png_to_gif: %s: %s\n", current, e.what());
    return 1;
  }
  std::printf("%s: %dx%d, %d frames\n", argv[1], image.GetWidth(), image.GetHeight(), image.Frames().ItemCount());
  return 0;
}
