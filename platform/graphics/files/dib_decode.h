#pragma once

// Device-independent bitmaps as BMP files and icons hold them: an info
// header (OS/2 core of 12 bytes, OS/2 2.x, Windows 40, 52, 56, 108 or 124
// bytes), color masks, a color table, then the rows. Shared by the BMP
// stream reader and the icon reader.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/gdi.h"

namespace animgraph {

struct TDibHeader {
  std::uint32_t HeaderSize = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // negative: rows stored top first
  int BitsPerPixel = 0;
  std::uint32_t Compression = 0;
  // 16 and 32 bits with BI_BITFIELDS: red, green, blue and alpha (0: none).
  std::uint32_t Masks[4] = {};
  std::vector<TRGBQuad> Colors;  // indexed depths only
  std::size_t TableEnd = 0;      // bytes from the info header to the end of the table
};

// Reads the header, its masks and its color table from data (the info
// header first). tableLimit, when not 0, is where the rows start: a table
// the header says is longer is cut there. Raises EInvalidGraphic "Bitmap
// image is not valid: ..." saying what is wrong.
TDibHeader ParseDibHeader(const std::uint8_t* data, std::size_t size, std::size_t tableLimit = 0);

// A decoded DIB: 1, 4 or 8 bits with the file's color table for indexed
// forms (2 bits are widened to 4, RLE4 gives 4 bits, RLE8 8 bits); 24 bits
// for 16-bit and bit-field forms; 32 bits for plain 32-bit rows. Alpha
// exists for bit-field forms with an alpha mask: 0 for a clear pixel.
struct TDibPixels {
  TBitmapHandle Image;
  std::vector<std::uint8_t> Alpha;  // Width * rows, top row first; empty without alpha
};

// The bytes uncompressed rows take in the file, and the bytes the decoded
// picture takes (its rows, and the alpha beside them).
std::uint64_t DibStoredRowBytes(const TDibHeader& header, int rows);
std::uint64_t DibDecodedBytes(const TDibHeader& header, int rows);
bool IsRleDib(const TDibHeader& header);

// Decodes rows pixel rows (the header's height, or half of it in an icon)
// from bits. maxBytes bounds the rows built ("Image too large"); the data
// must hold every uncompressed row, and RLE runs stay inside the picture.
TDibPixels DecodeDibPixels(const TDibHeader& header, const std::uint8_t* bits, std::size_t size, int rows,
                           std::uint64_t maxBytes);

// Raises EInvalidGraphic "Bitmap image is not valid: <what>".
[[noreturn]] void RaiseInvalidDib(const char* what);

}  // namespace animgraph
