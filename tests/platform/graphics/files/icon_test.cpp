// TIcon read from .ico bytes built field by field, and TMetafile's replay.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/icon.h"
#include "platform/graphics/files/metafile.h"
#include "platform/base/stream.h"
#include "tests/support/ico_bytes.h"

namespace animgraph {
namespace {

using test::IcoImage;
using test::MakeIco;

// Loads icons from .ico bytes made by MakeIco and judges them by what they paint: Load feeds the
// bytes to a TIcon, and Drawn paints it over a backdrop so that clear pixels show up as kBackdrop.
// Damage is made by overwriting single fields of a good file. The last case records drawing calls
// in a TMetafile and replays them at twice the size. The backdrop color must not occur in a
// picture, or a clear pixel could not be told from a painted one.
constexpr TColor kBackdrop = RGB(1, 2, 3);

// The icon drawn at its own size over kBackdrop, pixel by pixel.
std::vector<TColor> Drawn(TIcon& icon) {
  TBitmap target;
  // With 24 bits the target stores each color exactly, so the results can be compared without
  // rounding.
  target.SetPixelFormat(pf24bit);
  target.SetSize(icon.Width(), icon.Height());
  target.Canvas().Brush.Color = kBackdrop;
  target.Canvas().FillRect(target.Canvas().ClipRect());
  target.Canvas().Draw(0, 0, icon);
  std::vector<TColor> pixels;
  for (int y = 0; y < target.Height(); ++y)
    for (int x = 0; x < target.Width(); ++x) pixels.push_back(target.Canvas().Pixel(x, y));
  return pixels;
}

// Exceptions pass through to the caller, which the case on damaged files relies on.
void Load(TIcon& icon, const std::vector<std::uint8_t>& bytes) {
  TBytesViewStream stream(bytes.data(), bytes.size());
  icon.LoadFromStream(stream);
}

TEST(Icon, ReadsEveryDepthWithItsAndMask) {
  // 3 x 2, top row: red, green, blue; bottom row: white, black, gray. The AND
  // mask clears the top-left and bottom-right corners.
  const TColor red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255),
               black = RGB(0, 0, 0), gray = RGB(128, 128, 128);
  const std::vector<TColor> colors{red, green, blue, white, black, gray};
  // Same order as the colors, top row first: index 0 is the top-left corner and 5 the
  // bottom-right.
  const std::vector<bool> clear{true, false, false, false, false, true};
  struct TCase {
    int Bits;
    std::vector<TColor> Expected;  // visible pixels; 1-bit icons have two colors only
  };
  // At 1 bit the indices 0, 0, 1, 1, 0, 1 give black, black, white, white, black, white, of which
  // the first and last are masked. The deeper forms share one expected picture.
  const std::vector<TCase> cases{
      {1, {kBackdrop, black, white, white, black, kBackdrop}},
      {4, {kBackdrop, green, blue, white, black, kBackdrop}},
      {8, {kBackdrop, green, blue, white, black, kBackdrop}},
      {24, {kBackdrop, green, blue, white, black, kBackdrop}},
      {32, {kBackdrop, green, blue, white, black, kBackdrop}},
  };
  for (const TCase& c : cases) {
    IcoImage image;
    image.Width = 3, image.Height = 2, image.Bits = c.Bits;
    if (c.Bits == 1) {
      image.Table = {black, white};
      image.Indices = {0, 0, 1, 1, 0, 1};
    } else if (c.Bits <= 8) {
      image.Table = colors;
      image.Indices = {0, 1, 2, 3, 4, 5};
    } else {
      image.Colors = colors;
    }
    image.Clear = clear;
    TIcon icon;
    Load(icon, MakeIco({image}));
    EXPECT_EQ(icon.Width(), 3) << c.Bits;
    EXPECT_EQ(icon.Height(), 2) << c.Bits;
    EXPECT_EQ(Drawn(icon), c.Expected) << c.Bits << " bits";
    TIconInfo info;
    ASSERT_TRUE(GetIconInfo(icon, info));
    EXPECT_EQ(info.hbmMask->PixelColor(0, 0), clWhite) << "1 where transparent";
    EXPECT_EQ(info.hbmMask->PixelColor(1, 0), clBlack);
  }
}

TEST(Icon, ThirtyTwoBitsClearAlphaIsTransparentAndTheLargestImageWins) {
  IcoImage small;
  small.Width = 1, small.Height = 1, small.Bits = 24, small.Colors = {RGB(9, 9, 9)};
  IcoImage large;
  large.Width = 2, large.Height = 1, large.Bits = 32, large.Colors = {RGB(10, 20, 30), RGB(40, 50, 60)};
  // No AND mask is given for this image, so the first pixel can be clear only by its alpha.
  large.Alpha = {0, 255};
  TIcon icon;
  // The larger image comes second, so a reader that simply took the first entry would report a
  // width of 1.
  Load(icon, MakeIco({small, large}));
  ASSERT_EQ(icon.Width(), 2);
  EXPECT_EQ(Drawn(icon), (std::vector<TColor>{kBackdrop, RGB(40, 50, 60)}));
  // Saving gives back the file.
  TMemoryStream saved;
  icon.SaveToStream(saved);
  // Both images must be in the saved bytes, including the small one that is never drawn.
  EXPECT_EQ(saved.Bytes(), MakeIco({small, large}));
}

// A negative height stores the rows top first, the AND rows too.
TEST(Icon, TopDownImagesAreRead) {
  const TColor c0 = RGB(10, 0, 0), c1 = RGB(0, 20, 0), c2 = RGB(0, 0, 30), c3 = RGB(40, 40, 40);
  IcoImage image;
  image.Width = 2, image.Height = 2, image.Bits = 8, image.Table = {c0, c1, c2, c3}, image.Indices = {0, 1, 2, 3};
  image.Clear = {true, false, false, false};
  std::vector<std::uint8_t> bytes = MakeIco({image});
  TIcon icon;
  Load(icon, bytes);
  EXPECT_EQ(Drawn(icon), (std::vector<TColor>{kBackdrop, c1, c2, c3}));
  // The doubled height at 30, made negative: what was stored as the bottom
  // row is now the top one.
  bytes[30] = 0xFC, bytes[31] = bytes[32] = bytes[33] = 0xFF;  // -4
  // The height field counts color and AND rows together, so a picture of 2 rows holds 4, here -4.
  // The same icon object is loaded again and must drop the first picture.
  Load(icon, bytes);
  // The clear pixel moves with its row from the top left to the bottom left, which shows that the
  // mask rows were turned around along with the color rows.
  EXPECT_EQ(Drawn(icon), (std::vector<TColor>{c2, c3, kBackdrop, c1}));
}

TEST(Icon, DamagedFilesAreRefusedAndLeaveTheIconAlone) {
  IcoImage image;
  image.Width = 2, image.Height = 2, image.Bits = 8, image.Table = {RGB(1, 1, 1)}, image.Indices = {0, 0, 0, 0};
  const std::vector<std::uint8_t> good = MakeIco({image});
  // Offsets: directory 0..5, entry 6..21 (size at 14, offset at 18), info
  // header from 22 (width 26, height 30, bit count 36, compression 38,
  // colors used 54).
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> out = good;
    for (std::size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  // Some values aim at the arithmetic: a size of 0xFFFFFFFF added to an offset of 22 wraps to 21
  // in 32 bits and would seem to fit, a height of 1 halves to 0 color rows, and 0x0101 is 257
  // colors at 8 bits. The last entry lacks 4 bytes, one padded AND row.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> bad{
      {"empty", {}},
      {"cursor type", patched(2, {2, 0})},
      {"no images", patched(4, {0, 0})},
      {"more entries than bytes", patched(4, {0xFF, 0xFF})},
      {"image past the end", patched(18, {0xF0, 0xFF, 0xFF, 0x0F})},
      {"size past the end", patched(14, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge width", patched(26, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"no color rows", patched(30, {1, 0, 0, 0})},
      {"3 bits", patched(36, {3, 0})},
      {"compressed", patched(38, {1, 0, 0, 0})},
      {"more colors than the depth", patched(54, {0x01, 0x01, 0, 0})},
      {"cut in the AND rows", std::vector<std::uint8_t>(good.begin(), good.end() - 4)},
  };
  for (const auto& [name, bytes] : bad) {
    TIcon icon;
    // A good icon is loaded first, so the width check afterwards shows that the failed load left
    // it in place.
    Load(icon, good);
    EXPECT_THROW(Load(icon, bytes), EInvalidGraphic) << name;
    EXPECT_EQ(icon.Width(), 2) << name;
  }
}

TEST(Metafile, ReplaysScaledAndLeavesUncoveredPixels) {
  TMetafile picture;
  picture.SetWidth(4);
  picture.SetHeight(2);
  {
    // The inner block ends the canvas before the picture is counted or replayed.
    TMetafileCanvas canvas(picture);
    canvas.Brush.Color = RGB(200, 0, 0);
    canvas.FillRect({0, 0, 2, 1});
    canvas.SetPixel(3, 1, RGB(0, 0, 200));
  }
  // Only the two drawing calls count; setting the brush color makes no record of its own.
  EXPECT_EQ(picture.RecordCount(), 2);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(8, 4);
  target.Canvas().Brush.Color = kBackdrop;
  target.Canvas().FillRect(target.Canvas().ClipRect());
  target.Canvas().StretchDraw({0, 0, 8, 4}, picture);
  // Everything doubles: the fill covers x 0 to 3 and y 0 to 1, so (3, 1) is its last pixel and (4,
  // 1) the first outside. The single pixel (3, 1) becomes the block from (6, 2) to (7, 3), which
  // leaves (5, 3) untouched.
  EXPECT_EQ(target.Canvas().Pixel(3, 1), RGB(200, 0, 0));
  EXPECT_EQ(target.Canvas().Pixel(4, 1), kBackdrop);
  EXPECT_EQ(target.Canvas().Pixel(7, 3), RGB(0, 0, 200));
  EXPECT_EQ(target.Canvas().Pixel(5, 3), kBackdrop);
  EXPECT_EQ(target.Canvas().Brush.Color, kBackdrop) << "the canvas keeps its brush";
}

}  // namespace
}  // namespace animgraph
