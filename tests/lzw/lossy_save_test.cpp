// Saving a document with LossyTolerance: the frames take the indices
// written, so what stays in memory is what loads back; frames, timing and
// what each frame shows (within the tolerance) stay; a tolerance of 0 and
// run-length coding are exact.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

// Two 80x40 frames of a noisy gray gradient over a global ramp of 256
// grays; the second diffed: transparent (index 0) where it repeats.
Bytes NoisyAnimation() {
  const int width = 80, height = 40;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> jitter(-5, 5);
  Bytes first(static_cast<std::size_t>(width) * height), second(first.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      first[i] = static_cast<std::uint8_t>(40 + x * 2 + jitter(random));
      second[i] = x < width / 2 ? 0 : static_cast<std::uint8_t>(200 - x + jitter(random));
    }
  }
  GifBytes gif;
  gif.Header(width, height, 0xF7).Colors(256);
  gif.Control(0x04, 10).Descriptor(0, 0, width, height).ImageData(8, first, width, height);
  gif.Control(0x05, 20, 0).Descriptor(0, 0, width, height).ImageData(8, second, width, height);
  return gif.Trailer().Get();
}

TEST(LossySave, TheDocumentKeepsWhatWasWritten) {
  WatchedImage original;
  ASSERT_EQ(original.Load(NoisyAnimation()), "");
  const Bytes exact = original.Save();

  const int tolerance = 30;
  WatchedImage w;
  ASSERT_EQ(w.Load(NoisyAnimation()), "");
  w.Image.LossyTolerance = tolerance;
  const Bytes lossy = w.Save();
  EXPECT_LT(lossy.size(), exact.size());

  WatchedImage reloaded;
  ASSERT_EQ(reloaded.Load(lossy), "");
  ASSERT_EQ(reloaded.Image.Frames().ItemCount(), 2);
  int changed = 0;
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const TGIFSubImage& before = *original.Image.Frames().FrameAt(f);
    const TGIFSubImage& kept = *w.Image.Frames().FrameAt(f);
    const TGIFSubImage& loaded = *reloaded.Image.Frames().FrameAt(f);
    ASSERT_EQ(loaded.PixelCount(), before.PixelCount());
    EXPECT_EQ(Bytes(kept.Pixels(), kept.Pixels() + kept.PixelCount()),
              Bytes(loaded.Pixels(), loaded.Pixels() + loaded.PixelCount()));
    EXPECT_EQ(loaded.ControlExt()->FrameDelay(), before.ControlExt()->FrameDelay());
    EXPECT_EQ(loaded.ControlExt()->FrameDisposal(), before.ControlExt()->FrameDisposal());
    EXPECT_EQ(loaded.HasTransparency(), before.HasTransparency());
    // Frame 1 draws over frame 0 (both whole): where it is transparent,
    // frame 0 shows through, and that is what has to stay close.
    const TGIFSubImage& firstBefore = *original.Image.Frames().FrameAt(0);
    const TGIFSubImage& firstLoaded = *reloaded.Image.Frames().FrameAt(0);
    for (std::size_t i = 0; i < before.PixelCount(); ++i) {
      const int was = before.Pixels()[i], is = loaded.Pixels()[i];
      const int meant = f == 1 && was == 0 ? firstBefore.Pixels()[i] : was;
      const int shown = f == 1 && is == 0 ? firstLoaded.Pixels()[i] : is;
      // Gray levels: the distance is sqrt(3) times the difference of levels.
      ASSERT_LE(3 * (shown - meant) * (shown - meant), tolerance * tolerance) << "pixel " << i;
      changed += is != was;
    }
  }
  EXPECT_GT(changed, 0);
}

TEST(LossySave, ToleranceZeroAndRunLengthCodingAreExact) {
  for (TEncodingKind kind : {enLZW, enRLE}) {
    SCOPED_TRACE(kind);
    WatchedImage plain, lossy;
    ASSERT_EQ(plain.Load(NoisyAnimation()), "");
    ASSERT_EQ(lossy.Load(NoisyAnimation()), "");
    plain.Image.EncodingKind = lossy.Image.EncodingKind = kind;
    lossy.Image.LossyTolerance = kind == enRLE ? 80 : 0;
    EXPECT_EQ(lossy.Save(), plain.Save());
  }
}

}  // namespace
}  // namespace animgraph::test
