#include "gif/subimage.h"

#include <algorithm>
#include <new>

#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "lzw/decoder.h"
#include "lzw/encoder.h"

namespace animgraph {

namespace {

void DecodeDescriptor(const std::uint8_t* b, TImageDescriptorRec& d) {
  d.IntroByte = b[0];
  d.ImageLeft = GetLE16(b + 1);
  d.ImageTop = GetLE16(b + 3);
  d.ImageWidth = GetLE16(b + 5);
  d.ImageHeight = GetLE16(b + 7);
  d.DescriptorFlags = b[9];
}

void EncodeDescriptor(const TImageDescriptorRec& d, std::uint8_t* b) {
  // Written as an image separator whatever byte introduced it when read, so
  // a saved stream is always well formed.
  b[0] = kImageSeparator;
  PutLE16(b + 1, d.ImageLeft);
  PutLE16(b + 3, d.ImageTop);
  PutLE16(b + 5, d.ImageWidth);
  PutLE16(b + 7, d.ImageHeight);
  b[9] = d.DescriptorFlags;
}

}  // namespace

TGIFSubImage::TGIFSubImage(TAnimgraph* ownerImage) : TGIFItem(ownerImage), FExtensionList(ownerImage) {}

TGIFSubImage::~TGIFSubImage() {
  if (FOwnerImage != nullptr) FOwnerImage->Frames().Detach(this);
  // Not Reset: its bounds setter may grow the screen and raise, and a frame
  // dropped by a failed load can lie outside the screen not yet grown.
  FExtensionList.DeleteAll();
  ReleasePixels();
}

void TGIFSubImage::Reset() {
  FExtensionList.DeleteAll();
  FLocalColors.RemoveAll();
  ReleasePixels();
  SetHeight(0);
  SetWidth(0);
  FHasTransparency = false;
  FControlExt = nullptr;
  DropCachedBitmap();
  DropMask();
}

bool TGIFSubImage::IsEmpty() const {
  return !(FPixels && FPixelCount != 0 && Height() != 0 && Width() != 0);
}

void TGIFSubImage::AllocatePixels() { AllocatePixelStorage(true); }

void TGIFSubImage::AllocatePixelStorage(bool zeroFilled) {
  ReleasePixels();
  std::size_t count = static_cast<std::size_t>(Width()) * Height();
  if (count == 0) return;
  try {
    // new T[] without () leaves the bytes as they come: no page is touched
    // before the decoder writes it.
    FPixels = zeroFilled ? std::make_unique<std::uint8_t[]>(count)
                         : std::unique_ptr<std::uint8_t[]>(new std::uint8_t[count]);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  FPixelCount = count;
}

void TGIFSubImage::EnsurePixels() {
  if (!FPixels) AllocatePixels();
  if (FPixelCount == 0) RaiseGIFError(sImageEmpty);
}

void TGIFSubImage::ReleasePixels() {
  FPixels.reset();
  FPixelCount = 0;
}

TRect TGIFSubImage::FrameBounds() const {
  return TRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

TGIFColorMap& TGIFSubImage::EffectiveColors() {
  if (FLocalColors.Count() > 0) return FLocalColors;
  if (FOwnerImage != nullptr && FOwnerImage->GlobalColors().Count() > 0) return FOwnerImage->GlobalColors();
  return FLocalColors;
}

std::uint8_t* TGIFSubImage::RowPointer(int y) {
  if (y < 0 || y > Height() - 1) RaiseGIFError(sInvalidPixelCoordinates);
  EnsurePixels();
  return FPixels.get() + static_cast<std::size_t>(y) * Width();
}

std::uint8_t TGIFSubImage::PixelAt(int x, int y) {
  if (x < 0 || x > Width() - 1) RaiseGIFError(sInvalidPixelCoordinates);
  return RowPointer(y)[x];
}

TStreamVersion TGIFSubImage::RequiredVersion() const {
  // The local table is written only with an image.
  if (FLocalColors.UsageSorted() && !IsEmpty()) return sv89a;
  TStreamVersion version = sv87a;
  for (int i = 0; i < FExtensionList.ItemCount(); ++i) {
    version = std::max(version, FExtensionList.ItemAt(i)->RequiredVersion());
  }
  return version;
}

void TGIFSubImage::UpdateDescriptorFlags() {
  std::uint8_t& flags = FDescriptor.DescriptorFlags;
  if (FLocalColors.Count() == 0) {
    flags &= 0x58;  // keeps the interlace bit and the two reserved bits
  } else {
    // A frame with a local table is written non-interlaced; the encoder reads
    // the interlace bit after this, so the data matches.
    flags = kLocalTableFlag;
    if (FLocalColors.UsageSorted()) flags |= kSortedFlag;
    flags |= static_cast<std::uint8_t>((FLocalColors.ColorDepth() - 1) & 7);
  }
}

void TGIFSubImage::SaveToStream(TStream& stream) {
  FExtensionList.SaveToStream(stream);
  if (IsEmpty()) return;
  UpdateDescriptorFlags();
  std::uint8_t bytes[kImageDescriptorSize];
  EncodeDescriptor(FDescriptor, bytes);
  stream.WriteBuffer(bytes, kImageDescriptorSize);
  FLocalColors.SaveToStream(stream);
  EncodeImageData(stream);
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
  // A frame as it comes from its constructor (the list's loader makes one
  // per frame) has nothing to reset, and the reset would take its render
  // lock six times.
  const bool fresh = FExtensionList.ItemCount() == 0 && FLocalColors.Count() == 0 && FLocalColors.Reserved() == 0 &&
                     !FLocalColors.UsageSorted() && !FPixels && Width() == 0 && Height() == 0 &&
                     !FHasTransparency && FControlExt == nullptr && !FCachedBitmap && !FMaskBitmap;
  if (!fresh) Reset();
  FExtensionList.LoadFromStream(stream, this);
  std::uint8_t next;
  if (!ReadByte(stream, next)) return;
  StepBack(stream);
  // A trailer or a 0 byte here: the frame carries extensions only. Any other
  // byte is taken as the start of an image descriptor.
  if (next == kTrailer || next == 0) return;

  std::uint8_t bytes[kImageDescriptorSize];
  ReadExact(stream, bytes, kImageDescriptorSize);
  DecodeDescriptor(bytes, FDescriptor);
  if (Height() == 0 || Width() == 0) {
    FDescriptor.ImageHeight = FOwnerImage != nullptr ? static_cast<std::uint16_t>(FOwnerImage->GetHeight()) : 0;
    FDescriptor.ImageWidth = FOwnerImage != nullptr ? static_cast<std::uint16_t>(FOwnerImage->GetWidth()) : 0;
    ReportWarning(kWarningSeverity, sScreenSizeExceeded);
  }
  if (FDescriptor.DescriptorFlags & kLocalTableFlag) {
    FLocalColors.LoadFromStream(stream, 2 << (FDescriptor.DescriptorFlags & 7));
  }
  DecodeImageData(stream);
  if (RenderWhileLoading) RenderFrame();
}

void TGIFSubImage::DecodeImageData(TStream& stream) {
  if (FOwnerImage != nullptr) FOwnerImage->ChargeLoadPixels(static_cast<std::size_t>(Width()) * Height());
  // The decoder writes every pixel, the ones the data never reaches with the fill value.
  AllocatePixelStorage(false);
  std::uint8_t fill = FHasTransparency && FControlExt != nullptr ? FControlExt->TransparentIndex() : 0;
  DecodeLZW(stream, FPixels.get(), Width(), Height(), IsInterlaced(), fill,
            [this](const std::string& message) { ReportWarning(kWarningSeverity, message); },
            FOwnerImage != nullptr ? FOwnerImage->DecodeScratch() : nullptr);
}

void TGIFSubImage::EncodeImageData(TStream& stream) {
  int bitsPerPixel;
  int colorCount;
  if (FLocalColors.Count() > 0) {
    colorCount = FLocalColors.Count();
    bitsPerPixel = FLocalColors.ColorDepth();
  } else {
    bitsPerPixel = FOwnerImage != nullptr ? FOwnerImage->MaxColorDepth() : 0;
    if (EffectiveColors().Count() == 0 && FPixelCount > 0) {
      // No table anywhere to grow: the code size alone carries the indices
      // that loaded, and they load back the same.
      const std::uint8_t largest = *std::max_element(FPixels.get(), FPixels.get() + FPixelCount);
      while ((1 << bitsPerPixel) <= largest) ++bitsPerPixel;
    }
    colorCount = 1 << bitsPerPixel;
  }
  if (FOwnerImage != nullptr && FOwnerImage->CodeSizeByContent && FPixelCount > 0) {
    // The count stays the table's, so a stray index is still refused.
    const std::uint8_t largest = *std::max_element(FPixels.get(), FPixels.get() + FPixelCount);
    int needed = 2;
    while ((1 << needed) <= largest) ++needed;
    bitsPerPixel = std::min(bitsPerPixel, needed);
  }
  TEncodingKind kind = FOwnerImage != nullptr ? FOwnerImage->EncodingKind : enLZW;
  const int tolerance = FOwnerImage != nullptr ? FOwnerImage->LossyTolerance : 0;
  if (kind != enRLE && tolerance > 0) {
    EncodeLossy(stream, bitsPerPixel, colorCount, tolerance);
    return;
  }
  EncodeLZWData(stream, kind, bitsPerPixel, colorCount, FPixels.get(), IsInterlaced(), Width(), Height(),
                FOwnerImage != nullptr && FOwnerImage->KeepFullLZWTable);
}

TLossyOptions TGIFSubImage::LossyOptions(int tolerance) const {
  TLossyOptions options;
  options.Tolerance = tolerance;
  // The effective table; an empty one gives no colors, so nothing may change.
  const TGIFColorMap& table = FLocalColors.Count() > 0 || FOwnerImage == nullptr
                                  ? static_cast<const TGIFColorMap&>(FLocalColors)
                                  : FOwnerImage->GlobalColors();
  options.Colors.reserve(3 * static_cast<std::size_t>(table.Count()));
  for (int i = 0; i < table.Count(); ++i) {
    options.Colors.insert(options.Colors.end(), {table.Entry(i).Red, table.Entry(i).Green, table.Entry(i).Blue});
  }
  options.TransparentIndex = FHasTransparency && FControlExt != nullptr ? FControlExt->TransparentIndex() : -1;
  return options;
}

void TGIFSubImage::EncodeLossy(TStream& stream, int bitsPerPixel, int colorCount, int tolerance) {
  TLossyOptions options = LossyOptions(tolerance);
  // An error seen in many frames costs more.
  if (const auto* weights = FOwnerImage->ScreenTimeOfFrame(*this)) options.Weights = *weights;
  TLossyScreen* screen = FOwnerImage->LossyScreen();
  std::vector<std::uint8_t> meant;
  if (screen != nullptr) {
    meant.assign(FPixels.get(), FPixels.get() + FPixelCount);
    screen->Offer(*this, FPixels.get(), options);
  }
  // The frame takes the indices written: what it shows is what the file holds.
  EncodeLossyLZWData(stream, bitsPerPixel, colorCount, FPixels.get(), IsInterlaced(), Width(), Height(), options);
  if (screen != nullptr) screen->Drawn(*this, meant.data(), FPixels.get());
  DropCachedBitmap();
  DropMask();
}

}  // namespace animgraph
