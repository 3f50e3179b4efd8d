#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/png.h"
#include "platform/threads/thread.h"
#include "render/painter.h"

namespace animgraph::cli {
namespace {

// Threaded, honour transparency, play, paint direct, wipe on repeat,
// dither-if-paletted: one pass painted straight into our bitmap, so each
// OnFramePainted finds the composited screen there.
constexpr TPaintFlags kOnePassFlags = PaintFlagBit(pfThreaded) | PaintFlagBit(pfHonorTransparency) |
                                      PaintFlagBit(pfPlay) | PaintFlagBit(pfPaintDirect) |
                                      PaintFlagBit(pfWipeOnRepeat) | PaintFlagBit(pfDitherIfPaletted);
static_assert(kOnePassFlags == 0x04C7);

bool HasImage(const TAnimgraph& image) {
  for (int f = 0; f < image.Frames().ItemCount(); ++f)
    if (!image.Frames().FrameAt(f)->IsEmpty()) return true;
  return false;
}

std::string FrameFileName(const std::filesystem::path& outDir, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%03d.png", number);
  return (outDir / name).string();
}

// Why a threaded play ended without its end: the same pass played again on
// this thread, where its error reaches the caller of Draw.
std::string PlayFailure(TAnimgraph& image, TBitmap& bitmap) {
  image.OnFramePainted = image.OnPlayEnd = nullptr;
  image.SetPaintFlags(static_cast<TPaintFlags>(kOnePassFlags & ~PaintFlagBit(pfThreaded)));
  // Fast enough that every wait is the shortest one.
  image.PlaybackSpeed = std::numeric_limits<int>::max();
  try {
    image.Draw(bitmap.Canvas(), TRect{0, 0, bitmap.Width(), bitmap.Height()});
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return "the play ended before its last frame";
}

}  // namespace

std::optional<TColor> ParseHexColor(const std::string& text) {
  if (text.size() != 6) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return RGB(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value));
}

int RunFrames(const std::string& fileName, const std::string& outDir, TColor background) {
  TAnimgraph image;
  if (!LoadImage(image, fileName)) return 1;
  if (!HasImage(image)) {
    PrintError(fileName, "no frames to draw");
    return 1;
  }

  const int width = image.Width(), height = image.Height();
  TBitmap bitmap;
  try {
    SizeScreenBitmap(bitmap, width, height);
  } catch (...) {
    PrintError(fileName, CurrentExceptionMessage());
    return 1;
  }

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    PrintError(outDir, ec.message());
    return 1;
  }

  int written = 0;
  TProgressLine progress(outDir);
  const int frameCount = image.Frames().ItemCount();
  bool started = false, ended = false;
  std::string failedFile, failure;
  // Runs for each frame written, on this (the GUI) thread; a failure stops
  // the painter rather than escaping into it.
  auto writeFrame = [&](TObject* sender) {
    if (!failure.empty()) return;
    const std::string name = FrameFileName(outDir, written);
    try {
      SaveBitmapToPNGFile(bitmap, name);
      ++written;
      progress.Step(written, frameCount);
    } catch (...) {
      failedFile = name;
      failure = CurrentExceptionMessage();
      if (auto* painter = dynamic_cast<TGIFPainter*>(sender)) painter->StopPlay();
    }
  };
  image.OnFramePainted = writeFrame;
  // A threaded play that fails ends without this, and keeps its error.
  image.OnPlayEnd = [&](TObject*) { ended = true; };

  try {
    bitmap.Canvas().Brush.Color = background;
    bitmap.Canvas().Brush.Style = bsSolid;
    bitmap.Canvas().FillRect(TRect{0, 0, width, height});

    image.SetPaintFlags(kOnePassFlags);
    image.PlaybackSpeed = -1;
    image.Draw(bitmap.Canvas(), TRect{0, 0, width, height});
    // A threaded painter stays on the list until this thread hears its end.
    started = image.PainterCount() > 0;
    while (image.PainterCount() > 0) CheckSynchronize(100);
    // A still: Draw painted it without a painter and without events.
    if (!started && failure.empty()) writeFrame(nullptr);
  } catch (...) {
    image.StopAllPainters();
    PrintError(fileName, CurrentExceptionMessage());
    return 1;
  }
  if (!failure.empty()) {
    PrintError(failedFile, failure);
    return 1;
  }
  if (started && !ended) {
    PrintError(fileName, PlayFailure(image, bitmap));
    return 1;
  }
  return 0;
}

}  // namespace animgraph::cli
