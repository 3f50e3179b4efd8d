// The high-quality palette: exact where the picture has room in the table,
// nearer than the octree where it has not, and the bit counts it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "color/reduce.h"
#include "errors/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"

namespace animgraph {
namespace {

// Judges the rdHighQuality palette by how far pixels move from their colors, not by where its
// entries stand. Bitmap24 turns a pixel list into a source, ReduceBitmapColors maps it, and
// SquaredError looks up each resulting index and compares the color with the same list. Since the
// list is the reference, a change to the source bitmap cannot affect the measure.
struct RGB {
  std::uint8_t R, G, B;
};

std::unique_ptr<TBitmap> Bitmap24(int width, int height, const std::vector<RGB>& pixels) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // The list is indexed directly, so it must hold at least width * height colors.
      const RGB& p = pixels[static_cast<std::size_t>(y * width + x)];
      row[3 * x] = p.B;
      row[3 * x + 1] = p.G;
      row[3 * x + 2] = p.R;
    }
  }
  return bitmap;
}

// Sum of squared differences between the pixels and the colors they got.
double SquaredError(const std::vector<RGB>& pixels, TBitmap& result) {
  double sum = 0;
  const std::vector<TPaletteEntry>& entries = result.GetPalette()->Entries();
  for (int y = 0; y < result.GetHeight(); ++y) {
    for (int x = 0; x < result.GetWidth(); ++x) {
      const RGB& p = pixels[static_cast<std::size_t>(y * result.GetWidth() + x)];
      // One byte is read per pixel and used unchecked as an index, so the result must be pf8bit
      // with a palette that covers every index in it.
      const TPaletteEntry& e = entries[result.ScanLine(y)[x]];
      // The bytes are widened to int before subtracting, so differences may be negative. A pixel
      // off by 3 in red and 4 in green adds 25.
      const double dr = p.R - e.peRed, dg = p.G - e.peGreen, db = p.B - e.peBlue;
      sum += dr * dr + dg * dg + db * db;
    }
  }
  return sum;
}

TEST(HighQualityReduction, FewerColorsThanTheTableAreKeptExactly) {
  std::vector<RGB> pixels;  // the 216 colors of a 6-level cube, several times over
  for (int n = 0; n < 3; ++n)
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          pixels.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                            static_cast<std::uint8_t>(51 * b)});
  // 72 * 9 = 648 pixels, exactly three rounds of the 216 colors, which fit in the 256 entries of 8
  // bits.
  auto source = Bitmap24(72, 9, pixels);
  auto result = ReduceBitmapColors(*source, rdHighQuality, dtNearest, 8, nullptr);
  ASSERT_EQ(result->PixelFormat(), pf8bit);
  EXPECT_EQ(SquaredError(pixels, *result), 0);
}

TEST(HighQualityReduction, NearerThanTheOctreeOnAPhotographicGradient) {
  std::vector<RGB> pixels;
  // Red differs in each column and blue in each row, so all 8192 pixels have distinct colors, far
  // more than 16 or 256 entries. The peaks are 254, 154 and 200 and blue ends at 11, so no cast
  // wraps.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      pixels.push_back({static_cast<std::uint8_t>(2 * x), static_cast<std::uint8_t>(60 + y + x / 4),
                        static_cast<std::uint8_t>(200 - 3 * y)});
  for (int bits : {4, 8}) {
    auto octreeSource = Bitmap24(128, 64, pixels);
    auto qualitySource = Bitmap24(128, 64, pixels);
    auto octree = ReduceBitmapColors(*octreeSource, rdOctree, dtNearest, bits, nullptr);
    auto quality = ReduceBitmapColors(*qualitySource, rdHighQuality, dtNearest, bits, nullptr);
    const double octreeError = SquaredError(pixels, *octree), qualityError = SquaredError(pixels, *quality);
    // Being merely better is not enough: the error must be more than a tenth below the octree's.
    EXPECT_LT(qualityError, 0.9 * octreeError) << bits << " bits: " << qualityError << " against " << octreeError;
  }
}

TEST(HighQualityReduction, RefusesBitCountsOutsideTheTable) {
  for (int bits : {-1, 9}) {
    auto source = Bitmap24(1, 1, {{1, 2, 3}});
    EXPECT_THROW(ReduceBitmapColors(*source, rdHighQuality, dtNearest, bits, nullptr), GIFException) << bits;
  }
  auto source = Bitmap24(2, 1, {{0, 0, 0}, {255, 255, 255}});
  auto result = ReduceBitmapColors(*source, rdHighQuality, dtNearest, 0, nullptr);  // one color
  // Black and white must share an index, because 1 << 0 leaves one color; which color that is
  // stays open here.
  EXPECT_EQ(result->ScanLine(0)[0], result->ScanLine(0)[1]);
}

}  // namespace
}  // namespace animgraph
