// Frames drawn on a palette display share one palette, the 216-color cube:
// each pixel's true color is mapped onto it with Floyd-Steinberg diffusion,
// and the transparency mask is built in the same serpentine pass.

#include <cstring>
#include <vector>

#include "color/color_lookup.h"
#include "color/dib.h"
#include "color/dither.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "platform/base/muldiv.h"
#include "render/render_rows.h"

namespace animgraph {

namespace {

// The index transparent pixels carry: one more than the cube index of the
// transparent color when it lies on the cube's grid (so white gives 216,
// beyond the cube's entries). Only a draw without the mask shows it.
std::uint8_t TransparentFillIndex(const TGIFColorMap& colors, int index) {
  TGIFColor c{};
  if (index >= 0 && index < colors.Count()) c = colors.Entry(index);
  return static_cast<std::uint8_t>(MulDiv(36, c.Red, 51) + MulDiv(6, c.Green, 51) + c.Blue / 51 + 1);
}

}  // namespace

std::unique_ptr<TBitmap> TGIFSubImage::BuildDitheredBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  const int width = Width();
  const int height = Height();
  if (static_cast<long>(width) * height > kLargeFramePixels) bitmap->SetPixelFormat(pf1bit);

  const TPalette* palette = FramePalette();
  TNetscapeColorLookup lookup(palette);
  TFloydSteinbergDitherer ditherer(width, lookup);
  TDIBWriter writer(*bitmap, pf8bit, width, height, palette);
  TGIFColorMap& colors = EffectiveColors();

  bool buildMask;
  {
    std::lock_guard<std::recursive_mutex> hold(FRenderLock);
    buildMask = FMaskStale && FHasTransparency && FMaskBitmap == nullptr;
    FMaskStale = false;
  }
  const int transparent = buildMask && FControlExt != nullptr ? FControlExt->TransparentIndex() : -1;
  const std::uint8_t fill = buildMask ? TransparentFillIndex(colors, transparent) : 0;
  const int stride = MaskStride(width);
  std::vector<std::uint8_t> mask;
  if (buildMask) mask.assign(static_cast<std::size_t>(height) * stride, 0);
  bool anyTransparent = false;

  // Source colors by pixel value; values past the table read black.
  TGIFColor table[256] = {};
  for (int i = 0; i < colors.Count() && i < 256; ++i) table[i] = colors.Entry(i);

  std::uint8_t r, g, b;
  for (int y = 0; y < height; ++y) {
    if (y % 32 == 0 && FOwnerImage != nullptr) {
      FOwnerImage->ReportProgress(this, psRunning, RowPercent(y, height), false, sProgressRendering);
    }
    const std::uint8_t* source = FPixels.get() + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = writer.RowPointer(y);
    std::uint8_t* maskRow = buildMask ? mask.data() + static_cast<std::size_t>(y) * stride : nullptr;
    if (buildMask) std::memset(out, fill, static_cast<std::size_t>(width));
    // The ditherer owns the direction: left to right, then right to left.
    for (int x; (x = ditherer.CurrentColumn()) >= 0 && x < ditherer.RowWidth();) {
      const std::uint8_t v = source[x];
      if (buildMask && v == transparent) {
        // Keeps the fill index; takes and spreads no error.
        maskRow[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        anyTransparent = true;
        ditherer.AdvanceColumn();
        continue;
      }
      const TGIFColor& c = table[v];
      out[x] = ditherer.DitherPixel(c.Red, c.Green, c.Blue, r, g, b);
    }
    ditherer.EndRow();
  }
  if (buildMask && anyTransparent) {
    TBitmapHandle maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
    CheckGDIResult(maskBitmap.get());
    std::lock_guard<std::recursive_mutex> hold(FRenderLock);
    if (FMaskBitmap == nullptr) FMaskBitmap = std::move(maskBitmap);
  }
  writer.Finish();
  return bitmap;
}

}  // namespace animgraph
