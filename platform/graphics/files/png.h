#pragma once

#include <string>

namespace animgraph {

class TBitmap;
class TStream;

// PNG through libpng. Writing gives an 8-bit RGB PNG of the bitmap's pixels
// (any format). Reading gives an 8-bit bitmap with the picture's palette for
// a palette PNG, else a 24-bit bitmap; pixels of alpha below half become the
// bitmap's mask (Transparent set) and take the color of a visible pixel
// before them. The others are opaque: as they are, or drawn over matte (a
// color, red in the low byte) when matte is not -1.
// Failures raise EInvalidGraphic with libpng's message; a file that cannot be
// opened raises EFOpenError / EFCreateError naming it.
void SaveBitmapToPNG(TBitmap& bitmap, TStream& stream);
void SaveBitmapToPNGFile(TBitmap& bitmap, const std::string& fileName);
void LoadBitmapFromPNG(TBitmap& bitmap, TStream& stream, long matte = -1);
void LoadBitmapFromPNGFile(TBitmap& bitmap, const std::string& fileName);

}  // namespace animgraph
