#pragma once

// What a viewer sees of an animation: the painter plays it into a bitmap
// (as `animgraph frames` paints, without waiting, until it repeats a second
// time) and each picture is kept with the delay units it stays; a picture
// that stays over several frames is one entry. Used by the optimization
// tests and the optimize fuzzer, which compare before and after.

#include <algorithm>
#include <utility>
#include <vector>

#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/base/exception.h"
#include "platform/threads/thread.h"
#include "render/painter.h"

namespace animgraph::test {

struct TShownPicture {
  std::vector<TColor> Picture;
  int Units;  // delay units the picture stays
  bool operator==(const TShownPicture& o) const { return Picture == o.Picture && Units == o.Units; }
};

// The units the painter waits after a frame.
inline int PlayedUnits(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExt();
  if (control == nullptr || control->FrameDelay() == 0) return DefaultFrameDelay;
  return std::max<int>(control->FrameDelay(), MinFrameDelay);
}

inline std::vector<TColor> BitmapColors(TBitmap& bitmap) {
  std::vector<TColor> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.Canvas().Pixel(x, y));
  return out;
}

// Plays `image` with `flags` onto `target` (the image's size, filled with
// what shows through). With `drawErrorsShow` a failing draw (an image
// without any color table) leaves what the target holds as the picture.
// `capture` takes each picture from the target (a caller watching long
// animations may keep a digest instead).
inline std::vector<TShownPicture> WatchTwoPasses(TAnimgraph& image, TBitmap& target, TPaintFlags flags,
                                                 bool drawErrorsShow = false,
                                                 std::vector<TColor> (*capture)(TBitmap&) = BitmapColors) {
  std::vector<TShownPicture> shown;
  auto add = [&](std::vector<TColor> picture, int units) {
    if (!shown.empty() && shown.back().Picture == picture) {
      shown.back().Units += units;
    } else {
      shown.push_back({std::move(picture), units});
    }
  };
  bool played = false;
  int repeats = 0;
  image.OnPlayStart = [&](TObject*) { played = true; };
  image.OnFramePainted = [&](TObject* sender) {
    auto* painter = static_cast<TGIFPainter*>(sender);
    add(capture(target), PlayedUnits(*image.Frames().FrameAt(painter->FrameIndex())));
  };
  image.OnRepeat = [&](TObject* sender) {
    if (++repeats == 2) static_cast<TGIFPainter*>(sender)->StopPlay();
  };
  image.SetPaintFlags(flags);
  image.PlaybackSpeed = -1;
  try {
    image.Draw(target.Canvas(), TRect{0, 0, target.Width(), target.Height()});
  } catch (const Exception&) {
    if (!drawErrorsShow) throw;
  }
  while (image.PainterCount() > 0) CheckSynchronize(10);
  if (!played) add(capture(target), 0);  // a still, drawn without a painter
  image.OnPlayStart = nullptr;
  image.OnFramePainted = nullptr;
  image.OnRepeat = nullptr;
  return shown;
}

// As the frames command plays, repeating, onto a gray screen of its own;
// an image without any color table cannot draw, before and after alike.
inline std::vector<TShownPicture> WatchOverGray(TAnimgraph& image,
                                                std::vector<TColor> (*capture)(TBitmap&) = BitmapColors) {
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(image.Width(), image.Height());
  target.Canvas().Brush.Color = 0x808080;
  target.Canvas().FillRect(TRect{0, 0, image.Width(), image.Height()});
  return WatchTwoPasses(image, target,
                        static_cast<TPaintFlags>(0x04C7 | PaintFlagBit(pfRepeat) | PaintFlagBit(pfRepeatForever)), true,
                        capture);
}

}  // namespace animgraph::test
