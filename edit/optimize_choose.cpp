// Diffing a frame only where it pays: masking unchanged pixels breaks the
// runs of a noisy frame, so the frame is encoded both ways, each cropped to
// what it shows, and keeps the smaller.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "lzw/encoder.h"
#include "lzw/lossy_encoder.h"
#include "platform/base/stream.h"

namespace animgraph::optimize {
namespace {

// The image data bytes of the frame's pixels as the writer would code them,
// cropped as trimming would crop them.
std::size_t EncodedSize(const TGIFSubImage& frame) {
  const TRect content = frame.ContentBounds();
  if (content.IsEmpty()) return 0;
  const int width = content.Width(), height = content.Height();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                frame.Pixels() + static_cast<std::size_t>(content.Top + y) * frame.Width() + content.Left,
                static_cast<std::size_t>(width));
  }
  const std::uint8_t largest = *std::max_element(pixels.begin(), pixels.end());
  int bits = 2;
  while ((1 << bits) <= largest) ++bits;
  TMemoryStream encoded;
  // Saving lossy, the frame is weighed as it will be coded.
  const int tolerance = frame.OwnerImage() != nullptr ? frame.OwnerImage()->LossyTolerance : 0;
  if (tolerance > 0) {
    EncodeLossyLZWData(encoded, bits, 1 << bits, pixels.data(), false, width, height,
                       frame.LossyOptions(tolerance));
  } else {
    EncodeLZWData(encoded, enLZW, bits, 1 << bits, pixels.data(), false, width, height);
  }
  return encoded.Bytes().size();
}

}  // namespace

void MaskWherePaying(TGIFSubImage& frame, TGIFSubImage* previous) {
  if (frame.IsEmpty()) return;
  const std::vector<std::uint8_t> pixels(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  const bool hadControl = frame.ControlExt() != nullptr;
  const bool hadTransparency = frame.HasTransparency();
  TGIFColorMap& table = frame.EffectiveColors();
  const int tableCount = table.Count();
  const std::size_t plain = EncodedSize(frame);

  frame.MaskUnchangedPixels(previous);
  if (std::equal(pixels.begin(), pixels.end(), frame.Pixels())) return;
  // A grown table and a new control block (8 bytes) count against the mask.
  const std::size_t masked = EncodedSize(frame) + TableBytes(table.Count()) - TableBytes(tableCount) +
                             (!hadControl && frame.ControlExt() != nullptr ? 8 : 0);
  if (masked < plain) return;

  // Back to the frame as it was: its pixels, its transparency, its table.
  std::copy(pixels.begin(), pixels.end(), frame.Pixels());
  if (!hadTransparency && frame.HasTransparency()) frame.ControlExt()->SetHasTransparentIndex(false);
  if (!hadControl && frame.ControlExt() != nullptr) {
    TGIFGraphicControlExtension* own = frame.ControlExt();
    frame.Extensions().Detach(own);
    std::unique_ptr<TGIFExtension> gone(own);  // detached: ours to destroy
  }
  // The entry masking added is the last one, and no pixel names it now.
  if (table.Count() > tableCount) table.RemoveAt(table.Count() - 1);
  frame.DropCachedBitmap();
}

}  // namespace animgraph::optimize
