// A lossy save may turn a pixel transparent where what the written frames
// left on screen is close enough to it: what every frame shows stays within
// the tolerance of the exact picture, however many frames build on it, and
// only where the screen under a frame is the same in every pass.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

constexpr int kWidth = 32, kHeight = 16, kFrames = 12, kShifts = 13, kStep = 3;

// Entry 0 is the transparent index; entry 1 + base * kShifts + k is one of
// eight colors far apart, its green raised by k steps.
int EntryOf(int base, int shift) { return 1 + base * kShifts + shift; }
Bytes Table() {
  Bytes table(3 * 128, 0);
  for (int base = 0; base < 8; ++base) {
    for (int k = 0; k < kShifts; ++k) {
      std::uint8_t* rgb = table.data() + 3 * EntryOf(base, k);
      rgb[0] = base & 1 ? 200 : 0;
      rgb[1] = static_cast<std::uint8_t>((base & 2 ? 150 : 0) + kStep * k);
      rgb[2] = base & 4 ? 200 : 0;
    }
  }
  return table;
}

enum TVariant { vKept, vFirstCleared, vLoopFromSecond };

// kFrames whole frames of one noise of the eight colors, each frame kStep
// greener than the one before: every frame is close to the last, and far
// from the first after a few. Frames after the first carry a transparent
// index (0) none of their pixels use, as a diff leaves them.
Bytes Drifting(TVariant variant) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<int> noise(static_cast<std::size_t>(kWidth) * kHeight);
  for (int& base : noise) base = pick(random);
  GifBytes gif;
  gif.Header(kWidth, kHeight, 0xF6).Raw(Table());
  for (int f = 0; f < kFrames; ++f) {
    Bytes pixels;
    for (int base : noise) pixels.push_back(static_cast<std::uint8_t>(EntryOf(base, f)));
    if (variant == vLoopFromSecond && f == 1) {
      gif.Raw({0x21, 0xFF, 0x0B}).Text("NETSCAPE2.0").Raw({0x03, 0x01, 0x00, 0x00, 0x00});
    }
    const int disposal = variant == vFirstCleared && f == 0 ? 2 : 1;
    gif.Control(disposal << 2 | (f > 0 ? 1 : 0), 5, 0).Descriptor(0, 0, kWidth, kHeight);
    gif.ImageData(7, pixels, kWidth, kHeight);
  }
  return gif.Trailer().Get();
}

// What the screen shows after each frame, as RGB (-1: cleared).
std::vector<std::vector<int>> Pictures(TAnimgraph& image) {
  std::vector<std::vector<int>> pictures;
  std::vector<int> screen(3 * kWidth * kHeight, -1);
  const Bytes table = Table();
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFSubImage& frame = *image.Frames().FrameAt(f);
    for (std::size_t i = 0; i < frame.PixelCount(); ++i) {
      if (frame.HasTransparency() && frame.Pixels()[i] == 0) continue;
      for (int c = 0; c < 3; ++c) screen[3 * i + c] = table[3 * frame.Pixels()[i] + c];
    }
    pictures.push_back(screen);
    if (frame.ControlExt()->FrameDisposal() == 2) std::fill(screen.begin(), screen.end(), -1);
  }
  return pictures;
}

int TransparentPixels(const TGIFSubImage& frame) {
  int count = 0;
  for (std::size_t i = 0; i < frame.PixelCount(); ++i) count += frame.Pixels()[i] == 0;
  return count;
}

TEST(LossyScreen, EveryPictureStaysWithinTheToleranceOfTheExactOne) {
  const int tolerance = 20;  // about six steps of green
  struct TCase {
    const char* name;
    TVariant variant;
    bool secondFree;  // frame 1 may show frame 0 through
  };
  const TCase cases[] = {
      {"kept", vKept, true},
      // Cleared after it shows, frame 0 leaves nothing to show through.
      {"first frame cleared", vFirstCleared, false},
      // Later passes draw frame 1 over the last frame, not over frame 0.
      {"loop from the second frame", vLoopFromSecond, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedImage exact, lossy;
    ASSERT_EQ(exact.Load(Drifting(c.variant)), "");
    ASSERT_EQ(lossy.Load(Drifting(c.variant)), "");
    lossy.Image.LossyTolerance = tolerance;
    WatchedImage written;
    ASSERT_EQ(written.Load(lossy.Save()), "");
    ASSERT_EQ(written.Image.Frames().ItemCount(), kFrames);

    const auto meant = Pictures(exact.Image), shown = Pictures(written.Image);
    double worst = 0;
    for (int f = 0; f < kFrames; ++f) {
      for (std::size_t i = 0; i < meant[f].size(); i += 3) {
        ASSERT_EQ(shown[f][i] < 0, meant[f][i] < 0) << "frame " << f;
        double d2 = 0;
        for (int k = 0; k < 3; ++k) d2 += std::pow(shown[f][i + k] - meant[f][i + k], 2);
        worst = std::max(worst, std::sqrt(d2));
      }
    }
    EXPECT_LE(worst, tolerance);
    int transparent = 0;
    for (int f = 1; f < kFrames; ++f) transparent += TransparentPixels(*written.Image.Frames().FrameAt(f));
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(TransparentPixels(*written.Image.Frames().FrameAt(1)) > 0, c.secondFree) << TransparentPixels(*written.Image.Frames().FrameAt(1));
  }
}

// Without a tolerance nothing turns transparent: the save is the exact one.
TEST(LossyScreen, NoToleranceNoTransparency) {
  WatchedImage exact, lossy;
  ASSERT_EQ(exact.Load(Drifting(vKept)), "");
  ASSERT_EQ(lossy.Load(Drifting(vKept)), "");
  lossy.Image.LossyTolerance = 0;
  EXPECT_EQ(lossy.Save(), exact.Save());
}

}  // namespace
}  // namespace animgraph::test
