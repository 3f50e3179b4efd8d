#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/gdi.h"

namespace animgraph {

// The background a play restores frames to: the target area as the play
// found it. The composite starts as a copy of it, so the background is
// taken from the composite tile by tile, the first time the composite is
// about to change there: a play pays for the areas its frames touch, not
// for a second copy of the whole target up front. Until a tile is saved the
// composite still holds the background there. The pixels are kept in the
// composite's true-color layout, in one block that is touched only where
// tiles are saved (and that large blocks take from the pixel memory a
// previous play gave back).
class TSavedBackground {
 public:
  static constexpr int kTileSide = 64;

  // For a composite of width x height pixels.
  TSavedBackground(int width, int height);

  // Before the composite changes inside rect.
  void Protect(const TPixelMap& composite, const TRect& rect);
  // The background back into the composite inside rect.
  void Restore(TPixelMap& composite, const TRect& rect) const;
  // The background at x, y (inside the composite).
  TColor PixelColor(const TPixelMap& composite, int x, int y) const;
  // Changes the background at x, y; the composite there may change next.
  void SetPixelColor(const TPixelMap& composite, int x, int y, TColor color);

 private:
  template <class Action>
  void ForEachTile(const TRect& rect, Action action) const;
  bool Saved(int x, int y) const {
    return FSaved[static_cast<std::size_t>((y / kTileSide) * FColumns + x / kTileSide)] != 0;
  }
  std::uint8_t* At(int x, int y) {
    return FPixels.data() + static_cast<std::size_t>(y) * FStride + FBytesPerPixel * static_cast<std::size_t>(x);
  }
  const std::uint8_t* At(int x, int y) const {
    return FPixels.data() + static_cast<std::size_t>(y) * FStride + FBytesPerPixel * static_cast<std::size_t>(x);
  }

  int FWidth, FHeight, FColumns, FRows;
  std::vector<std::uint8_t> FSaved;  // per tile, row by row
  std::size_t FStride = 0, FBytesPerPixel = 0;
  TPixelBytes FPixels;  // the composite's layout; allocated by the first save
};

}  // namespace animgraph
