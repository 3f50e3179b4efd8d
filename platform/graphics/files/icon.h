#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/gdi.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/load_budget.h"

namespace animgraph {

// An icon: a color image and its AND mask (1 where the icon is transparent),
// read from .ico files. Of the images a file holds, the largest is taken,
// and of equal sizes the deepest.
class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;
  const char* ClassName() const override { return "TIcon"; }

  // From another TIcon: a deep copy.
  void Assign(const TPersistent* source) override;
  // Stretches the icon into rect; transparent pixels leave the canvas as it was.
  void Draw(TCanvas& canvas, const TRect& rect) override;

  bool GetEmpty() const override { return FImage == nullptr; }
  int GetWidth() const override;
  int GetHeight() const override;
  // An icon's size is that of its image.
  void SetWidth(int) override;
  void SetHeight(int) override;
  bool GetTransparent() const override { return true; }

  // .ico files: DIB images in the forms a BMP file may hold but RLE (32
  // bits: a pixel whose alpha is 0 is transparent as well), or PNG images.
  // A damaged file raises EInvalidGraphic and leaves the icon as it was; an
  // image past MaxLoadBytes raises "Image too large". Saving writes the file
  // the icon was loaded from.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  // The image in its own depth (indexed images with their color table).
  const TPixelMap* Image() const { return FImage.get(); }
  // 1 bit per pixel, the image's size.
  const TPixelMap* Mask() const { return FMask.get(); }

  // What loading may allocate for the image's rows (see TBitmap).
  std::size_t MaxLoadBytes = kDefaultMaxLoadBytes;

 private:
  TBitmapHandle FImage;
  TBitmapHandle FMask;
  std::vector<std::uint8_t> FFileBytes;
};

// What GetIconInfo answers: copies of the icon's mask and color image.
struct TIconInfo {
  TBitmapHandle hbmMask;
  TBitmapHandle hbmColor;
};

// False for an empty icon.
bool GetIconInfo(const TIcon& icon, TIconInfo& info);

}  // namespace animgraph
