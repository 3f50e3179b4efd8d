// TBitmap's BMP form: a 14-byte file header, then a DIB (info header, masks,
// color table, rows). Written with a 40-byte header, rows 32-bit aligned.

#include <algorithm>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/files/clear_pixels.h"
#include "platform/graphics/files/dib_decode.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace animgraph {
namespace {

constexpr std::uint16_t kBitmapMagic = 0x4D42;  // "BM"
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaxInfoHeaderSize = 1024;
// Together with kMaxInfoHeaderSize this caps the metadata read at 1024 + 1040 = 2064 bytes.
constexpr std::int64_t kMaxMasksAndTable = 16 + 256 * 4;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters:
// the bytes 0x42 0x4D give 0x4D42.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t DWord(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutDWord(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Checks the remaining length before reading, so a truncated file ends in the invalid-DIB error
// instead of a partly filled buffer.
void ReadExactly(TStream& stream, void* buffer, std::size_t count) {
  if (static_cast<std::uint64_t>(stream.BytesLeft()) < count || stream.Read(buffer, count) != count)
    RaiseInvalidDib("the file is cut short");
}

TPixelFormat FormatOfDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 32:
      return pf32bit;
    default:
      return pf24bit;
  }
}

struct TInfoHeader {
  std::uint32_t Size = kInfoHeaderSize;
  std::int32_t Width = 0, Height = 0;
  std::uint16_t Planes = 1, BitCount = 0;
  std::uint32_t Compression = kUncompressed, SizeImage = 0;
  std::int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0, ClrImportant = 0;
};

// Writes each field at its fixed offset instead of copying the struct, whose layout and byte order
// belong to the compiler and host. p must have room for 40 bytes.
void WriteInfoHeader(const TInfoHeader& h, std::uint8_t* p) {
  PutDWord(p, h.Size);
  PutDWord(p + 4, static_cast<std::uint32_t>(h.Width));
  PutDWord(p + 8, static_cast<std::uint32_t>(h.Height));
  PutWord(p + 12, h.Planes);
  PutWord(p + 14, h.BitCount);
  PutDWord(p + 16, h.Compression);
  PutDWord(p + 20, h.SizeImage);
  PutDWord(p + 24, static_cast<std::uint32_t>(h.XPelsPerMeter));
  PutDWord(p + 28, static_cast<std::uint32_t>(h.YPelsPerMeter));
  PutDWord(p + 32, h.ClrUsed);
  PutDWord(p + 36, h.ClrImportant);
}

}  // namespace

// Parses and decodes into locals first and touches the members only at the end, so a file rejected
// on the way leaves the current picture as it was. The stream's position, however, will have
// moved.
void TBitmap::LoadFromStream(TStream& stream) {
  // An empty stream is an empty bitmap, the form SaveToStream gives one.
  if (stream.BytesLeft() == 0) {
    ReplaceImage(nullptr);
    FPalette.reset();
    Changed(this);
    return;
  }
  // The pixel offset counts from the file header, which need not be at the start of the stream.
  std::int64_t start = stream.Position();
  std::uint8_t fileHeader[kFileHeaderSize];
  ReadExactly(stream, fileHeader, sizeof fileHeader);
  if (Word(fileHeader) != kBitmapMagic) RaiseInvalidDib("no BM signature");
  std::uint32_t pixelOffset = DWord(fileHeader + 10);

  // The info header, its masks and its color table, read from no more
  // bytes than the largest of them takes.
  std::vector<std::uint8_t> meta(static_cast<std::size_t>(
      std::min<std::int64_t>(stream.BytesLeft(), kMaxInfoHeaderSize + kMaxMasksAndTable)));
  ReadExactly(stream, meta.data(), meta.size());
  // The bytes available between the file header and the pixels. An offset of 1078 leaves 1064,
  // just enough for a 40-byte header and 256 four-byte colors.
  const std::size_t tableLimit = pixelOffset > kFileHeaderSize ? pixelOffset - kFileHeaderSize : 0;
  TDibHeader header = ParseDibHeader(meta.data(), meta.size(), tableLimit);
  if (pixelOffset != 0 && tableLimit < header.TableEnd)
    RaiseInvalidDib("the pixel data starts inside the header, its masks or its color table");
  // A negative height marks rows stored top to bottom; the row count is its magnitude.
  const int rows = static_cast<int>(header.Height < 0 ? -header.Height : header.Height);

  // Rows start at the header's offset; writers that leave it 0 put them
  // right after the color table.
  const std::int64_t at = start + (pixelOffset != 0 ? pixelOffset : kFileHeaderSize + header.TableEnd);
  if (at > stream.Size()) RaiseInvalidDib("the pixel data starts past the end of the file");
  // The metadata read may have run on into the pixels or stopped short of them, so the position is
  // set outright.
  stream.SetPosition(at);
  // Bounded before anything is allocated for the rows: uncompressed rows
  // must all be there, RLE data is read whole (it is no longer than the file).
  const std::uint64_t stored = IsRleDib(header) ? static_cast<std::uint64_t>(stream.BytesLeft())
                                                : DibStoredRowBytes(header, rows);
  if (static_cast<std::uint64_t>(stream.BytesLeft()) < stored)
    RaiseInvalidDib("the pixel data ends before the last row");
  // Checked apart from the stored size, because a short RLE stream can describe a very large
  // picture.
  CheckLoadBytes(DibDecodedBytes(header, rows), MaxLoadBytes);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stored));
  ReadExactly(stream, bits.data(), bits.size());
  TDibPixels decoded = DecodeDibPixels(header, bits.data(), bits.size(), rows, MaxLoadBytes);
  TPixelMap& image = *decoded.Image;

  TBitmapHandle mask;
  // Alpha holds one value per pixel, row after row without padding. Only 0 counts as clear; partly
  // transparent pixels stay fully visible, as a one-bit mask has no degrees.
  if (!decoded.Alpha.empty()) {
    const auto width = static_cast<std::size_t>(image.Width());
    auto isClear = [&](int x, int y) {
      return decoded.Alpha[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] == 0;
    };
    auto copyVisible = [&](int x, int y, int fromX, int fromY) {
      // Moves three bytes per pixel, so it relies on the decoder delivering a 24-bit image
      // whenever it delivers alpha.
      std::memcpy(image.Row(y) + 3 * x, image.Row(fromY) + 3 * fromX, 3);
    };
    mask = MaskClearPixels(image.Width(), image.Height(), isClear, copyVisible);
  }
  TPaletteHandle palette;
  // Only indexed images get a palette; for deeper ones the null pointer assigned below drops the
  // palette of the previous picture.
  if (image.BitsPerPixel() <= 8) {
    std::vector<TPaletteEntry> entries;
    for (const TRGBQuad& q : header.Colors) entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    palette = std::make_unique<TPalette>(std::move(entries));
  }
  FPalette = std::move(palette);
  FPixelFormat = FormatOfDepth(image.BitsPerPixel());
  ReplaceImage(std::move(decoded.Image));
  if (mask != nullptr) {
    // The mask goes on after ReplaceImage, as it belongs to the new image and has that image's
    // size.
    SetMask(std::move(mask));
    SetTransparent(true);
  }
  Changed(this);
}

// Writes nothing for an empty bitmap, which LoadFromStream reads back as empty. The mask is not
// written.
void TBitmap::SaveToStream(TStream& stream) {
  if (FImage == nullptr) return;
  const TPixelMap& image = *FImage;
  int bpp = image.BitsPerPixel();
  // The palette's length when it tells the whole table; else every entry.
  std::uint32_t colorCount = 0;
  if (bpp <= 8) {
    colorCount = static_cast<std::uint32_t>(image.ColorTable.size());
    if (FPalette && FPalette->EntryCount() > 0 && FPalette->EntryCount() < static_cast<int>(colorCount)) {
      std::size_t used = static_cast<std::size_t>(FPalette->EntryCount());
      bool restIsBlack = std::all_of(image.ColorTable.begin() + static_cast<std::ptrdiff_t>(used), image.ColorTable.end(),
                                     [](const TRGBQuad& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; });
      // With 16 palette entries and a 256-entry table whose other 240 are black, 16 colors are
      // written and the pixels start at 14 + 40 + 64 = 118. One non-black entry beyond the palette
      // keeps the whole table, so no color is lost.
      if (restIsBlack) colorCount = static_cast<std::uint32_t>(used);
    }
  }
  std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * colorCount;
  std::uint64_t pixelBytes = static_cast<std::uint64_t>(image.Stride()) * static_cast<std::uint64_t>(image.Height());
  std::uint64_t fileSize = pixelOffset + pixelBytes;
  // The sum is made in 64 bits so that a size beyond the header's 32-bit field is noticed here and
  // not silently cut off.
  if (fileSize > 0xFFFFFFFFu) throw EInvalidGraphicOperation("Bitmap too large to save");

  std::vector<std::uint8_t> header(pixelOffset);
  PutWord(header.data(), kBitmapMagic);
  // The four bytes between this field and the pixel offset are reserved and stay 0 from the
  // vector's initialization.
  PutDWord(header.data() + 2, static_cast<std::uint32_t>(fileSize));
  PutDWord(header.data() + 10, pixelOffset);
  TInfoHeader info;
  info.Width = image.Width();
  info.Height = image.Height();
  info.BitCount = static_cast<std::uint16_t>(bpp);
  info.SizeImage = static_cast<std::uint32_t>(pixelBytes);
  info.ClrUsed = colorCount;
  WriteInfoHeader(info, header.data() + kFileHeaderSize);
  for (std::uint32_t i = 0; i < colorCount; ++i) {
    std::uint8_t* q = header.data() + kFileHeaderSize + kInfoHeaderSize + 4 * i;
    // Table entries are stored blue first, with a zero fourth byte.
    q[0] = image.ColorTable[i].rgbBlue, q[1] = image.ColorTable[i].rgbGreen, q[2] = image.ColorTable[i].rgbRed, q[3] = 0;
  }
  stream.WriteBuffer(header.data(), header.size());
  // The positive Height written above declares bottom-up order, so the last row goes first. Each
  // row is written at its full stride, padding included, which is what pixelBytes counted.
  for (int y = image.Height() - 1; y >= 0; --y) stream.WriteBuffer(image.Row(y), static_cast<std::size_t>(image.Stride()));
}

}  // namespace animgraph
