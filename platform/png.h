#pragma once

#include <string>

namespace animgraph {

class TBitmap;
class TStream;

// PNG through libpng. Writing gives an 8-bit RGB PNG of the bitmap's pixels
// (any format); reading gives a 24-bit bitmap (32-bit when the PNG has alpha).
// Failures raise EInvalidGraphic with libpng's message; a file that cannot be
// opened raises EFOpenError / EFCreateError naming it.
void SaveBitmapToPNG(TBitmap& bitmap, TStream& stream);
void SaveBitmapToPNGFile(TBitmap& bitmap, const std::string& fileName);
void LoadBitmapFromPNG(TBitmap& bitmap, TStream& stream);
void LoadBitmapFromPNGFile(TBitmap& bitmap, const std::string& fileName);

}  // namespace animgraph
