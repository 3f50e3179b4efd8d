#pragma once

// Raw pixel rows over a platform bitmap, for the color reduction code, the
// frame renderers and the importer, and three small helpers they share.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/graphics/bitmap.h"
#include "platform/base/object.h"
#include "platform/graphics/palette.h"

namespace animgraph {

// Bytes of a row of count pixels, padded to a multiple of alignBits bits
// (a power of two; the library passes 32). Computed in 64 bits; callers with
// untrusted sizes keep count * bitsPerPixel within 31 bits.
std::int32_t AlignedRowBytes(std::int32_t count, std::int32_t bitsPerPixel, std::int32_t alignBits);

// 0 for no colors, else the smallest n >= 1 with 2^n >= colors: the depth a
// color table of that many entries is written with.
int BitsForColorCount(int colors);

// Raises EOutOfResources with the system's text for the last error (at most
// 256 characters), or "Out of system resources" when there is no error or
// no text for it.
[[noreturn]] void RaiseLastGDIError();

// Platform results pass through unchanged unless they are null or zero,
// which raises through RaiseLastGDIError.
template <typename T>
T* CheckGDIResult(T* value) {
  if (value == nullptr) RaiseLastGDIError();
  return value;
}
template <typename T, typename D>
std::unique_ptr<T, D>& CheckGDIResult(std::unique_ptr<T, D>& value) {
  if (value == nullptr) RaiseLastGDIError();
  return value;
}
// For a freshly made handle: auto dc = CheckGDIResult(CreateCompatibleDC(screen));
template <typename T, typename D>
std::unique_ptr<T, D> CheckGDIResult(std::unique_ptr<T, D>&& value) {
  if (value == nullptr) RaiseLastGDIError();
  return std::move(value);
}
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
T CheckGDIResult(T value) {
  if (value == 0) RaiseLastGDIError();
  return value;
}

// Row access to a bitmap in one pixel format.
class TDIB : public TObject {
 public:
  const char* ClassName() const override { return "TDIB"; }

  // Start of row (0 = top) in the accessor's format.
  virtual std::uint8_t* RowPointer(int row) = 0;

  TBitmap& TargetBitmap() const { return *FTargetBitmap; }
  TPixelFormat Format() const { return FFormat; }

 protected:
  TDIB(TBitmap& bitmap, TPixelFormat format) : FTargetBitmap(&bitmap), FFormat(format) {}

  TBitmap* FTargetBitmap;  // not owned
  TPixelFormat FFormat;
};

// Reads the rows of an existing bitmap. The bitmap is converted to format in
// place and stays converted after the reader is gone.
class TDIBReader : public TDIB {
 public:
  TDIBReader(TBitmap& bitmap, TPixelFormat format);
  const char* ClassName() const override { return "TDIBReader"; }

  // The bitmap's own row; the bitmap checks the range.
  std::uint8_t* RowPointer(int row) override;
};

// Collects the rows of a new 8-bit (paletted) or 24-bit image in a private
// bottom-up DIB and hands it to the target bitmap as the BMP file of it would. The
// target is touched only when the image is finished, and only if a row was
// ever asked for.
//
// Finish() hands the image over and may raise; call it wherever the image
// must arrive. The destructor finishes an unfinished writer but, being a
// destructor, swallows any failure, leaving the target as it was.
class TDIBWriter : public TDIB {
 public:
  // format pf8bit or pf24bit, else "Unsupported PixelFormat"; width and
  // height non-zero, else "Invalid image dimensions". For 8 bits the first
  // entries of palette (up to 256; may be null) become the color table, the
  // rest are black. Allocates nothing yet; palette must outlive the writer.
  TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, const TPalette* palette);
  ~TDIBWriter() override;
  const char* ClassName() const override { return "TDIBWriter"; }

  // Row 0 <= row < height, allocated and zero-filled on first use; the
  // caller writes width bytes (8 bits) or width * 3 bytes blue, green, red
  // (24 bits). Outside the range: EInvalidGraphicOperation; after Finish:
  // "Image has no DIB".
  std::uint8_t* RowPointer(int row) override;

  // Loads the written image into the target bitmap and frees the DIB; does
  // nothing more once called. A writer that never handed out a row leaves
  // the target unchanged.
  void Finish();

  // The DIB as a BMP file lays it out (null until the first row and
  // after Finish).
  const std::uint8_t* HeaderBlock() const { return FHeaderBlock.get(); }
  const std::uint8_t* PixelBlock() const { return FPixelBlock.get(); }
  std::int32_t HeaderSize() const { return FHeaderSize; }
  std::int32_t PixelBlockSize() const { return FPixelBlockSize; }
  std::int32_t Stride() const;

 private:
  int BitCount() const { return FFormat == pf8bit ? 8 : 24; }
  void EnsureDIB();
  void AllocateDIB();
  void FillHeaderBlock();
  void ReleaseDIB();
  void FlushToBitmap();

  std::unique_ptr<std::uint8_t[]> FHeaderBlock;  // info header, then 256 quads for 8 bits
  std::unique_ptr<std::uint8_t[]> FPixelBlock;   // all rows, bottom-up
  std::int32_t FHeaderSize = 0;
  std::int32_t FPixelBlockSize = 0;
  const TPalette* FSourcePalette;  // not owned
  std::int32_t FImageHeight;
  std::int32_t FImageWidth;
  bool FFinished = false;
};

}  // namespace animgraph
