// Optimizes whatever loads from arbitrary bytes, with a step set taken from
// the input's size, then saves and loads the result. Nothing may fault, and
// small animations must play the same pictures, for the same time, over two
// passes as they do saved without optimizing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exception.h"
#include "platform/stream.h"
#include "platform/thread.h"
#include "render/painter.h"

using namespace animgraph;

namespace {

constexpr std::size_t kMaxPixels = std::size_t{1} << 18;
// Played only when this small: a play per input must stay quick.
constexpr int kMaxPlayedFrames = 12;
constexpr long kMaxPlayedScreen = 64 * 64;

struct Shown {
  std::vector<TColor> Picture;
  int Units;
};

int PlayedUnits(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExt();
  if (control == nullptr || control->FrameDelay() == 0) return DefaultFrameDelay;
  return std::max<int>(control->FrameDelay(), MinFrameDelay);
}

std::vector<TColor> Colors(TBitmap& bitmap) {
  std::vector<TColor> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.Canvas().Pixel(x, y));
  return out;
}

// Two passes as `animgraph frames` paints one; a picture that stays over
// several frames is one entry.
std::vector<Shown> Watch(TAnimgraph& image) {
  const int width = image.Width(), height = image.Height();
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(width, height);
  target.Canvas().Brush.Color = 0x808080;
  target.Canvas().FillRect(TRect{0, 0, width, height});
  std::vector<Shown> shown;
  auto add = [&](std::vector<TColor> picture, int units) {
    if (!shown.empty() && shown.back().Picture == picture) {
      shown.back().Units += units;
    } else {
      shown.push_back({std::move(picture), units});
    }
  };
  bool played = false;
  int repeats = 0;
  image.OnPlayStart = [&](TObject*) { played = true; };
  image.OnFramePainted = [&](TObject* sender) {
    auto* painter = static_cast<TGIFPainter*>(sender);
    add(Colors(target), PlayedUnits(*image.Frames().FrameAt(painter->FrameIndex())));
  };
  image.OnRepeat = [&](TObject* sender) {
    if (++repeats == 2) static_cast<TGIFPainter*>(sender)->StopPlay();
  };
  image.SetPaintFlags(0x04C7 | PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever));
  image.PlaybackSpeed = -1;
  try {
    image.Draw(target.Canvas(), TRect{0, 0, width, height});
  } catch (const Exception&) {
    // An image without any color table says so; before and after alike.
  }
  while (image.PainterCount() > 0) CheckSynchronize(10);
  if (!played) add(Colors(target), 0);
  return shown;
}

bool Playable(const TAnimgraph& image) {
  const int frames = image.Frames().ItemCount();
  return frames > 0 && frames <= kMaxPlayedFrames && !image.Frames().FrameAt(0)->IsEmpty() &&
         static_cast<long>(image.Width()) * image.Height() <= kMaxPlayedScreen;
}

void Load(TAnimgraph& image, const std::uint8_t* data, std::size_t size) {
  image.MaxLoadPixels = kMaxPixels;
  TBytesViewStream stream(data, size);
  try {
    image.LoadFromStream(stream);
  } catch (const Exception&) {
    // What was read before the failure stays, and is optimized.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The baseline is what loads back from a plain save: saving alone already
  // joins an extensions-only frame to the frame after it.
  TMemoryStream baseline;
  {
    TAnimgraph loaded;
    Load(loaded, data, size);
    if (loaded.Empty()) return 0;
    try {
      loaded.SaveToStream(baseline);
    } catch (const Exception&) {
      return 0;
    }
  }
  TAnimgraph original;
  Load(original, baseline.Bytes().data(), baseline.Bytes().size());
  const bool play = Playable(original);
  std::vector<Shown> expected;
  if (play) expected = Watch(original);

  TAnimgraph image;
  Load(image, baseline.Bytes().data(), baseline.Bytes().size());
  const auto steps = static_cast<TOptimizeSteps>(size % 32 == 0 ? kAllOptimizeSteps : size % 32);
  image.OptimizeAnimation(steps, rdNone);
  TMemoryStream saved;
  try {
    image.SaveToStream(saved);
  } catch (const Exception&) {
    return 0;  // nothing left to write
  }
  TAnimgraph optimized;
  Load(optimized, saved.Bytes().data(), saved.Bytes().size());
  if (!play || !Playable(optimized)) return 0;

  const std::vector<Shown> shown = Watch(optimized);
  const bool still = original.Frames().ItemCount() == 1 || optimized.Frames().ItemCount() == 1;
  bool same = shown.size() == expected.size() || (still && !shown.empty());
  for (std::size_t i = 0; same && i < expected.size(); ++i) {
    const Shown& s = still ? shown.front() : shown[i];
    same = s.Picture == expected[i].Picture && (still || s.Units == expected[i].Units);
  }
  if (!same) {
    std::fprintf(stderr, "optimize_fuzzer: steps 0x%02x change what plays (%zu pictures, %zu before)\n", steps,
                 shown.size(), expected.size());
    std::abort();
  }
  return 0;
}
