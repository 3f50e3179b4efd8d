/*
 * Turns a device-independent bitmap held in memory into a pixel map, in two steps. ParseDibHeader
 * checks the header, the masks and the color table against the bytes at hand and returns them as a
 * TDibHeader. DecodeDibPixels takes that header and a pointer to the rows, checks data size and
 * load budget before it allocates, then sends the rows to the run-length decoder, the bit-field
 * decoder, the 2-bit widening or a plain copy. It relies on the ranges the first step has checked,
 * so a header must come from there.
 */
#include "platform/graphics/files/dib_decode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/exception.h"
#include "platform/graphics/load_budget.h"

namespace animgraph {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sides, 3-byte table entries
// 16 bytes reach just past the bit count at offset 14, the last field that has no usable default.
constexpr std::uint32_t kMinInfoHeaderSize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxInfoHeaderSize = 1024;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;  // OS/2 2.x headers: Huffman 1D
constexpr std::uint32_t kBiJpeg = 4;       // OS/2 2.x headers: RLE24
constexpr std::uint32_t kBiPng = 5;
constexpr std::uint32_t kBiAlphaBitfields = 6;
constexpr std::int64_t kMaxSide = 32767;

// RLE escapes: a count byte of 0, then one of these (others: a literal run).
constexpr std::uint8_t kRleEndOfLine = 0;
constexpr std::uint8_t kRleEndOfBitmap = 1;
constexpr std::uint8_t kRleDelta = 2;

// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters.
std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t DWord(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// The Windows header sizes; the others from 16 to 64 are OS/2 2.x, whose
// compression numbers 3 and 4 mean other codes than bit fields and JPEG.
bool IsWindowsHeader(std::uint32_t size) { return size == 40 || size == 52 || size == 56 || size >= 108; }

bool IsBitfields(std::uint32_t compression) {
  return compression == kBiBitfields || compression == kBiAlphaBitfields;
}

// The depth of the picture built, which both the budget check and the allocation use, so the two
// agree. Bit-field pixels of 32 bits give 24, since their alpha is kept apart.
int OutputDepth(const TDibHeader& h) {
  switch (h.BitsPerPixel) {
    case 2:
      return 4;
    case 16:
      return 24;
    case 32:
      return IsBitfields(h.Compression) ? 24 : 32;
    default:
      return h.BitsPerPixel;
  }
}

bool HasAlpha(const TDibHeader& h) { return IsBitfields(h.Compression) && h.Masks[3] != 0; }

// One color channel of a bit-field pixel, widened to 8 bits by repeating
// its bits, so that a full channel gives 255 (as ImageMagick reads them).
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0, Bits = 0;

  // Shift is the place of the lowest set bit and Bits the width from there up: green 0x03E0 gives
  // 5 and 5. A mask of 0 has to leave first, because the search for a set bit would find none.
  explicit TChannel(std::uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    while (!((mask >> Shift) & 1)) ++Shift;
    for (std::uint32_t rest = mask >> Shift; rest != 0; rest >>= 1) ++Bits;
  }
  std::uint8_t Of(std::uint32_t pixel) const {
    if (Bits == 0) return 0;
    const std::uint32_t v = (pixel & Mask) >> Shift;
    // Wide channels keep their top 8 bits: 1023 of 10 bits becomes 255.
    if (Bits >= 8) return static_cast<std::uint8_t>(v >> (Bits - 8));
    std::uint32_t out = 0;
    // Lays copies of v from the top bit down, the last one cut by the right shift. For 5 bits and
    // v = 22, s = 3 gives 176 and s = -2 gives 5, together 181.
    for (int s = 8 - Bits; s > -Bits; s -= Bits) out |= s >= 0 ? v << s : v >> -s;
    return static_cast<std::uint8_t>(out);
  }
};

// x and row count from the bottom left, as the file does, and put turns row into a picture row.
// Drawing ends at the end-of-bitmap code, at the end of the data or once row passes the top.
// Pixels that no run reaches keep what the new picture held.
void DecodeRle(const TDibHeader& h, const std::uint8_t* bits, std::size_t size, TPixelMap& image) {
  const bool four = h.Compression == kBiRle4;
  const std::int64_t width = image.Width(), rows = image.Height();
  // Runs and deltas may reach past the picture; what falls outside is dropped.
  auto put = [&](std::int64_t x, std::int64_t row, unsigned index) {
    // Both start at 0 and only grow, so the upper bounds are the only ones to test.
    if (x >= width || row >= rows) return;
    std::uint8_t* line = image.Row(static_cast<int>(rows - 1 - row));
    if (!four) {
      line[x] = static_cast<std::uint8_t>(index);
      return;
    }
    std::uint8_t& b = line[x >> 1];
    // Even pixels sit in the high half of the byte. Only that half is replaced, so the neighbor
    // drawn before stays.
    b = static_cast<std::uint8_t>((x & 1) ? (b & 0xF0) | index : (b & 0x0F) | index << 4);
  };
  auto nibble = [](std::uint8_t b, int i) { return static_cast<unsigned>(i & 1 ? b & 0x0F : b >> 4); };
  std::size_t p = 0;
  std::int64_t x = 0, row = 0;
  // Data that ends without its end-of-bitmap code keeps what it drew.
  while (p + 2 <= size && row < rows) {
    const std::uint8_t count = bits[p], value = bits[p + 1];
    p += 2;
    if (count > 0) {
      // In RLE4 the value byte holds two colors that take turns: count 5 with value 0x12 draws 1,
      // 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(x + i, row, four ? nibble(value, i) : value);
      x += count;
    } else if (value == kRleEndOfLine) {
      x = 0;
      ++row;
    } else if (value == kRleEndOfBitmap) {
      break;
    } else if (value == kRleDelta) {
      if (p + 2 > size) break;
      // A delta moves the position without drawing. A row of a bottom-up picture is skipped
      // upward.
      x += bits[p];
      row += bits[p + 1];
      p += 2;
    } else {
      // A literal run of value pixels, padded to a whole 16-bit word.
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      for (int i = 0; i < value; ++i) {
        const std::size_t at = p + static_cast<std::size_t>(four ? i / 2 : i);
        // A literal run cut short by the end of the data draws the pixels it has; p then lies past
        // size and the outer loop stops.
        if (at >= size) break;
        put(x + i, row, four ? nibble(bits[at], i) : bits[at]);
      }
      x += value;
      // Five RLE4 pixels take 3 bytes and one of padding, so p moves by 4. Without the padding the
      // next code would be read one byte early.
      p += bytes + (bytes & 1);
    }
  }
}

// Decodes one row into 3 bytes a pixel; alpha points to the same row of the alpha plane, or is
// null when there is none. Plain 16-bit rows come here too, with the masks the parser fills in.
void DecodeBitfields(const TDibHeader& h, const std::uint8_t* from, std::uint8_t* to, std::uint8_t* alpha, int width) {
  const TChannel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]), clear(h.Masks[3]);
  const int bytes = h.BitsPerPixel / 8;
  for (int x = 0; x < width; ++x, from += bytes, to += 3) {
    const std::uint32_t pixel = bytes == 2 ? Word(from) : DWord(from);
    to[0] = blue.Of(pixel), to[1] = green.Of(pixel), to[2] = red.Of(pixel);
    if (alpha != nullptr) alpha[x] = clear.Of(pixel);
  }
}

}  // namespace

void RaiseInvalidDib(const char* what) {
  throw EInvalidGraphic(std::string("Bitmap image is not valid: ") + what);
}

// size is all that may be read from data, and each block is measured against it before it is read:
// the size field, the header, the masks, then the table.
TDibHeader ParseDibHeader(const std::uint8_t* data, std::size_t size, std::size_t tableLimit) {
  TDibHeader h;
  if (size < 4) RaiseInvalidDib("the header is cut short");
  h.HeaderSize = DWord(data);
  if (h.HeaderSize != kCoreHeaderSize && (h.HeaderSize < kMinInfoHeaderSize || h.HeaderSize > kMaxInfoHeaderSize))
    RaiseInvalidDib("unknown header size");
  if (h.HeaderSize > size) RaiseInvalidDib("the header is cut short");
  // Fields past the end of a short OS/2 2.x header are 0.
  std::uint8_t fields[kInfoHeaderSize] = {};
  // Copying into 40 zeroed bytes lets the fields be read at fixed offsets whatever the header
  // size. A 16-byte header thus gets compression 0 and a color count of 0.
  std::memcpy(fields, data, std::min<std::size_t>(h.HeaderSize, sizeof fields));
  std::uint16_t planes = 0;
  std::uint32_t colorsUsed = 0;
  const bool core = h.HeaderSize == kCoreHeaderSize;
  if (core) {
    h.Width = Word(fields + 4);
    h.Height = Word(fields + 6);
    planes = Word(fields + 8);
    h.BitsPerPixel = Word(fields + 10);
  } else {
    // The sides are signed in these headers: 0xFFFFFFF0 as a height is -16, sixteen rows stored
    // top first. The 64-bit fields let it be negated without overflow.
    h.Width = static_cast<std::int32_t>(DWord(fields + 4));
    h.Height = static_cast<std::int32_t>(DWord(fields + 8));
    planes = Word(fields + 12);
    h.BitsPerPixel = Word(fields + 14);
    h.Compression = DWord(fields + 16);
    colorsUsed = DWord(fields + 32);
  }
  if (planes != 1) RaiseInvalidDib("the plane count is not 1");
  // These limits keep the later casts to int exact and the products of width, height and depth
  // well inside 64 bits.
  if (h.Width <= 0 || h.Width > kMaxSide) RaiseInvalidDib("width out of range");
  if (h.Height == 0 || h.Height > kMaxSide || h.Height < -kMaxSide) RaiseInvalidDib("height out of range");
  const int bpp = h.BitsPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    RaiseInvalidDib("unsupported bit count");

  const std::uint32_t c = h.Compression;
  // Codes 3 and 4 can only be told apart by the header size, so this comes before the masks are
  // read: an OS/2 header with code 3 has none.
  if (!core && !IsWindowsHeader(h.HeaderSize) && (c == kBiBitfields || c == kBiJpeg))
    RaiseInvalidDib("OS/2 Huffman and RLE24 compression are not supported");
  if (c == kBiJpeg || c == kBiPng) RaiseInvalidDib("JPEG and PNG compression are not supported");
  // A core header has no compression field and passes here with the default 0.
  const bool fits = c == kBiRgb || (c == kBiRle8 && bpp == 8) || (c == kBiRle4 && bpp == 4) ||
                    (IsBitfields(c) && (bpp == 16 || bpp == 32));
  if (!fits) RaiseInvalidDib("compression does not fit the bit count");
  if ((c == kBiRle8 || c == kBiRle4) && h.Height < 0) RaiseInvalidDib("a compressed bitmap cannot be top-down");

  std::size_t tableStart = h.HeaderSize;
  if (IsBitfields(c)) {
    // In the header from 52 bytes on (alpha from 56); after a shorter one.
    const bool inHeader = h.HeaderSize >= 52;
    const std::size_t count = inHeader ? (h.HeaderSize >= 56 ? 4 : 3) : (c == kBiAlphaBitfields ? 4 : 3);
    const std::size_t at = inHeader ? kInfoHeaderSize : h.HeaderSize;
    if (at + 4 * count > size) RaiseInvalidDib("the color masks are cut short");
    for (std::size_t i = 0; i < count; ++i) h.Masks[i] = DWord(data + at + 4 * i);
    // Masks behind the header push the table back: a 40-byte header with three masks has them at
    // 40 to 51 and its table at 52. A 56-byte header holds four at 40 to 55 and its table still
    // starts at 56.
    if (!inHeader) tableStart += 4 * count;
  } else if (bpp == 16) {
    // Plain 16-bit rows use the bit-field decoder, which needs masks. The top bit belongs to none
    // of them.
    h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F;  // 5-5-5
  }

  h.TableEnd = tableStart;
  if (bpp <= 8) {
    const std::uint32_t most = 1u << bpp;
    if (colorsUsed > most) RaiseInvalidDib("more colors than the bit count allows");
    // A count of 0 stands for the full table: 16 entries at 4 bits, 256 at 8.
    std::size_t count = colorsUsed == 0 ? most : colorsUsed;
    const std::size_t entrySize = core ? 3 : 4;
    if (tableLimit != 0) {
      if (tableLimit < tableStart) RaiseInvalidDib("the pixel data starts inside the header");
      // With a 40-byte header and rows at 1040, 1000 bytes are left, so 256 entries of 4 bytes are
      // cut to 250.
      count = std::min(count, (tableLimit - tableStart) / entrySize);
    }
    if (tableStart + count * entrySize > size) RaiseInvalidDib("the color table is cut short");
    h.Colors.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* q = data + tableStart + i * entrySize;
      // The entries are stored blue, green, red. The fourth byte of the longer form is dropped and
      // set to 0.
      h.Colors[i] = TRGBQuad{q[0], q[1], q[2], 0};
    }
    h.TableEnd = tableStart + count * entrySize;
  }
  return h;
}

// rows is passed apart from the header, whose height may be negative or, in an icon, count the AND
// rows too. The result holds for uncompressed rows only.
std::uint64_t DibStoredRowBytes(const TDibHeader& h, int rows) {
  return PixelRowBytes(static_cast<std::uint64_t>(h.Width), static_cast<std::uint64_t>(rows), h.BitsPerPixel);
}

// Alpha costs one more byte a pixel: 100 by 100 pixels add 10000 bytes to the 24-bit rows.
std::uint64_t DibDecodedBytes(const TDibHeader& h, int rows) {
  const auto width = static_cast<std::uint64_t>(h.Width), height = static_cast<std::uint64_t>(rows);
  return PixelRowBytes(width, height, OutputDepth(h)) + (HasAlpha(h) ? width * height : 0);
}

bool IsRleDib(const TDibHeader& h) { return h.Compression == kBiRle8 || h.Compression == kBiRle4; }

// bits points to the first stored row and size counts from there, not from the header.
TDibPixels DecodeDibPixels(const TDibHeader& h, const std::uint8_t* bits, std::size_t size, int rows,
                           std::uint64_t maxBytes) {
  if (rows <= 0) RaiseInvalidDib("height out of range");
  const int width = static_cast<int>(h.Width);
  const bool rle = IsRleDib(h);
  const auto stride = static_cast<std::size_t>(PixelRowBytes(static_cast<std::uint64_t>(width), 1, h.BitsPerPixel));
  // Run-length data is left out, since its length says nothing about the rows; its decoder tests
  // the bounds as it goes.
  if (!rle && DibStoredRowBytes(h, rows) > size) RaiseInvalidDib("the pixel data ends before the last row");
  // Has to come before the pixel map and the alpha plane are allocated, or a small file could
  // claim the memory first.
  CheckLoadBytes(DibDecodedBytes(h, rows), maxBytes);

  TDibPixels out;
  out.Image = std::make_unique<TPixelMap>(width, rows, OutputDepth(h));
  TPixelMap& image = *out.Image;
  // Either table may be the shorter one. The colors of a 2-bit file go to the first entries of the
  // 4-bit table, which fits because widening leaves the indices unchanged.
  std::copy_n(h.Colors.begin(), std::min(h.Colors.size(), image.ColorTable.size()), image.ColorTable.begin());
  if (rle) {
    DecodeRle(h, bits, size, image);
    return out;
  }
  if (HasAlpha(h)) out.Alpha.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  const bool topDown = h.Height < 0;
  for (int stored = 0; stored < rows; ++stored) {
    // stored is the row's place in the data and y its place in the picture: of 10 bottom-up rows,
    // the first stored is row 9.
    const int y = topDown ? stored : rows - 1 - stored;
    const std::uint8_t* from = bits + static_cast<std::size_t>(stored) * stride;
    std::uint8_t* to = image.Row(y);
    if (h.BitsPerPixel == 2) {
      for (int x = 0; x < width; ++x) {
        // Four pixels share a byte, the leftmost in the top bits. Pixel 5 is in byte 1 at shift 4
        // and goes to the low half of output byte 2.
        const unsigned index = (from[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        // The bits are added with OR, which needs the new row to start out as zeros.
        to[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? index : index << 4);
      }
    } else if (h.BitsPerPixel == 16 || IsBitfields(h.Compression)) {
      // Placed by y, so the alpha plane runs top row first whatever the order in the file.
      std::uint8_t* alpha = out.Alpha.empty() ? nullptr : out.Alpha.data() + static_cast<std::size_t>(y) * width;
      DecodeBitfields(h, from, to, alpha, width);
    } else {
      // File and picture have the same depth here, and the smaller stride keeps the copy inside
      // both rows. Plain 32-bit rows bring their fourth byte along, which the icon reader takes as
      // alpha.
      std::memcpy(to, from, std::min<std::size_t>(stride, static_cast<std::size_t>(image.Stride())));
    }
  }
  return out;
}

}  // namespace animgraph
