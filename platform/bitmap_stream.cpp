// TBitmap's BMP form: a 14-byte file header, a 40-byte (or larger) info
// header, a color table for indexed depths, then the rows, 32-bit aligned.

#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/exception.h"
#include "platform/stream.h"

namespace animgraph {
namespace {

constexpr std::uint16_t kBitmapMagic = 0x4D42;  // "BM"
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxInfoHeaderSize = 1024;
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
constexpr std::int32_t kMaxSide = 32767;

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 0x42, 0x4D
// gives 0x4D42.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t DWord(const std::uint8_t* p) {
  // The casts keep a high byte of 0x80 or more from being shifted into the sign bit of an int.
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

void ReadExactly(TStream& stream, void* buffer, std::size_t count) {
  // Checking the bytes left first makes a truncated stream fail before this piece is read, and
  // with EInvalidGraphic rather than a stream error.
  if (static_cast<std::uint64_t>(stream.BytesLeft()) < count || stream.Read(buffer, count) != count) Invalid();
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
    // The loader has already refused other depths, so only 24 arrives here.
    default:
      return pf24bit;
  }
}

// Fields in file order, but never copied as raw memory: the two functions below place each one at
// its own offset, so padding is no concern. The defaults suit a header about to be saved.
struct TInfoHeader {
  std::uint32_t Size = kInfoHeaderSize;
  std::int32_t Width = 0, Height = 0;
  std::uint16_t Planes = 1, BitCount = 0;
  std::uint32_t Compression = kUncompressed, SizeImage = 0;
  std::int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0, ClrImportant = 0;
};

// Needs 40 readable bytes at p and checks no values; LoadFromStream does that.
TInfoHeader ParseInfoHeader(const std::uint8_t* p) {
  TInfoHeader h;
  h.Size = DWord(p);
  h.Width = static_cast<std::int32_t>(DWord(p + 4));
  h.Height = static_cast<std::int32_t>(DWord(p + 8));
  h.Planes = Word(p + 12);
  h.BitCount = Word(p + 14);
  h.Compression = DWord(p + 16);
  h.SizeImage = DWord(p + 20);
  h.XPelsPerMeter = static_cast<std::int32_t>(DWord(p + 24));
  h.YPelsPerMeter = static_cast<std::int32_t>(DWord(p + 28));
  h.ClrUsed = DWord(p + 32);
  h.ClrImportant = DWord(p + 36);
  return h;
}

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

void TBitmap::LoadFromStream(TStream& stream) {
  // An empty stream is an empty bitmap, the form SaveToStream gives one.
  if (stream.BytesLeft() == 0) {
    ReplaceImage(nullptr);
    FPalette.reset();
    Changed(this);
    return;
  }
  // The pixel offset in the header counts from here, as the bitmap may sit in the middle of a
  // larger stream.
  std::int64_t start = stream.Position();
  std::uint8_t fileHeader[kFileHeaderSize];
  ReadExactly(stream, fileHeader, sizeof fileHeader);
  if (Word(fileHeader) != kBitmapMagic) Invalid();
  std::uint32_t pixelOffset = DWord(fileHeader + 10);

  std::uint8_t infoBytes[kInfoHeaderSize];
  ReadExactly(stream, infoBytes, sizeof infoBytes);
  TInfoHeader info = ParseInfoHeader(infoBytes);
  // The lower bound also keeps the unsigned Size - 40 of the later skip from wrapping.
  if (info.Size < kInfoHeaderSize || info.Size > kMaxInfoHeaderSize) Invalid();
  int bpp = info.BitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) Invalid();
  if (info.Planes != 1 || info.Compression != kUncompressed) Invalid();
  // Widened before the sign changes, because the negative of -2147483648 does not fit in 32 bits.
  // A negative height means the top row comes first: -10 is ten rows, top down.
  std::int64_t height = info.Height;
  bool topDown = height < 0;
  if (topDown) height = -height;
  // These limits also bound the size computed below: 32767 x 32767 at 32 bits stays just under 4
  // GiB.
  if (info.Width <= 0 || info.Width > kMaxSide || height == 0 || height > kMaxSide) Invalid();
  // The rest of a larger (version 4 or 5) header holds nothing we use.
  stream.Seek(info.Size - kInfoHeaderSize, soCurrent);

  std::vector<TRGBQuad> colors;
  if (bpp <= 8) {
    // 0 stands for a full table, 16 colors at 4 bits. A count beyond what the depth can index is
    // refused, such as 300 at 8 bits.
    std::uint32_t count = info.ClrUsed == 0 ? 1u << bpp : info.ClrUsed;
    if (count > (1u << bpp)) Invalid();
    std::vector<std::uint8_t> quads(4 * static_cast<std::size_t>(count));
    ReadExactly(stream, quads.data(), quads.size());
    colors.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      colors[i] = {quads[4 * i], quads[4 * i + 1], quads[4 * i + 2], 0};
  }

  // Rows start at the header's offset; writers that leave it 0 put them
  // right after the color table.
  if (pixelOffset != 0) {
    std::int64_t at = start + pixelOffset;
    // Rows may not start inside the headers, so a 40-byte info header needs an offset of at least
    // 54. The end is checked too, since seeking beyond it raises no error.
    if (at < start + kFileHeaderSize + info.Size || at > stream.Size()) Invalid();
    stream.SetPosition(at);
  }
  // The stream must hold every row before anything is allocated for them.
  std::size_t stride = (static_cast<std::size_t>(info.Width) * bpp + 31) / 32 * 4;
  // The stride rounds a row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, and (120 +
  // 31) / 32 * 4 gives 16 bytes.
  if (static_cast<std::uint64_t>(stream.BytesLeft()) < stride * static_cast<std::uint64_t>(height)) Invalid();
  auto image = std::make_unique<TPixelMap>(info.Width, static_cast<int>(height), bpp);
  for (int row = 0; row < height; ++row) {
    // Rows normally come bottom first: with height 3, the first row in the stream goes to y = 2.
    int y = topDown ? row : static_cast<int>(height) - 1 - row;
    ReadExactly(stream, image->Row(y), stride);
  }

  TPaletteHandle palette;
  if (bpp <= 8) {
    std::copy(colors.begin(), colors.end(), image->ColorTable.begin());
    std::vector<TPaletteEntry> entries;
    // The palette keeps just the colors the stream listed, even if the image's table is longer;
    // SaveToStream uses that length to write a short table again.
    for (const TRGBQuad& q : colors) entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
    palette = std::make_unique<TPalette>(std::move(entries));
  }
  // The bitmap's own members change only from here on, so a failed check or read above leaves the
  // old picture in place.
  FPalette = std::move(palette);
  FPixelFormat = FormatOfDepth(bpp);
  ReplaceImage(std::move(image));
  Changed(this);
}

void TBitmap::SaveToStream(TStream& stream) {
  if (FImage == nullptr) return;
  const TPixelMap& image = *FImage;
  int bpp = image.BitsPerPixel();
  // The palette's length when it tells the whole table; else every entry.
  std::uint32_t colorCount = 0;
  if (bpp <= 8) {
    colorCount = static_cast<std::uint32_t>(image.ColorTable.size());
    // A palette of 10 entries at 8 bits writes 10 colors if table entries 10 to 255 are all black,
    // else all 256, so no other color is lost.
    if (FPalette && FPalette->EntryCount() > 0 && FPalette->EntryCount() < static_cast<int>(colorCount)) {
      std::size_t used = static_cast<std::size_t>(FPalette->EntryCount());
      bool restIsBlack = std::all_of(image.ColorTable.begin() + static_cast<std::ptrdiff_t>(used), image.ColorTable.end(),
                                     [](const TRGBQuad& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; });
      if (restIsBlack) colorCount = static_cast<std::uint32_t>(used);
    }
  }
  // 54 without a color table, 14 + 40 + 1024 = 1078 with 256 colors.
  std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + 4 * colorCount;
  std::uint64_t pixelBytes = static_cast<std::uint64_t>(image.Stride()) * static_cast<std::uint64_t>(image.Height());
  std::uint64_t fileSize = pixelOffset + pixelBytes;
  // The header's size field has 32 bits. Checked before the sizes are narrowed and before the
  // first write, so a refused bitmap leaves the stream untouched.
  if (fileSize > 0xFFFFFFFFu) throw EInvalidGraphicOperation("Bitmap too large to save");

  // The vector starts zeroed, which takes care of the reserved bytes 6 to 9 that nothing below
  // sets.
  std::vector<std::uint8_t> header(pixelOffset);
  PutWord(header.data(), kBitmapMagic);
  PutDWord(header.data() + 2, static_cast<std::uint32_t>(fileSize));
  PutDWord(header.data() + 10, pixelOffset);
  TInfoHeader info;
  info.Width = image.Width();
  // A positive height promises rows from the bottom up, so the last loop must run from the highest
  // y down to 0.
  info.Height = image.Height();
  info.BitCount = static_cast<std::uint16_t>(bpp);
  info.SizeImage = static_cast<std::uint32_t>(pixelBytes);
  info.ClrUsed = colorCount;
  WriteInfoHeader(info, header.data() + kFileHeaderSize);
  for (std::uint32_t i = 0; i < colorCount; ++i) {
    std::uint8_t* q = header.data() + kFileHeaderSize + kInfoHeaderSize + 4 * i;
    // Color entries are stored blue, green, red and a zero byte, the order in which LoadFromStream
    // takes them apart.
    q[0] = image.ColorTable[i].rgbBlue, q[1] = image.ColorTable[i].rgbGreen, q[2] = image.ColorTable[i].rgbRed, q[3] = 0;
  }
  stream.WriteBuffer(header.data(), header.size());
  for (int y = image.Height() - 1; y >= 0; --y) stream.WriteBuffer(image.Row(y), static_cast<std::size_t>(image.Stride()));
}

}  // namespace animgraph
