#include "gif/screen_time.h"

#include <algorithm>
#include <cstddef>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph {

TScreenTime ScreenTimeOf(TAnimgraph& image) {
  TScreenTime result;
  const int screenWidth = image.GetWidth(), screenHeight = image.GetHeight();
  const int count = image.Frames().ItemCount();
  constexpr int cap = 255;
  // Per screen pixel, the frame that next draws over it (count: none).
  std::vector<int> next(static_cast<std::size_t>(screenWidth) * static_cast<std::size_t>(screenHeight), count);
  for (int f = count - 1; f >= 0; --f) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(f);
    if (frame.IsEmpty()) continue;
    const TGIFGraphicControlExtension* control = frame.ControlExt();
    const TDisposalKind disposal = control != nullptr ? control->FrameDisposal() : dsUnspecified;
    const bool cleared = disposal == dsRestoreBackground || disposal == dsRestorePrevious;
    const int transparent = frame.HasTransparency() ? control->TransparentIndex() : -1;
    std::vector<std::uint8_t>& weights = result.Frames[&frame];
    weights.assign(frame.PixelCount(), 0);
    const int width = frame.Width(), height = frame.Height();
    for (int y = 0; y < height; ++y) {
      const int sy = frame.Top() + y;
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        const bool drawn = frame.Pixels()[i] != transparent;
        const int sx = frame.Left() + x;
        int shown = 1;  // off the screen, or cleared after it shows
        if (sx < screenWidth && sy < screenHeight) {
          int& cover = next[static_cast<std::size_t>(sy) * screenWidth + sx];
          if (!cleared) shown = std::min(cover - f, cap);
          // Restored to the picture before, the frame leaves what was under it.
          if (drawn && disposal != dsRestorePrevious) cover = f;
        }
        weights[i] = static_cast<std::uint8_t>(shown);
      }
    }
    // A cleared frame takes away, after it shows, what shows through it.
    if (disposal == dsRestoreBackground) {
      for (int y = 0; y < height; ++y) {
        const int sy = frame.Top() + y;
        for (int x = 0; x < width; ++x) {
          const int sx = frame.Left() + x;
          if (sx >= screenWidth || sy >= screenHeight) continue;
          int& cover = next[static_cast<std::size_t>(sy) * screenWidth + sx];
          if (cover != f) cover = f + 1;
        }
      }
    }
  }
  return result;
}

}  // namespace animgraph
