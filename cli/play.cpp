/*
 * Plays an animation into an off-screen bitmap, with no window, and answers an exit status. One
 * Draw starts the painting; the calling thread then keeps calling CheckSynchronize until no
 * painter is left. The two handlers share the play's start time, from which a trace counts the
 * milliseconds to a painted frame.
 */
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/threads/thread.h"
#include "render/painter.h"

namespace animgraph::cli {
namespace {

TPaintFlags WithFlag(TPaintFlags flags, TPaintFlag flag, bool on) {
  return on ? static_cast<TPaintFlags>(flags | PaintFlagBit(flag)) : static_cast<TPaintFlags>(flags & ~PaintFlagBit(flag));
}

}  // namespace

int RunPlayHeadless(const std::string& fileName, std::optional<double> seconds, bool trace) {
  TAnimgraph image;
  if (!LoadImage(image, fileName)) return 1;
  if (image.Empty()) {
    PrintError(fileName, "no frames to play");
    return 1;
  }

  // The image paints into its own bitmap and Draw copies that into ours, as
  // it would into a window.
  TPaintFlags flags = WithFlag(image.PaintFlags(), pfPaintDirect, false);
  // The loop count is not asked here: playback repeats for as long as the clock below allows.
  if (seconds) {
    flags = WithFlag(flags, pfRepeatForever, true);
  } else if (LoopCount(image) == 0u) {
    // An endless loop would never give the prompt back: one pass instead.
    flags = WithFlag(flags, pfRepeat, false);
  }

  std::uint32_t playStart = 0;
  image.OnPlayStart = [&](TObject*) { playStart = TimeGetTime(); };
  if (trace) {
    image.OnFramePainted = [&](TObject* sender) {
      const std::uint32_t elapsed = TimeGetTime() - playStart;  // unsigned: right across the 32-bit wrap
      std::cout << "frame " << static_cast<TGIFPainter*>(sender)->FrameIndex() << ' ' << elapsed << std::endl;
    };
  }

  const int width = image.Width(), height = image.Height();
  TBitmap window;
  try {
    SizeScreenBitmap(window, width, height);
    image.SetPaintFlags(flags);
    image.Draw(window.Canvas(), TRect{0, 0, width, height});
    if (seconds) {
      const std::uint32_t start = TimeGetTime();
      // 2.5 seconds give 2500; with 2400 spent, the next wait is asked for 100.
      const auto limit = static_cast<std::uint32_t>(*seconds * 1000.0);
      for (std::uint32_t spent = 0; spent < limit; spent = TimeGetTime() - start)
        CheckSynchronize(static_cast<int>(limit - spent));
      // The loop below then waits until the painters are gone; without a time limit it spans the
      // whole playback.
      image.StopAllPainters();
    }
    while (image.PainterCount() > 0) CheckSynchronize(100);
  } catch (...) {
    // The bitmap is declared outside the try, so it still exists while the painters are stopped.
    image.StopAllPainters();
    PrintError(fileName, CurrentExceptionMessage());
    return 1;
  }
  return 0;
}

}  // namespace animgraph::cli
