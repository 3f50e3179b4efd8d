#pragma once

// Small animations built in memory for the rendering and painter tests:
// a 4-color global table (white, red, green, blue) and frames given by
// their place, pixels, disposal, delay and transparency.

#include <string>
#include <vector>

#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/threads/thread.h"
#include "tests/support/gif_bytes.h"

namespace animgraph::test {

inline constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
inline constexpr int W = 0, R = 1, G = 2, B = 3;  // color indices

struct FrameSpec {
  int Left = 0, Top = 0, Width = 1, Height = 1;
  std::vector<int> Pixels;  // Width x Height indices; empty: no image (extensions only)
  int Disposal = 1;
  int Delay = 0;
  int Transparent = -1;  // -1: none
  bool Control = true;   // write a graphic control extension
  int LoopCount = -1;    // >= 0: a looping extension in front of this frame
};

inline Bytes MakeAnimation(int width, int height, const std::vector<FrameSpec>& frames) {
  GifBytes gif;
  gif.Header(width, height, 0x81);  // global table of 4 entries
  gif.Raw({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  for (const FrameSpec& f : frames) {
    if (f.LoopCount >= 0) {
      gif.Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({3, 1}).Word(f.LoopCount).Raw({0});
    }
    if (f.Control) {
      int flags = (f.Disposal & 7) << 2 | (f.Transparent >= 0 ? 1 : 0);
      gif.Control(flags, f.Delay, f.Transparent >= 0 ? f.Transparent : 0);
    }
    if (f.Pixels.empty()) continue;
    gif.Descriptor(f.Left, f.Top, f.Width, f.Height);
    Bytes pixels(f.Pixels.begin(), f.Pixels.end());
    gif.ImageData(2, pixels, f.Width, f.Height);
  }
  return gif.Trailer().Get();
}

inline void LoadInto(TAnimgraph& image, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  image.LoadFromStream(stream);
}

// A 24-bit bitmap of the given size filled with one color.
inline std::unique_ptr<TBitmap> FilledBitmap(int width, int height, TColor color) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  bitmap->Canvas().Brush.Color = color;
  bitmap->Canvas().FillRect(TRect{0, 0, width, height});
  return bitmap;
}

// The colors of a bitmap row by row, for readable comparisons.
inline std::vector<TColor> Colors(TBitmap& bitmap) {
  std::vector<TColor> out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) out.push_back(bitmap.Canvas().Pixel(x, y));
  }
  return out;
}

// Serves painter calls on this (GUI) thread until the image's painters end.
inline void PlayToEnd(TAnimgraph& image) {
  while (image.PainterCount() > 0) CheckSynchronize(50);
}

}  // namespace animgraph::test
