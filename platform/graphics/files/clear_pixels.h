#pragma once

// Fully transparent pixels of a picture read with alpha, carried the one way
// a bitmap keeps transparency: as its mask.

#include "platform/base/exception.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

// A monochrome mask of width x height, set where isClear(x, y); none when no
// pixel is clear. Clear pixels first take the color of the visible pixel
// before them (the first visible one for those at the start) through
// copyVisible(x, y, fromX, fromY), so that a reduced picture spends no
// palette entry on them. A picture without a visible pixel keeps its colors.
template <typename IsClear, typename CopyVisible>
TBitmapHandle MaskClearPixels(int width, int height, IsClear isClear, CopyVisible copyVisible) {
  int firstX = -1, firstY = -1;
  for (int y = 0; y < height && firstX < 0; ++y)
    for (int x = 0; x < width; ++x)
      if (!isClear(x, y)) {
        firstX = x, firstY = y;
        break;
      }
  if (firstX == 0 && firstY == 0) {
    bool any = false;
    for (int y = 0; y < height && !any; ++y)
      for (int x = 0; x < width && !any; ++x) any = isClear(x, y);
    if (!any) return nullptr;
  }
  TBitmapHandle mask = CreateBitmap(width, height, 1, 1, nullptr);
  if (mask == nullptr) throw EOutOfMemory("Out of memory");
  int lastX = firstX, lastY = firstY;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!isClear(x, y)) {
        lastX = x, lastY = y;
        continue;
      }
      mask->Row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (lastX >= 0) copyVisible(x, y, lastX, lastY);
    }
  return mask;
}

}  // namespace animgraph
