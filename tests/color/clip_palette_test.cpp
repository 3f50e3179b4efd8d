// One palette for the frames of a clip: when it is taken, how far its sample
// grows, and the reduction that keeps still pixels on their index.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "color/clip_palette.h"
#include "color/dib.h"
#include "errors/error.h"
#include "platform/graphics/bitmap.h"

namespace animgraph {
namespace {

using TPixelColor = std::function<TColor(int frame, int x, int y)>;

// Paints one frame by asking color for each pixel, so a test describes a whole clip as a function
// of frame, x and y. The caller owns the bitmap.
std::unique_ptr<TBitmap> Picture(int width, int height, int frame, const TPixelColor& color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TColor c = color(frame, x, y);
      // A pf24bit row stores blue first, then green, then red, three bytes to a pixel.
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  return b;
}

// Frames go in by ascending number. Bitmap and reader die at the end of each turn, so the builder
// can rely on neither once AddFrame has returned.
void Feed(TClipPaletteBuilder& builder, int frames, int width, int height, const TPixelColor& color) {
  for (int f = 0; f < frames; ++f) {
    std::unique_ptr<TBitmap> b = Picture(width, height, f, color);
    TDIBReader reader(*b, pf24bit);
    builder.AddFrame(reader);
  }
}

// A smooth picture of many colors that pans one pixel a frame: every frame
// draws on the same colors.
TColor Pan(int frame, int x, int y) {
  // Pixel x of one frame is pixel x + 1 of the frame before. The casts wrap: at 64 pixels wide,
  // frame 3 reaches u = 66, and 66 * 4 = 264 becomes red 8.
  const int u = x + frame;
  return RGB(static_cast<std::uint8_t>(u * 4), static_cast<std::uint8_t>(y * 4), static_cast<std::uint8_t>((u + y) * 2));
}

// Each frame fills a plane of the color cube of its own: one palette for
// all must spread its entries over three planes.
TColor OwnPlane(int frame, int x, int y) {
  // Over 64 x 64 pixels u and v run from 0 to 252 in steps of 4, giving 4096 different colors in
  // each plane.
  const auto u = static_cast<std::uint8_t>(x * 4), v = static_cast<std::uint8_t>(y * 4);
  switch (frame % 3) {
    case 0: return RGB(u, v, 0);
    case 1: return RGB(0, u, v);
    default: return RGB(v, 0, u);
  }
}

// Auto is expected to weigh the clip's colors, while Global and Local settle the matter whatever
// the colors are. A single frame gets no shared palette even when Global is asked.
TEST(ClipPalette, AutoSharesOnlyWhereOnePaletteServesTheClip) {
  struct TCase {
    const char* Why;
    TReductionMethod Method;
    TPixelColor Color;
    int Frames;
    TClipTables Tables;
    bool Shared;
  };
  const std::vector<TCase> cases{
      {"a pan, quality", rdHighQuality, Pan, 3, TClipTables::Auto, true},
      {"a pan, octree", rdOctree, Pan, 4, TClipTables::Auto, true},
      {"a plane each, quality", rdHighQuality, OwnPlane, 3, TClipTables::Auto, false},
      {"a plane each, octree", rdOctree, OwnPlane, 3, TClipTables::Auto, false},
      {"a plane each, global asked", rdHighQuality, OwnPlane, 3, TClipTables::Global, true},
      {"a pan, local asked", rdHighQuality, Pan, 4, TClipTables::Local, false},
      {"one frame is no clip", rdHighQuality, Pan, 1, TClipTables::Global, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TClipPaletteBuilder builder(c.Method);
    Feed(builder, c.Frames, 64, 64, c.Color);
    const TClipChoice choice = builder.Finish(255, c.Tables);
    ASSERT_EQ(choice.Palette != nullptr, c.Shared);
    if (c.Shared) {
      EXPECT_LE(choice.Palette->EntryCount(), 255);
    }
    // This holds for the pans too, where the palette is shared all the same: sharing may cost some
    // accuracy and still be chosen.
    if (c.Tables == TClipTables::Auto) {
      EXPECT_LE(choice.OwnError, choice.SharedError);
    }
  }
}

TEST(ClipPalette, SampleStaysWithinItsBudgetAndReachesTheWholeClip) {
  // 60 frames of 64 x 64 (245760 pixels) through a budget of 4096 samples;
  // only the last frame shows pure blue.
  TClipPaletteBuilder builder(rdHighQuality, 4096);
  // The first 59 frames have no blue at all, so no mixture of their colors can pass for the last
  // frame's.
  Feed(builder, 60, 64, 64, [](int frame, int x, int y) {
    return frame == 59 ? RGB(0, 0, 255) : RGB(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 0);
  });
  EXPECT_EQ(builder.FrameCount(), 60);
  EXPECT_LE(builder.SampleCount(), 4096u);
  // The lower bound catches a sample thinned too far: under half the budget would be left.
  EXPECT_GE(builder.SampleCount(), 2048u);
  // Global makes sure there is a palette to look into, whatever the errors are.
  const TClipChoice choice = builder.Finish(16, TClipTables::Global);
  ASSERT_NE(choice.Palette, nullptr);
  bool blue = false;
  for (const TPaletteEntry& e : choice.Palette->Entries())
    blue = blue || (e.peRed < 8 && e.peGreen < 8 && e.peBlue > 247);
  EXPECT_TRUE(blue) << "the last frame's color is in the sample";
}

TEST(ClipPalette, RefusesOtherMethodsAndAMisplacedTransparentIndex) {
  EXPECT_THROW(TClipPaletteBuilder{rdWebCube}, GIFException);
  const TPalette palette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_THROW((TClipFrameReducer{palette, rdCustomPalette, dtNearest}), GIFException);
  EXPECT_THROW((TClipFrameReducer{palette, rdHighQuality, dtNearest, 1}), GIFException) << "inside the palette";
  EXPECT_THROW((TClipFrameReducer{palette, rdHighQuality, dtNearest, 256}), GIFException);
  // The palette fills indices 0 and 1, so 2 is free and accepted, while 1 is taken and 256 does
  // not fit in a byte.
  TClipFrameReducer reducer(palette, rdHighQuality, dtNearest, 2);
  std::unique_ptr<TBitmap> picture = Picture(4, 4, 0, Pan);
  const TPixelMap wrongSize(3, 4, 1);
  EXPECT_THROW(reducer.Reduce(*picture, &wrongSize), GIFException);
}

// Copies just the visible width of each row, top to bottom, so pixel (x, y) is at y * width + x
// and row padding stays out.
std::vector<std::uint8_t> IndicesOf(TBitmap& reduced) {
  TDIBReader reader(reduced, pf8bit);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < reduced.GetHeight(); ++y) {
    const std::uint8_t* row = reader.RowPointer(y);
    out.insert(out.end(), row, row + reduced.GetWidth());
  }
  return out;
}

// A smooth gradient (the dither's error runs through every pixel) whose
// second frame changes a block at the top left: without the rule, the
// changed block's error would reach the still pixels after it.
TColor Gradient(int frame, int x, int y) {
  // The block covers 6 * 3 = 18 pixels; the tests below count on that size and on this exact
  // color.
  if (frame == 1 && x < 6 && y < 3) return RGB(255, 0, 255);
  return RGB(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 9), static_cast<std::uint8_t>(x * 3 + y * 3));
}

TEST(ClipPalette, StillPixelsKeepTheirIndexUnderDithering) {
  constexpr int kWidth = 32, kHeight = 24;
  // Entry 3 is the block's color exactly, so changed pixels can be recognized by that index.
  const TPalette palette({{0, 0, 0, 0}, {255, 255, 255, 0}, {128, 128, 128, 0}, {255, 0, 255, 0}});
  for (TDitherKind dither : {dtFloydSteinberg, dtStucki, dtStevensonArce}) {
    SCOPED_TRACE(static_cast<int>(dither));
    TClipFrameReducer reducer(palette, rdHighQuality, dither);
    std::unique_ptr<TBitmap> first = Picture(kWidth, kHeight, 0, Gradient);
    std::unique_ptr<TBitmap> second = Picture(kWidth, kHeight, 1, Gradient);
    // The order matters: the second frame is compared with what the reducer remembers of the
    // first. The temporary bitmap lives until the statement ends, long enough for the indices to
    // be copied.
    const std::vector<std::uint8_t> a = IndicesOf(*reducer.Reduce(*first, nullptr));
    const std::vector<std::uint8_t> b = IndicesOf(*reducer.Reduce(*second, nullptr));
    // 32 * 24 = 768 pixels less the 18 of the block leaves 750 kept.
    EXPECT_EQ(reducer.KeptPixels(), static_cast<std::size_t>(kWidth * kHeight - 18));
    int moved = 0, changedAtBlock = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
        if (x < 6 && y < 3)
          changedAtBlock += b[i] == 3;
        else
          moved += a[i] != b[i];
      }
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(changedAtBlock, 18) << "the changed block is dithered anew";

    // A frame of another size starts afresh.
    std::unique_ptr<TBitmap> other = Picture(kWidth, kHeight - 1, 0, Gradient);
    // Outside the block, 32 * 23 - 18 = 718 pixels still have the color they had in the second
    // frame, so only the new size explains a count of 0. It also shows that the count belongs to
    // the latest Reduce and is not a running total.
    reducer.Reduce(*other, nullptr);
    EXPECT_EQ(reducer.KeptPixels(), 0u);
  }
}

TEST(ClipPalette, MaskedPixelsTakeTheTransparentIndexAndAreNeverKeptFrom) {
  const TPalette palette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  TClipFrameReducer reducer(palette, rdHighQuality, dtFloydSteinberg, 2);
  // Both frames are plain white, so only the mask can make a difference between them.
  auto white = [](int, int, int) { return RGB(255, 255, 255); };
  std::unique_ptr<TBitmap> first = Picture(8, 1, 0, white);
  std::unique_ptr<TBitmap> second = Picture(8, 1, 1, white);
  TPixelMap mask(8, 1, 1);
  mask.Row(0)[0] = 0x80;  // pixel 0 transparent in the first frame only
  std::unique_ptr<TBitmap> a = reducer.Reduce(*first, &mask);
  ASSERT_GE(a->GetPalette()->EntryCount(), 3) << "the table reaches the transparent index";
  EXPECT_EQ(IndicesOf(*a), (std::vector<std::uint8_t>{2, 1, 1, 1, 1, 1, 1, 1}));
  // Pixel 0 is white in both frames, yet its old index 2 meant transparent. Keeping it would leave
  // a hole in an opaque frame, so it is matched anew and gets 1.
  EXPECT_EQ(IndicesOf(*reducer.Reduce(*second, nullptr)), std::vector<std::uint8_t>(8, 1));
  // Pixels 1 to 7 are kept; pixel 0 has the right index but does not count as kept.
  EXPECT_EQ(reducer.KeptPixels(), 7u);
}

}  // namespace
}  // namespace animgraph
