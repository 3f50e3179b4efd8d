// How playback reads the frames the optimizer changes.

#include "edit/optimize_steps.h"

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {

// Scans the frames' extension lists afresh on each call and stores nothing, so an answer holds
// only until those lists change. The last match in a frame settles its disposal; the first match
// across frames settles the loop and its index.
std::uint8_t PlayedDisposal(const TGIFSubImage& frame) {
  std::uint8_t disposal = dsKeep;
  const TGIFExtensionList& list = frame.Extensions();
  for (int e = 0; e < list.ItemCount(); ++e) {
    if (auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(list.ExtensionAt(e))) {
      // No break here: a later block overwrites an earlier one's disposal.
      disposal = control->FrameDisposal();
    }
  }
  return disposal;
}

const TGIFAppExtNSLoop* FirstLoop(const TAnimgraph& image, int* frameIndex) {
  const TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    const TGIFExtensionList& list = frames.FrameAt(f)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.ExtensionAt(e))) {
        // Written only on a match, so the caller's initial value survives a failed search.
        if (frameIndex != nullptr) *frameIndex = f;
        return loop;
      }
    }
  }
  return nullptr;
}

int LoopPoint(const TAnimgraph& image) {
  int index = 0;
  // Gives 0 both for a loop in frame 0 and for none; only FirstLoop tells them apart.
  return FirstLoop(image, &index) != nullptr ? index : 0;
}

}  // namespace animgraph::optimize
