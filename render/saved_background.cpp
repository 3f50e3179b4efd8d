/*
 * Copies a composite's pixels aside in square tiles and puts them back on demand. Protect must run
 * before an area is altered, since it takes what the composite holds at that moment; Restore and
 * PixelColor then go by the tile's flag. The composite is passed anew to each call and must keep
 * its size and layout.
 */
#include "render/saved_background.h"

#include <algorithm>
#include <cstring>

namespace animgraph {

// Rounding up counts a partial tile at the edge: a width of 100 gives (100 + 63) / 64 = 2 columns.
// A negative size becomes 0 and leaves no tiles.
TSavedBackground::TSavedBackground(int width, int height)
    : FWidth(std::max(width, 0)),
      FHeight(std::max(height, 0)),
      FColumns((FWidth + kTileSide - 1) / kTileSide),
      FRows((FHeight + kTileSide - 1) / kTileSide),
      FSaved(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows)) {}

// action(area inside one tile, that tile's flag) for every tile rect meets.
template <class Action>
void TSavedBackground::ForEachTile(const TRect& rect, Action action) const {
  const TRect area{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, FWidth),
                   std::min(rect.Bottom, FHeight)};
  if (area.IsEmpty()) return;
  // Right and Bottom are exclusive, hence the - 1: an area ending at 64 stays in tile 0, one
  // ending at 65 also meets tile 1.
  for (int row = area.Top / kTileSide; row <= (area.Bottom - 1) / kTileSide; ++row) {
    for (int column = area.Left / kTileSide; column <= (area.Right - 1) / kTileSide; ++column) {
      const int left = column * kTileSide, top = row * kTileSide;
      const TRect tile{left, top, std::min(left + kTileSide, FWidth), std::min(top + kTileSide, FHeight)};
      action(tile, area, static_cast<std::size_t>(row * FColumns + column));
    }
  }
}

void TSavedBackground::Protect(const TPixelMap& composite, const TRect& rect) {
  ForEachTile(rect, [&](const TRect& tile, const TRect&, std::size_t index) {
    // Copying again would take in pixels drawn since the first save.
    if (FSaved[index] != 0) return;
    if (FPixels.empty()) {
      // Left uninitialised: only saved tiles are ever read.
      FBytesPerPixel = static_cast<std::size_t>(composite.BitsPerPixel() / 8);
      FStride = static_cast<std::size_t>(composite.Stride());
      FPixels.resize(FStride * static_cast<std::size_t>(FHeight));
    }
    // The whole tile is copied even where rect covers part of it, because one flag answers for all
    // its pixels.
    const std::size_t bytes = FBytesPerPixel * static_cast<std::size_t>(tile.Width());
    for (int y = tile.Top; y < tile.Bottom; ++y)
      std::memcpy(At(tile.Left, y), composite.Row(y) + FBytesPerPixel * static_cast<std::size_t>(tile.Left), bytes);
    FSaved[index] = 1;
  });
}

void TSavedBackground::Restore(TPixelMap& composite, const TRect& rect) const {
  ForEachTile(rect, [&](const TRect& tile, const TRect& area, std::size_t index) {
    if (FSaved[index] == 0) return;  // the composite never changed here
    // Only the overlap goes back; the tile's pixels outside rect keep what was drawn.
    const int left = std::max(area.Left, tile.Left), right = std::min(area.Right, tile.Right);
    const int top = std::max(area.Top, tile.Top), bottom = std::min(area.Bottom, tile.Bottom);
    const std::size_t bytes = FBytesPerPixel * static_cast<std::size_t>(right - left);
    for (int y = top; y < bottom; ++y)
      std::memcpy(composite.Row(y) + FBytesPerPixel * static_cast<std::size_t>(left), At(left, y), bytes);
  });
}

TColor TSavedBackground::PixelColor(const TPixelMap& composite, int x, int y) const {
  if (!Saved(x, y)) return composite.PixelColor(x, y);
  const std::uint8_t* p = At(x, y);
  return RGB(p[2], p[1], p[0]);
}

void TSavedBackground::SetPixelColor(const TPixelMap& composite, int x, int y, TColor color) {
  // Saving first gives At a filled tile to write into, and a later Protect skips it, so the new
  // color stays.
  Protect(composite, TRect{x, y, x + 1, y + 1});
  const TColor rgb = ColorToRGB(color);
  std::uint8_t* p = At(x, y);
  p[0] = GetBValue(rgb), p[1] = GetGValue(rgb), p[2] = GetRValue(rgb);
}

}  // namespace animgraph
