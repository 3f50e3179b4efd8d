// Draws whatever loads from arbitrary bytes: the painter plays one pass into
// a bitmap (threaded, honouring transparency, as `animgraph frames` does),
// and the first frame is drawn stretched and tiled, then dithered. Nothing may
// fault.

#include <cstddef>
#include <cstdint>

#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/threads/thread.h"

using namespace animgraph;

namespace {

// Keeps each input fast: larger frames and screens only cost time.
constexpr std::size_t kMaxPixels = std::size_t{1} << 18;
constexpr long kMaxScreenPixels = 1L << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TAnimgraph image;
  image.MaxLoadPixels = kMaxPixels;
  TBytesViewStream stream(data, size);
  try {
    image.LoadFromStream(stream);
  } catch (const Exception&) {
    // What was read before the failure stays, and is drawn.
  }
  if (image.Empty() || static_cast<long>(image.Width()) * image.Height() > kMaxScreenPixels) return 0;

  TBitmap screen;
  screen.SetPixelFormat(pf24bit);
  screen.SetSize(image.Width(), image.Height());
  image.SetPaintFlags(0x04C7);
  image.PlaybackSpeed = -1;
  try {
    image.Draw(screen.Canvas(), TRect{0, 0, image.Width(), image.Height()});
  } catch (const Exception&) {
    // An image without any color table says so.
  }
  while (image.PainterCount() > 0) CheckSynchronize(10);

  TBitmap small;
  small.SetPixelFormat(pf24bit);
  small.SetSize(16, 16);
  TGIFSubImage* first = image.Frames().FrameAt(0);
  try {
    first->DrawFrame(small.Canvas(), TRect{0, 0, 16, 16}, true, false);
    first->DrawFrame(small.Canvas(), TRect{-3, -2, 16, 16}, true, true);
  } catch (const Exception&) {
  }

  // Dithered onto the color cube, as on a palette display: every pixel value
  // and transparent index looked up in the frame's table.
  image.SetPaintFlags(0x02C7);
  first = image.Frames().FrameAt(0);
  try {
    first->DrawFrame(small.Canvas(), TRect{0, 0, 16, 16}, true, false);
  } catch (const Exception&) {
  }
  return 0;
}
