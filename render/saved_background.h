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
// composite still holds the background there.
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
  TRect Clipped(const TRect& rect) const;
  int TileIndex(int column, int row) const { return row * FColumns + column; }
  TRect TileRect(int column, int row) const;
  template <class Action>
  void ForEachTile(const TRect& rect, Action action) const;

  int FWidth, FHeight, FColumns, FRows;
  // One tile's pixels each, in the composite's format; none where unsaved.
  std::vector<std::unique_ptr<TPixelMap>> FTiles;
};

}  // namespace animgraph
