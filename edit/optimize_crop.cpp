// Cropping restore-to-background frames. Such a frame clears its whole
// rectangle after it showed; cropped, it clears only what is left, and the
// strip cut away keeps what was under the frame. That changes nothing where
// the strip showed the background already before the frame was drawn (in
// every pass), or where the next frame paints over it opaquely anyway.

#include <algorithm>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {
namespace {

// Passes played to find what the screen shows before each frame; each pass
// can only leave less background than the one before, so they settle.
constexpr int kMaxPasses = 8;

// The pixel at screen point (x, y), which lies inside the frame.
std::uint8_t PixelAt(const TGIFSubImage& frame, int x, int y) {
  return frame.Pixels()[static_cast<std::size_t>(y - frame.Top()) * frame.Width() + (x - frame.Left())];
}

// The frame draws a color of its table at screen point (x, y).
bool IsOpaqueAt(TGIFSubImage& frame, int x, int y) {
  if (x < frame.Left() || y < frame.Top() || x >= frame.Left() + frame.Width() || y >= frame.Top() + frame.Height())
    return false;
  const std::uint8_t p = PixelAt(frame, x, y);
  if (frame.HasTransparency() && p == frame.ControlExt()->TransparentIndex()) return false;
  // A stray index draws no color of the table: it is not counted on.
  return p < frame.EffectiveColors().Count();
}

// The screen as background or not, one byte per pixel, changed by playing
// frames the way the painter composes them.
// Only the area frames cover is kept: the rest is background throughout.
class TBackgroundMap {
 public:
  explicit TBackgroundMap(const TRect& area)
      : FArea(area), FBackground(static_cast<std::size_t>(area.Width()) * area.Height(), 1) {}

  bool At(int x, int y) const { return FBackground[Offset(x, y)] != 0; }
  bool Inside(int x, int y) const { return x >= FArea.Left && y >= FArea.Top && x < FArea.Right && y < FArea.Bottom; }

  void Play(TGIFSubImage& frame) {
    const std::uint8_t disposal = PlayedDisposal(frame);
    // Restore-to-previous and the undefined disposals leave the composite
    // as it was.
    if (disposal > dsRestoreBackground) return;
    for (int y = frame.Top(); y < frame.Top() + frame.Height(); ++y) {
      for (int x = frame.Left(); x < frame.Left() + frame.Width(); ++x) {
        if (!Inside(x, y)) continue;
        std::uint8_t& cell = FBackground[Offset(x, y)];
        if (disposal == dsRestoreBackground) {
          cell = 1;
        } else if (!frame.HasTransparency() || PixelAt(frame, x, y) != frame.ControlExt()->TransparentIndex()) {
          cell = 0;
        }
      }
    }
  }

  bool operator==(const TBackgroundMap& o) const { return FBackground == o.FBackground; }

 private:
  std::size_t Offset(int x, int y) const {
    return static_cast<std::size_t>(y - FArea.Top) * FArea.Width() + (x - FArea.Left);
  }

  TRect FArea;
  std::vector<std::uint8_t> FBackground;
};

bool IsCandidate(const TAnimgraphList& frames, int f) {
  // Frame 0's rectangle is what a repeat wipes.
  TGIFSubImage& frame = *frames.FrameAt(f);
  return f > 0 && !frame.IsEmpty() && frame.HasTransparency() && PlayedDisposal(frame) == dsRestoreBackground;
}

}  // namespace

void CropClearedFrames(TAnimgraph& image) {
  TAnimgraphList& frames = image.Frames();
  const int count = frames.ItemCount();
  bool any = false;
  for (int f = 0; f < count && !any; ++f) any = IsCandidate(frames, f);
  if (!any) return;

  // Per candidate, over its rectangle: background before it in every pass.
  std::vector<std::vector<std::uint8_t>> before(static_cast<std::size_t>(count));
  for (int f = 0; f < count; ++f) {
    if (IsCandidate(frames, f)) before[static_cast<std::size_t>(f)].assign(frames.FrameAt(f)->PixelCount(), 1);
  }
  // The screen's size is a header's word: the map covers what the frames
  // cover of it, and only while that stays near the pixels there are.
  TRect area;
  std::size_t pixels = 0;
  for (int f = 0; f < count; ++f) {
    area = area.Union(frames.FrameAt(f)->FrameBounds());
    pixels += frames.FrameAt(f)->PixelCount();
  }
  area = TRect{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, image.Width()),
               std::min(area.Bottom, image.Height())};
  if (area.IsEmpty() || static_cast<std::size_t>(area.Width()) * area.Height() > 4 * pixels) return;

  const int loopPoint = LoopPoint(image);
  TBackgroundMap screen(area);
  bool settled = false;
  for (int pass = 0; pass < kMaxPasses && !settled; ++pass) {
    const TBackgroundMap start = screen;
    for (int f = pass == 0 ? 0 : loopPoint; f < count; ++f) {
      TGIFSubImage& frame = *frames.FrameAt(f);
      if (frame.IsEmpty()) break;  // a pass ends at a frame without pixels
      std::vector<std::uint8_t>& seen = before[static_cast<std::size_t>(f)];
      if (!seen.empty()) {
        for (int y = 0; y < frame.Height(); ++y) {
          for (int x = 0; x < frame.Width(); ++x) {
            const int sx = frame.Left() + x, sy = frame.Top() + y;
            if (screen.Inside(sx, sy) && !screen.At(sx, sy)) seen[static_cast<std::size_t>(y) * frame.Width() + x] = 0;
          }
        }
      }
      screen.Play(frame);
    }
    settled = pass > 0 && screen == start;
  }
  if (!settled) return;

  for (int f = 1; f < count; ++f) {
    if (!IsCandidate(frames, f)) continue;
    TGIFSubImage& frame = *frames.FrameAt(f);
    const TRect content = frame.ContentBounds();
    if (content.IsEmpty()) continue;
    TGIFSubImage* next = f + 1 < count ? frames.FrameAt(f + 1) : nullptr;
    const bool nextPaints = next != nullptr && !next->IsEmpty() && PlayedDisposal(*next) <= dsRestoreBackground;
    const std::vector<std::uint8_t>& seen = before[static_cast<std::size_t>(f)];
    bool safe = true;
    for (int y = 0; y < frame.Height() && safe; ++y) {
      for (int x = 0; x < frame.Width() && safe; ++x) {
        if (x >= content.Left && x < content.Right && y >= content.Top && y < content.Bottom) continue;
        const int sx = frame.Left() + x, sy = frame.Top() + y;
        if (!screen.Inside(sx, sy) || seen[static_cast<std::size_t>(y) * frame.Width() + x] != 0) continue;
        safe = nextPaints && IsOpaqueAt(*next, sx, sy);
      }
    }
    if (safe) frame.CropTo(content);
  }
}

}  // namespace animgraph::optimize
