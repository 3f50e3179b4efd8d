#pragma once

// How long each pixel a frame draws stays on screen, in frames: what a
// lossy save weighs a pixel's error by, since an error in a background
// that stays is seen in every frame over it.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gif/lossy_screen.h"

namespace animgraph {

class TAnimgraph;
class TGIFSubImage;

struct TScreenTime {
  // Per frame with pixels, row by row: the frames from this one to the
  // first that draws over the pixel, or to the end, at most 255 (one byte
  // a pixel, as the pixels take); 1 for a frame that is cleared after it
  // shows. A transparent pixel draws nothing, but gets the time a color
  // drawn there would stay: a lossy save may draw one.
  std::unordered_map<const TGIFSubImage*, std::vector<std::uint8_t>> Frames;
  // The screen as the frames are written, for the pixels that may change
  // their transparency; null when the save does not follow it.
  std::unique_ptr<TLossyScreen> Screen;
};

// One pass from the last frame to the first. Later frames restoring to the
// previous picture are taken as drawing over nothing; a loop starting over
// is not counted.
TScreenTime ScreenTimeOf(TAnimgraph& image);

}  // namespace animgraph
