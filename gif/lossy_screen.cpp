#include "gif/lossy_screen.h"

#include <algorithm>
#include <cstddef>

#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph {

namespace {

// The error, in bits as the lossy coder counts them, that a pixel may take
// on to turn transparent: about what a lone changed pixel inside a
// transparent run costs the LZW codes.
constexpr double kMaskBits = 8.0;

int ControlBlocks(const TGIFSubImage& frame) {
  int blocks = 0;
  for (int e = 0; e < frame.Extensions().ItemCount(); ++e) {
    if (dynamic_cast<const TGIFGraphicControlExtension*>(frame.Extensions().ExtensionAt(e)) != nullptr) ++blocks;
  }
  return blocks;
}

bool HasLoop(const TGIFSubImage& frame) {
  for (int e = 0; e < frame.Extensions().ItemCount(); ++e) {
    if (dynamic_cast<const TGIFAppExtNSLoop*>(frame.Extensions().ExtensionAt(e)) != nullptr) return true;
  }
  return false;
}

int DisposalOf(const TGIFSubImage& frame) {
  return frame.ControlExt() != nullptr ? frame.ControlExt()->FrameDisposal() : dsUnspecified;
}

}  // namespace

TLossyScreen::TLossyScreen(TAnimgraph& image)
    : FImage(image), FWidth(image.GetWidth()), FHeight(image.GetHeight()) {
  const TAnimgraphList& frames = image.Frames();
  int last = -1;  // the last frame with pixels
  for (int f = 0; f < frames.ItemCount(); ++f) {
    if (!frames.FrameAt(f)->IsEmpty()) last = f;
  }
  bool loopSeen = false;
  for (int f = 0; f <= last; ++f) {
    const TGIFSubImage& frame = *frames.FrameAt(f);
    // The player ends a pass at an empty frame and never draws a frame of an
    // undefined disposal; which control block rules a frame with two is the
    // player's business. The simple model here does not follow them: none of
    // these animations gets free pixels.
    if (frame.IsEmpty() || DisposalOf(frame) > dsRestorePrevious || ControlBlocks(frame) > 1) {
      Off();
      return;
    }
    if (!loopSeen && HasLoop(frame)) {
      loopSeen = true;
      FLoopPoint = f;
    }
  }
  FScreen.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), TPixel{});
}

TLossyScreen::TArea TLossyScreen::OnScreen(const TGIFSubImage& frame) const {
  return TArea{std::min<int>(frame.Left(), FWidth), std::min<int>(frame.Top(), FHeight),
               std::min<int>(frame.Left() + frame.Width(), FWidth),
               std::min<int>(frame.Top() + frame.Height(), FHeight)};
}

void TLossyScreen::Offer(const TGIFSubImage& frame, std::uint8_t* pixels, TLossyOptions& options) {
  FFrame = -1;
  if (!FOn) return;
  const TAnimgraphList& frames = FImage.Frames();
  if (FNext >= frames.ItemCount() || frames.FrameAt(FNext) != &frame) {
    // Not coded in order, or coded twice: what is on screen is unknown.
    Off();
    return;
  }
  FFrame = FNext++;
  // What the frame before leaves on screen.
  const TArea was = FArea;
  for (int y = was.Top; y < was.Bottom; ++y) {
    for (int x = was.Left; x < was.Right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * FWidth + x;
      if (FDisposal == dsRestoreBackground) {
        FScreen[at].Settled = false;
      } else if (FDisposal == dsRestorePrevious) {
        FScreen[at] = FSaved[static_cast<std::size_t>(y - was.Top) * (was.Right - was.Left) + (x - was.Left)];
      }
    }
  }
  FArea = OnScreen(frame);
  FDisposal = DisposalOf(frame);
  if (FDisposal == dsRestorePrevious) {
    FSaved.clear();
    for (int y = FArea.Top; y < FArea.Bottom; ++y) {
      const auto row = FScreen.begin() + static_cast<std::ptrdiff_t>(y) * FWidth;
      FSaved.insert(FSaved.end(), row + FArea.Left, row + FArea.Right);
    }
  }
  FColors = options.Colors;
  FTransparent = options.TransparentIndex;
  const int colors = static_cast<int>(FColors.size() / 3);
  // A pixel turns transparent with the frame's own index, one its table holds.
  if (FFrame < FLoopPoint || FTransparent < 0 || FTransparent >= colors) return;

  const int width = frame.Width();
  const std::size_t count = frame.PixelCount();
  options.Free.assign(count, 0);
  options.Meant.assign(3 * count, 0);
  options.Shown.assign(3 * count, 0);
  bool any = false;
  const bool weighted = options.Weights.size() == count;
  const double lambda = LossyErrorBits(options.Tolerance);
  const int tolerance2 = std::min(options.Tolerance, 442) * std::min(options.Tolerance, 442);
  for (int y = FArea.Top; y < FArea.Bottom; ++y) {
    for (int x = FArea.Left; x < FArea.Right; ++x) {
      const TPixel& under = FScreen[static_cast<std::size_t>(y) * FWidth + x];
      if (!under.Settled) continue;
      const std::size_t i = static_cast<std::size_t>(y - frame.Top()) * width + (x - frame.Left());
      const int pixel = pixels[i];
      if (pixel >= colors) continue;
      const std::uint8_t* meant = pixel == FTransparent ? under.Exact : FColors.data() + 3 * pixel;
      std::copy_n(meant, 3, options.Meant.begin() + static_cast<std::ptrdiff_t>(3 * i));
      std::copy_n(under.Lossy, 3, options.Shown.begin() + static_cast<std::ptrdiff_t>(3 * i));
      options.Free[i] = 1;
      any = true;
      // Close enough to what shows under it, a pixel that changes the exact
      // picture turns transparent here, its error weighed against the run
      // it may join; the coder may still draw it where that codes smaller.
      // A pixel the exact picture already shows was left opaque on purpose
      // (its runs code smaller so) and stays so.
      const int distance = ColorDistanceSquared(meant, under.Lossy);
      const int weight = weighted ? options.Weights[i] : 1;
      if (pixel != FTransparent && ColorDistanceSquared(meant, under.Exact) > 0 && distance <= tolerance2 &&
          lambda * weight * distance <= kMaskBits) {
        pixels[i] = static_cast<std::uint8_t>(FTransparent);
      }
    }
  }
  if (!any) {
    options.Free.clear();
    options.Meant.clear();
    options.Shown.clear();
  }
}

void TLossyScreen::Drawn(const TGIFSubImage& frame, const std::uint8_t* meant, const std::uint8_t* written) {
  if (!FOn || FFrame < 0 || FImage.Frames().FrameAt(FFrame) != &frame) return;
  const int colors = static_cast<int>(FColors.size() / 3);
  // A frame later passes skip leaves nothing they can count on.
  const bool repeated = FFrame >= FLoopPoint;
  const int width = frame.Width();
  for (int y = FArea.Top; y < FArea.Bottom; ++y) {
    for (int x = FArea.Left; x < FArea.Right; ++x) {
      TPixel& pixel = FScreen[static_cast<std::size_t>(y) * FWidth + x];
      const std::size_t i = static_cast<std::size_t>(y - frame.Top()) * width + (x - frame.Left());
      const int m = meant[i], w = written[i];
      if (m == FTransparent && w == FTransparent) continue;
      // Turned transparent or opaque, it was free, so settled before.
      bool settled = repeated && (m != FTransparent && w != FTransparent ? true : pixel.Settled);
      if (m != FTransparent) {
        if (m < colors) {
          std::copy_n(FColors.data() + 3 * m, 3, pixel.Exact);
        } else {
          settled = false;
        }
      }
      if (w != FTransparent) {
        if (w < colors) {
          std::copy_n(FColors.data() + 3 * w, 3, pixel.Lossy);
        } else {
          settled = false;
        }
      }
      pixel.Settled = settled;
    }
  }
  FFrame = -1;
}

}  // namespace animgraph
