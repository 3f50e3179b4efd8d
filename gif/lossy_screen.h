#pragma once

// What the screen shows while a lossy save writes the frames in order,
// beside what it would show were the save exact: a pixel may then turn
// transparent where what the lossy frames left on screen is close enough to
// it, or opaque where it was transparent, and the picture still stays
// within the tolerance of the exact one at every moment it is shown.

#include <cstdint>
#include <vector>

#include "lzw/lossy_encoder.h"

namespace animgraph {

class TAnimgraph;
class TGIFSubImage;

class TLossyScreen {
 public:
  explicit TLossyScreen(TAnimgraph& image);
  // Before frame is coded: marks its free pixels in options (whose colors
  // and transparent index it reads), with what each is meant to show and
  // what shows through it, and turns those pixels transparent (in pixels,
  // the frame's) whose error that way is small for what it may save.
  void Offer(const TGIFSubImage& frame, std::uint8_t* pixels, TLossyOptions& options);
  // After: meant holds the frame's pixels before coding, written after.
  void Drawn(const TGIFSubImage& frame, const std::uint8_t* meant, const std::uint8_t* written);

 private:
  struct TPixel {
    std::uint8_t Exact[3] = {};  // the exact save's picture
    std::uint8_t Lossy[3] = {};  // what the written frames show
    // Both are colors, the same in every pass, and Lossy is within the
    // tolerance of Exact. Elsewhere (nothing drawn yet, a cleared area,
    // what a frame drawn only in the first pass left) nothing is free.
    bool Settled = false;
  };
  struct TArea {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // on the screen
  };
  TArea OnScreen(const TGIFSubImage& frame) const;
  void Off() {
    FOn = false;
    FScreen.clear();
  }

  TAnimgraph& FImage;
  bool FOn = true;
  int FWidth = 0, FHeight = 0;
  int FLoopPoint = 0;
  int FNext = 0;  // the frame index a frame coded now must have
  std::vector<TPixel> FScreen;
  // The disposal of the frame drawn last, applied before the next one.
  int FDisposal = 0;
  TArea FArea;
  std::vector<TPixel> FSaved;  // under a restore-to-previous frame
  // The frame being coded: its index, colors and transparent index.
  int FFrame = -1;
  std::vector<std::uint8_t> FColors;
  int FTransparent = -1;
};

}  // namespace animgraph
