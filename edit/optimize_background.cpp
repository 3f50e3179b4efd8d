// The screen's background color as a table entry of its own: the painter
// fills with it only where a frame restores to background, so without such
// a frame an entry no pixel shows is dropped, and the background index
// points at a color that stays.

#include <array>
#include <cstring>
#include <numeric>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {

void DropUnusedBackground(TAnimgraph& image) {
  TGIFColorMap& table = image.GlobalColors();
  const int count = table.Count();
  const int background = image.Header().Screen().BackgroundIndex;
  if (count < 2 || background >= count) return;
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(f);
    // Any control block, not only the one playback follows: a painter
    // prepares its buffers by the first.
    const TGIFExtensionList& list = frame.Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      const auto* control = dynamic_cast<const TGIFGraphicControlExtension*>(list.ExtensionAt(e));
      if (control != nullptr && control->FrameDisposal() == dsRestoreBackground) return;
    }
    if (frame.IsEmpty() || frame.LocalColors().Count() > 0) continue;
    // A transparent index names its entry, even unused.
    if (frame.HasTransparency() && frame.ControlExt()->TransparentIndex() == background) return;
    if (std::memchr(frame.Pixels(), background, frame.PixelCount()) != nullptr) return;
  }
  TColorIndexMap map;
  std::iota(map.begin(), map.end(), 0);
  for (int k = background + 1; k < count; ++k) map[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k - 1);
  map[static_cast<std::size_t>(background)] = 0;
  table.RemapPixels(map);
  table.RemoveAt(background);
  for (int f = 0; f < image.Frames().ItemCount(); ++f) image.Frames().FrameAt(f)->DropCachedBitmap();
}

}  // namespace animgraph::optimize
