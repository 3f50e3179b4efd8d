#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "gif/color_map.h"
#include "gif/extension.h"
#include "gif/item.h"
#include "lzw/lossy_encoder.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/palette.h"

namespace animgraph {

class TGIFGraphicControlExtension;

// The image descriptor, field for field as it stands in the stream.
struct TImageDescriptorRec {
  std::uint8_t IntroByte = 0x2C;
  std::uint16_t ImageLeft = 0;
  std::uint16_t ImageTop = 0;
  std::uint16_t ImageWidth = 0;
  std::uint16_t ImageHeight = 0;
  std::uint8_t DescriptorFlags = 0;  // 7: local table, 6: interlaced, 5: sorted, 0-2: size
};
inline constexpr std::size_t kImageDescriptorSize = 10;
inline constexpr std::uint8_t kLocalTableFlag = 0x80;
inline constexpr std::uint8_t kInterlacedFlag = 0x40;
inline constexpr std::uint8_t kSortedFlag = 0x20;

// One frame: descriptor, local color table, the extensions in front of it
// and its decoded color indices.
class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TAnimgraph* ownerImage);
  ~TGIFSubImage() override;
  const char* ClassName() const override { return "TGIFSubImage"; }

  TStreamVersion RequiredVersion() const override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  void Reset();
  bool IsEmpty() const;
  void AllocatePixels();
  void EnsurePixels();
  void ReleasePixels();

  std::uint16_t Left() const { return FDescriptor.ImageLeft; }
  std::uint16_t Top() const { return FDescriptor.ImageTop; }
  std::uint16_t Width() const { return FDescriptor.ImageWidth; }
  std::uint16_t Height() const { return FDescriptor.ImageHeight; }
  void SetLeft(std::uint16_t value) { SetFrameBounds(value, Top(), Width(), Height()); }
  void SetTop(std::uint16_t value) { SetFrameBounds(Left(), value, Width(), Height()); }
  void SetWidth(std::uint16_t value) { SetFrameBounds(Left(), Top(), value, Height()); }
  void SetHeight(std::uint16_t value) { SetFrameBounds(Left(), Top(), Width(), value); }
  // The one bounds setter: reallocates the pixels when the size changes and
  // grows the logical screen, with warnings, when the frame no longer fits.
  void SetFrameBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
  TRect FrameBounds() const;

  TGIFColorMap& EffectiveColors();
  bool IsInterlaced() const { return (FDescriptor.DescriptorFlags & kInterlacedFlag) != 0; }
  int ColorDepth() const { return FLocalColors.ColorDepth(); }
  std::uint8_t* RowPointer(int y);
  std::uint8_t PixelAt(int x, int y);

  void UpdateDescriptorFlags();
  // Image data: LZW minimum code size and data sub-blocks.
  void DecodeImageData(TStream& stream);
  void EncodeImageData(TStream& stream);
  // What lossy coding of the frame at this tolerance goes by: its table's
  // colors and its transparent index.
  TLossyOptions LossyOptions(int tolerance) const;

  // ---- render caches ----
  bool HasCachedBitmap() const { return FCachedBitmap != nullptr; }
  // A new, empty cached bitmap in place of the old one.
  TBitmap& NewCachedBitmap();
  void DropCachedBitmap();
  void DropMask();
  // Renders again when the mask is stale; answers whether a mask exists.
  bool MaskAvailable();
  TPixelMap* MaskBitmap() const { return FMaskBitmap.get(); }
  // Drops the cached bitmap, then imports graphic when one is given.
  void SetFromGraphic(TGraphic* graphic);

  // ---- rendering ----
  // The palette the frame is drawn with; the frame (or its image) keeps it.
  const TPalette* FramePalette();
  // Takes ownership of palette; a different one drops the cached bitmap.
  void SetFramePalette(TPaletteHandle palette);
  // Hands the frame palette over as it is, dropping nothing else.
  TPaletteHandle TakeFramePalette();
  // The cached bitmap, built when absent; none for an empty frame.
  TBitmap* RenderFrame();
  std::unique_ptr<TBitmap> BuildPlainBitmap();
  // The build while the image dithers: every pixel's color mapped onto the
  // 216-color cube with Floyd-Steinberg error diffusion.
  std::unique_ptr<TBitmap> BuildDitheredBitmap();
  // The frame's place inside dest, which stands for the logical screen.
  TRect PlaceInRect(const TRect& dest) const;
  void DrawFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile);
  void StretchFrame(TCanvas& canvas, const TRect& rect, bool transparent, bool tile);
  // The common case of DrawFrame without its caches: an unscaled frame onto
  // a 24- or 32-bit bitmap, its indices through the palette straight onto
  // the target. Answers false, having drawn nothing, for every other case.
  bool DrawUnscaled(TCanvas& canvas, const TRect& place, bool transparent);

  // ---- copy ----
  void Assign(const TPersistent* source) override;

  // ---- optimization ----
  // Crops a transparent frame to the pixels that are not transparent; a frame
  // of nothing but transparent pixels is reset.
  void TrimToContent();
  // The smallest rectangle, in the frame's own coordinates, that holds every
  // pixel which is not transparent; empty when there is none.
  TRect ContentBounds() const;
  // Keeps only the pixels inside rect (frame coordinates, within the frame).
  void CropTo(const TRect& rect);
  // Pixels that show what previous left on screen become transparent.
  void MaskUnchangedPixels(TGIFSubImage* previous);
  // The effective table has room for one more (transparent) entry.
  bool CanAddTransparency();
  // An index the frame may use as its transparent index: a new black entry
  // no pixel of the frame carries already (pixels may hold indices past the
  // table), or another frame's transparent index in the global table when no
  // pixel of this frame uses it; -1 when there is none.
  int ObtainTransparentIndex();

  TImageDescriptorRec& Descriptor() { return FDescriptor; }
  const TImageDescriptorRec& Descriptor() const { return FDescriptor; }
  TGIFLocalColorMap& LocalColors() { return FLocalColors; }
  const TGIFLocalColorMap& LocalColors() const { return FLocalColors; }
  TGIFExtensionList& Extensions() { return FExtensionList; }
  const TGIFExtensionList& Extensions() const { return FExtensionList; }
  TGIFGraphicControlExtension* ControlExt() const { return FControlExt; }
  bool HasTransparency() const { return FHasTransparency; }
  std::uint8_t* Pixels() { return FPixels.get(); }
  const std::uint8_t* Pixels() const { return FPixels.get(); }
  std::size_t PixelCount() const { return FPixelCount; }

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  friend class TGIFGraphicControlExtension;  // keeps FHasTransparency and FControlExt in step
  void CopyFrame(TGIFSubImage& source);
  // Import of other pictures (edit/import.cpp). The source bitmap is
  // converted to 24 bits in place when it is reduced.
  void ImportBitmap(TBitmap& source);
  void ImportGraphic(TGraphic& source);
  void ReadImportedRows(TBitmap& bitmap, TPixelFormat format);
  // Zero-filled, or left uninitialized for a writer that sets every pixel.
  void AllocatePixelStorage(bool zeroFilled);
  // EncodeImageData when the image's LossyTolerance asks for lossy LZW.
  void EncodeLossy(TStream& stream, int bitsPerPixel, int colorCount, int tolerance);


  // Render caches first: the local table below notifies them while it is
  // destroyed. Painters of one image may render a frame on two threads at
  // once: FRenderLock guards the caches, never a notification.
  std::recursive_mutex FRenderLock;
  std::unique_ptr<TBitmap> FCachedBitmap;
  TBitmapHandle FMaskBitmap;
  bool FMaskStale = true;
  // Counts drops of the caches: a render that a drop overtook keeps its
  // result to itself (it was built from what the drop discarded).
  std::uint32_t FCacheGeneration = 0;
  TPaletteHandle FPaletteHandle;
  std::unique_ptr<std::uint8_t[]> FPixels;
  std::size_t FPixelCount = 0;
  TGIFLocalColorMap FLocalColors{this};
  TImageDescriptorRec FDescriptor;
  TGIFExtensionList FExtensionList;
  bool FHasTransparency = false;
  TGIFGraphicControlExtension* FControlExt = nullptr;
};

}  // namespace animgraph
