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
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/threads/thread.h"
#include "render/painter.h"
#include "tests/support/playback_watch.h"

using namespace animgraph;

namespace {

constexpr std::size_t kMaxPixels = std::size_t{1} << 18;
// Played only when this small: a play per input must stay quick.
constexpr int kMaxPlayedFrames = 12;
constexpr long kMaxPlayedScreen = 64 * 64;

using Shown = animgraph::test::TShownPicture;

std::vector<Shown> Watch(TAnimgraph& image) { return animgraph::test::WatchOverGray(image); }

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
  const auto steps = static_cast<TOptimizeSteps>(size % 2048 == 0 ? kBestOptimizeSteps : size % 2048);
  image.OptimizeAnimation(steps, rdNone);
  TMemoryStream saved;
  try {
    image.SaveToStream(saved);
  } catch (const Exception& e) {
    // A baseline whose frames wrote nothing loads without frames, and a
    // document without frames has no version to write.
    if (image.Frames().ItemCount() == 0) return 0;
    // It saved before; optimizing keeps a frame and what the frames need.
    std::fprintf(stderr, "optimize_fuzzer: steps 0x%03x: save failed: %s\n", steps, e.what());
    std::abort();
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
    std::fprintf(stderr, "optimize_fuzzer: steps 0x%03x change what plays (%zu pictures, %zu before)\n", steps,
                 shown.size(), expected.size());
    std::abort();
  }
  return 0;
}
