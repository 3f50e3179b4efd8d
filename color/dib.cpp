#include "color/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "platform/base/exception.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

namespace {

constexpr std::size_t kMaxSystemMessage = 256;
constexpr const char* kOutOfResources = "Out of system resources";
constexpr const char* kScanLineOutOfRange = "Scan line index out of range";
constexpr const char* kDIBOutOfMemory = "Failed to allocate memory for GIF DIB";

// The BMP layout: a file header, an info header, for 8 bits a color table
// of 4-byte entries (blue, green, red, 0), then the rows bottom-up.
constexpr std::int32_t kFileHeaderSize = 14;
constexpr std::int32_t kInfoHeaderSize = 40;
constexpr int kColorTableEntries = 256;
constexpr std::int32_t kQuadSize = 4;
constexpr std::int32_t kRowAlignBits = 32;

// Offsets of the info header's fields.
constexpr int kInfoWidth = 4;
constexpr int kInfoHeight = 8;
constexpr int kInfoPlanes = 12;
constexpr int kInfoBitCount = 14;
constexpr int kInfoColorsUsed = 32;
constexpr int kInfoColorsImportant = 36;

}  // namespace

std::int32_t AlignedRowBytes(std::int32_t count, std::int32_t bitsPerPixel, std::int32_t alignBits) {
  const std::int64_t bits = std::int64_t{count} * bitsPerPixel + alignBits - 1;
  return static_cast<std::int32_t>((bits & ~std::int64_t{alignBits - 1}) / 8);
}

int BitsForColorCount(int colors) {
  if (colors <= 0) return 0;
  int bits = 1;
  while (bits < 31 && (1 << bits) < colors) ++bits;
  return bits;
}

void RaiseLastGDIError() {
  const std::uint32_t code = GetLastError();
  if (code != 0) {
    std::string text = SystemErrorMessage(code);
    if (!text.empty()) {
      if (text.size() > kMaxSystemMessage) text.resize(kMaxSystemMessage);
      throw EOutOfResources(text);
    }
  }
  throw EOutOfResources(kOutOfResources);
}

// ---- reader ----

TDIBReader::TDIBReader(TBitmap& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  bitmap.SetPixelFormat(format);
}

std::uint8_t* TDIBReader::RowPointer(int row) { return FTargetBitmap->ScanLine(row); }

// ---- writer ----

TDIBWriter::TDIBWriter(TBitmap& bitmap, TPixelFormat format, int width, int height, const TPalette* palette)
    : TDIB(bitmap, format), FSourcePalette(palette), FImageHeight(height), FImageWidth(width) {
  if (format != pf8bit && format != pf24bit) RaiseGIFError(sUnsupportedPixelFormat);
  if (width == 0 || height == 0) RaiseGIFError(sInvalidImageDimensions);
}

TDIBWriter::~TDIBWriter() {
  if (FFinished) return;
  try {
    Finish();
  } catch (...) {
    // A destructor cannot report; callers that need the image call Finish.
  }
}

std::int32_t TDIBWriter::Stride() const { return AlignedRowBytes(FImageWidth, BitCount(), kRowAlignBits); }

std::uint8_t* TDIBWriter::RowPointer(int row) {
  EnsureDIB();
  if (FPixelBlock == nullptr) RaiseGIFError(sImageHasNoDIB);
  // A negative height got a block, but no row lies inside it.
  if (row < 0 || row >= FImageHeight) throw EInvalidGraphicOperation(kScanLineOutOfRange);
  GdiFlush();
  const std::size_t offset = static_cast<std::size_t>(FImageHeight - 1 - row) * static_cast<std::size_t>(Stride());
  return FPixelBlock.get() + offset;
}

void TDIBWriter::Finish() {
  if (FFinished) return;
  FFinished = true;
  try {
    FlushToBitmap();
  } catch (...) {
    ReleaseDIB();
    throw;
  }
  ReleaseDIB();
}

void TDIBWriter::EnsureDIB() {
  // A finished writer has handed its image over; a new block would only
  // hand over a blank one.
  if (FPixelBlock == nullptr && !FFinished) AllocateDIB();
}

void TDIBWriter::AllocateDIB() {
  ReleaseDIB();
  try {
    FHeaderSize = kInfoHeaderSize + (FFormat == pf8bit ? kColorTableEntries * kQuadSize : 0);
    FHeaderBlock = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(FHeaderSize));
    FillHeaderBlock();

    // Width and height are the caller's: check the block size before it
    // reaches an allocation. A negative width has no row size at all.
    const std::int64_t rowBits = std::int64_t{FImageWidth} * BitCount();
    if (FImageWidth < 0 || rowBits > std::numeric_limits<std::int32_t>::max() - kRowAlignBits) {
      throw std::bad_alloc();
    }
    const std::int64_t size = std::int64_t{Stride()} * std::llabs(std::int64_t{FImageHeight});
    // A BMP file of the image must be able to state its size.
    if (size > std::numeric_limits<std::int32_t>::max() - kFileHeaderSize - FHeaderSize) throw std::bad_alloc();
    FPixelBlockSize = static_cast<std::int32_t>(size);
    // Zero-filled: rows and row padding the caller never writes are black.
    FPixelBlock = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(FPixelBlockSize));
  } catch (const std::bad_alloc&) {
    ReleaseDIB();
    throw EOutOfMemory(kDIBOutOfMemory);
  } catch (...) {
    ReleaseDIB();
    throw;
  }
}

void TDIBWriter::FillHeaderBlock() {
  std::uint8_t* info = FHeaderBlock.get();
  const bool indexed = FFormat == pf8bit;
  // Unnamed fields (compression, image size, resolutions) stay 0.
  PutLE32(info, static_cast<std::uint32_t>(kInfoHeaderSize));
  PutLE32(info + kInfoWidth, static_cast<std::uint32_t>(FImageWidth));
  PutLE32(info + kInfoHeight, static_cast<std::uint32_t>(FImageHeight));  // positive: bottom-up
  PutLE16(info + kInfoPlanes, 1);
  PutLE16(info + kInfoBitCount, static_cast<std::uint16_t>(BitCount()));
  if (!indexed) return;

  int taken = 0;
  if (FSourcePalette != nullptr) {
    std::vector<TPaletteEntry> entries(kColorTableEntries);
    taken = FSourcePalette->GetEntries(0, std::min(FSourcePalette->EntryCount(), kColorTableEntries), entries.data());
    taken = std::clamp(taken, 0, kColorTableEntries);
    std::uint8_t* quad = info + kInfoHeaderSize;
    for (int i = 0; i < taken; ++i, quad += kQuadSize) {
      quad[0] = entries[static_cast<std::size_t>(i)].peBlue;
      quad[1] = entries[static_cast<std::size_t>(i)].peGreen;
      quad[2] = entries[static_cast<std::size_t>(i)].peRed;
      // The flags byte has no place in a DIB color table.
    }
  }
  PutLE32(info + kInfoColorsUsed, kColorTableEntries);
  PutLE32(info + kInfoColorsImportant, static_cast<std::uint32_t>(taken));
}

void TDIBWriter::ReleaseDIB() {
  FHeaderBlock.reset();
  FPixelBlock.reset();
  FHeaderSize = 0;
  FPixelBlockSize = 0;
}

void TDIBWriter::FlushToBitmap() {
  if (FPixelBlock == nullptr) return;
  // The target takes exactly the DIB, as loading it as a BMP file would
  // give it, without the file in between: rows bottom-up for a positive
  // height, the 256-entry color table for 8 bits.
  const int height = static_cast<int>(std::llabs(std::int64_t{FImageHeight}));
  const bool bottomUp = FImageHeight > 0;
  TBitmapHandle image;
  try {
    image = std::make_unique<TPixelMap>(FImageWidth, height, BitCount());
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(kDIBOutOfMemory);
  }
  const std::size_t stride = static_cast<std::size_t>(Stride());
  const std::size_t rowBytes = std::min(stride, static_cast<std::size_t>(image->Stride()));
  for (int r = 0; r < height; ++r) {
    const std::size_t source = static_cast<std::size_t>(bottomUp ? height - 1 - r : r) * stride;
    std::memcpy(image->Row(r), FPixelBlock.get() + source, rowBytes);
  }
  if (FFormat == pf8bit) {
    const std::uint8_t* quad = FHeaderBlock.get() + kInfoHeaderSize;
    for (int i = 0; i < kColorTableEntries; ++i, quad += kQuadSize) {
      image->ColorTable[static_cast<std::size_t>(i)] = TRGBQuad{quad[0], quad[1], quad[2], 0};
    }
  }
  FTargetBitmap->SetHandle(std::move(image));
}

}  // namespace animgraph
