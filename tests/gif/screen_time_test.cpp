// How long each pixel of a frame stays on screen: until a later frame draws
// over it, or one frame when it is cleared after showing.

#include <gtest/gtest.h>

#include <vector>

#include "gif/document.h"
#include "gif/screen_time.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {
namespace {

// A 4x1 screen of four frames; index 3 is transparent:
//   frame 0: x 0-3, all drawn, kept
//   frame 1: x 1-2, drawn at 1, transparent at 2, disposal `second`
//   frame 2: x 2-3, drawn at 2, transparent at 3, restored to background
//   frame 3: x 0, drawn, kept
Bytes FourFrames(int second) {
  GifBytes gif;
  gif.Header(4, 1, 0x81).Colors(4);
  gif.Control(0x04).Descriptor(0, 0, 4, 1).ImageData(2, {0, 1, 2, 0}, 4, 1);
  gif.Control(second << 2 | 1, 0, 3).Descriptor(1, 0, 2, 1).ImageData(2, {1, 3}, 2, 1);
  gif.Control(0x08 | 1, 0, 3).Descriptor(2, 0, 2, 1).ImageData(2, {2, 3}, 2, 1);
  gif.Control(0x04).Descriptor(0, 0, 1, 1).ImageData(2, {1}, 1, 1);
  return gif.Trailer().Get();
}

TEST(ScreenTime, FramesUntilDrawnOverOrCleared) {
  struct TCase {
    const char* name;
    int second;
    std::vector<std::vector<std::uint8_t>> expected;
  };
  const TCase cases[] = {
      // Frame 0's x 3 shows through frame 2, which clears it after showing;
      // a color drawn at frame 1's transparent x 2 would stay until frame 2.
      {"kept", 1, {{3, 1, 2, 3}, {3, 1}, {1, 1}, {1}}},
      // Restored to previous, frame 1 shows once and brings frame 0's x 1 back.
      {"restored to previous", 3, {{3, 4, 2, 3}, {1, 1}, {1, 1}, {1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    WatchedImage w;
    ASSERT_EQ(w.Load(FourFrames(c.second)), "");
    const TScreenTime time = ScreenTimeOf(w.Image);
    ASSERT_EQ(w.Image.Frames().ItemCount(), 4);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(time.Frames.at(w.Image.Frames().FrameAt(f)), c.expected[f]) << "frame " << f;
  }
}

}  // namespace
}  // namespace animgraph::test
