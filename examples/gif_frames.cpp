// gif_frames FILE.gif: prints the frames of an animation with their delays.
#include <cstdio>
#include <exception>

#include <animgraph/gif/application_extension.h>
#include <animgraph/gif/document.h>
#include <animgraph/gif/graphic_control_extension.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gif_frames FILE.gif\n");
    return 2;
  }
  animgraph::TAnimgraph image;
  try {
    image.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gif_frames: %s: %s\n", argv[1], e.what());
    return 1;
  }

  const animgraph::TAnimgraphList& frames = image.Frames();
  std::printf("%s: %dx%d, %d frames\n", argv[1], image.GetWidth(), image.GetHeight(), frames.ItemCount());
  long total = 0;  // hundredths of a second
  for (int i = 0; i < frames.ItemCount(); ++i) {
    const animgraph::TGIFSubImage& frame = *frames.FrameAt(i);
    std::printf("frame %d: %ux%u at %u,%u", i, frame.Width(), frame.Height(), frame.Left(), frame.Top());
    // The delay and the disposal sit in the frame's graphic control extension.
    if (const animgraph::TGIFGraphicControlExtension* control = frame.ControlExt()) {
      std::printf(", delay %u/100 s, disposal %d", control->FrameDelay(), static_cast<int>(control->FrameDisposal()));
      total += control->FrameDelay();
    }
    // A looping extension, if any, stands in front of the first frame.
    for (int e = 0; e < frame.Extensions().ItemCount(); ++e) {
      if (auto* loop = dynamic_cast<const animgraph::TGIFAppExtNSLoop*>(frame.Extensions().ExtensionAt(e))) {
        if (loop->FLoopCount == 0) {
          std::printf(", loops forever");
        } else {
          std::printf(", loops %u times", loop->FLoopCount);
        }
      }
    }
    std::printf("\n");
  }
  std::printf("one pass: %ld.%02ld s\n", total / 100, total % 100);
  return 0;
}
