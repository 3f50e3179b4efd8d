#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/load_budget.h"
#include "platform/graphics/palette.h"

namespace animgraph {

enum TPixelFormat : std::uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

// A picture in memory with a canvas to draw on. Pixel formats: device
// (24-bit), 1, 4 and 8 bits with a color table, 24 and 32 bits.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  const char* ClassName() const override { return "TBitmap"; }

  // From another TBitmap: a deep copy (pixels, format, palette, transparency).
  void Assign(const TPersistent* source) override;
  // Stretches the picture into rect; with Transparent, pixels of the
  // transparent color leave the canvas unchanged.
  void Draw(TCanvas& canvas, const TRect& rect) override;

  bool GetEmpty() const override;
  int GetWidth() const override;
  int GetHeight() const override;
  // Resizing keeps the pixels that still fit (top-left); new pixels are 0.
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void SetSize(int width, int height);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Converts the pixels in place. Indexed targets take the nearest entry of
  // the bitmap's palette when it has one, else black and white (1 bit), the
  // 16 VGA colors (4 bits) or a 6x6x6 cube with 40 grays (8 bits).
  void SetPixelFormat(TPixelFormat format);
  int BitsPerPixel() const;

  // Row y, 0 = top; EInvalidGraphicOperation "Scan line index out of range"
  // outside the bitmap.
  std::uint8_t* ScanLine(int y);

  // The bitmap's own palette (none for a 24-bit bitmap without one). Setting
  // copies the given palette; for an indexed bitmap its entries also become
  // the color table.
  const TPalette* GetPalette() override { return FPalette.get(); }
  void SetPalette(TPaletteHandle palette) override;

  TCanvas& Canvas();
  // The pixel map; none while the bitmap is empty.
  TPixelMap* Handle() { return FImage.get(); }
  // Takes image as the bitmap's pixels; the pixel format follows its depth,
  // and an indexed image's color table becomes the palette.
  void SetHandle(TBitmapHandle image);

  // Transparency for Draw: pixels of TransparentColor; clDefault means the
  // color of the bottom-left pixel.
  bool GetTransparent() const override { return FTransparent; }
  void SetTransparent(bool value) override;
  TColor TransparentColor = clDefault;
  // A monochrome mask, 1 where the pixel is transparent; none when empty.
  // An explicit mask (SetMask) wins over TransparentColor.
  TBitmapHandle MakeMask();
  // Marks transparent pixels by a monochrome map of the bitmap's size instead
  // of by their color, for pictures whose transparent pixels share a color
  // with visible ones. None goes back to TransparentColor. Dropped when the
  // size changes.
  void SetMask(TBitmapHandle mask);
  bool HasExplicitMask() const { return FMask != nullptr; }

  // What loading a picture file (BMP, PNG) into this bitmap may allocate
  // for its rows; beyond it the load fails with "Image too large".
  std::size_t MaxLoadBytes = kDefaultMaxLoadBytes;

  // BMP streams: reads OS/2 and Windows headers of every version, 1, 2, 4,
  // 8, 16, 24 and 32 bits, uncompressed, RLE8, RLE4 or bit fields, top-down
  // or bottom-up (see platform/graphics/files/dib_decode.h for the formats it gives); a
  // pixel whose alpha is 0 becomes the mask. Writes the bitmap's format
  // (device as 24 bits) uncompressed.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  // CF_BITMAP: a copy of the pixels, and of the palette when there is one.
  // Loading takes a live bitmap handle only (EInvalidGraphic otherwise); an
  // empty bitmap saves nothing.
  void LoadFromClipboardFormat(std::uint16_t format, HANDLE data, const TPalette* palette) override;
  void SaveToClipboardFormat(std::uint16_t& format, TClipboardData& data, TPaletteHandle& palette) override;

 private:
  class TBitmapCanvas;
  // Installs image (none: empty) and keeps the canvas's context on it.
  void ReplaceImage(std::unique_ptr<TPixelMap> image);
  // The color table of a new indexed map: the palette's entries, else the
  // defaults of the depth.
  std::vector<TRGBQuad> NewColorTable(int bitsPerPixel) const;
  TColor EffectiveTransparentColor() const;
  std::unique_ptr<TPixelMap> FImage;  // present when both sides are above 0
  int FWidth = 0, FHeight = 0;
  TPaletteHandle FPalette;
  TPixelFormat FPixelFormat = pfDevice;
  bool FTransparent = false;
  TBitmapHandle FMask;  // explicit mask, 1 bit per pixel, the image's size
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

}  // namespace animgraph
