#include "render/saved_background.h"

#include <algorithm>
#include <cstring>

namespace animgraph {

namespace {

// Bytes of pixels left .. left + width of a row (the composite is true color).
std::size_t Span(const TPixelMap& map, int left, int width, std::size_t& offset) {
  const std::size_t bytes = static_cast<std::size_t>(map.BitsPerPixel() / 8);
  offset = bytes * static_cast<std::size_t>(left);
  return bytes * static_cast<std::size_t>(width);
}

}  // namespace

TSavedBackground::TSavedBackground(int width, int height)
    : FWidth(std::max(width, 0)),
      FHeight(std::max(height, 0)),
      FColumns((FWidth + kTileSide - 1) / kTileSide),
      FRows((FHeight + kTileSide - 1) / kTileSide),
      FTiles(static_cast<std::size_t>(FColumns) * static_cast<std::size_t>(FRows)) {}

TRect TSavedBackground::Clipped(const TRect& rect) const {
  return TRect{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, FWidth),
               std::min(rect.Bottom, FHeight)};
}

TRect TSavedBackground::TileRect(int column, int row) const {
  const int left = column * kTileSide, top = row * kTileSide;
  return TRect{left, top, std::min(left + kTileSide, FWidth), std::min(top + kTileSide, FHeight)};
}

template <class Action>
void TSavedBackground::ForEachTile(const TRect& rect, Action action) const {
  const TRect area = Clipped(rect);
  if (area.IsEmpty()) return;
  for (int row = area.Top / kTileSide; row <= (area.Bottom - 1) / kTileSide; ++row)
    for (int column = area.Left / kTileSide; column <= (area.Right - 1) / kTileSide; ++column)
      action(column, row, area);
}

void TSavedBackground::Protect(const TPixelMap& composite, const TRect& rect) {
  ForEachTile(rect, [&](int column, int row, const TRect&) {
    std::unique_ptr<TPixelMap>& tile = FTiles[static_cast<std::size_t>(TileIndex(column, row))];
    if (tile != nullptr) return;
    const TRect r = TileRect(column, row);
    auto saved = std::make_unique<TPixelMap>(r.Width(), r.Height(), composite.BitsPerPixel());
    std::size_t offset = 0;
    const std::size_t bytes = Span(composite, r.Left, r.Width(), offset);
    for (int y = r.Top; y < r.Bottom; ++y) std::memcpy(saved->Row(y - r.Top), composite.Row(y) + offset, bytes);
    tile = std::move(saved);
  });
}

void TSavedBackground::Restore(TPixelMap& composite, const TRect& rect) const {
  ForEachTile(rect, [&](int column, int row, const TRect& area) {
    const TPixelMap* tile = FTiles[static_cast<std::size_t>(TileIndex(column, row))].get();
    if (tile == nullptr) return;  // the composite never changed here
    const TRect t = TileRect(column, row);
    const int left = std::max(area.Left, t.Left), right = std::min(area.Right, t.Right);
    const int top = std::max(area.Top, t.Top), bottom = std::min(area.Bottom, t.Bottom);
    std::size_t to = 0, from = 0;
    const std::size_t bytes = Span(composite, left, right - left, to);
    Span(*tile, left - t.Left, right - left, from);
    for (int y = top; y < bottom; ++y) std::memcpy(composite.Row(y) + to, tile->Row(y - t.Top) + from, bytes);
  });
}

TColor TSavedBackground::PixelColor(const TPixelMap& composite, int x, int y) const {
  const int column = x / kTileSide, row = y / kTileSide;
  const TPixelMap* tile = FTiles[static_cast<std::size_t>(TileIndex(column, row))].get();
  if (tile == nullptr) return composite.PixelColor(x, y);
  return tile->PixelColor(x - column * kTileSide, y - row * kTileSide);
}

void TSavedBackground::SetPixelColor(const TPixelMap& composite, int x, int y, TColor color) {
  Protect(composite, TRect{x, y, x + 1, y + 1});
  const int column = x / kTileSide, row = y / kTileSide;
  FTiles[static_cast<std::size_t>(TileIndex(column, row))]->SetPixelColor(x - column * kTileSide,
                                                                            y - row * kTileSide, color);
}

}  // namespace animgraph
