// Frames made from bitmaps of every format, icons, metafiles and other
// graphics; the mask step; AddFrame and the image's Assign of pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edit/import.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/icon.h"
#include "platform/graphics/files/metafile.h"
#include "platform/base/stream.h"
#include "tests/support/failure_of.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/ico_bytes.h"
#include "platform/graphics/files/png.h"

namespace animgraph {
namespace {

using test::FailureOf;

// Feeds bitmaps, PNG pictures, icons, metafiles and other images into GIF frames, then checks the
// pixel indices, color table and transparency that come out. Two helpers build sources, from
// palette indices or from colors, and two more flatten a frame's pixels and table into vectors
// that compare directly with the expected ones. Pictures enter either through the image's AddFrame
// or Assign, or through Assign on a frame constructed with the image but not added to it. Such a
// loose frame still reports its progress through that image, so reduction settings and the
// progress handler are set on the image before the conversion starts.
constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// Keeps the order of the colors, so a color's position in the vector is the index that pixels use
// for it. The fourth field of an entry is its flags, left at 0.
TPaletteHandle PaletteOf(const std::vector<TColor>& colors) {
  std::vector<TPaletteEntry> entries;
  for (TColor c : colors) entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return std::make_unique<TPalette>(std::move(entries));
}

// An indexed bitmap of bits 1, 4 or 8 with the given table, rows packed
// from indices (Width per row).
void MakeIndexed(TBitmap& b, TPixelFormat format, int width, int height, const std::vector<TColor>& table,
                 const std::vector<int>& indices) {
  const int bits = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
  b.SetPixelFormat(format);
  b.SetPalette(PaletteOf(table));
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // Indices run row by row without padding, so the vector needs at least width * height
      // entries.
      const int index = indices[static_cast<std::size_t>(y * width + x)];
      // Pixels fill a byte from the high bits down. At 4 bits, x = 0 shifts by 4 and x = 1 by 0;
      // at 1 bit, x = 9 lands in byte 1 shifted by 6; at 8 bits the shift is 0. The OR relies on
      // the row starting as zeros, and an index too large for the bit count would spill into its
      // neighbor.
      row[x * bits / 8] |= static_cast<std::uint8_t>(index << (8 - bits - (x * bits) % 8));
    }
  }
}

// Writes through the canvas instead of the rows, so the same color list serves 24 and 32 bits
// without this code knowing their byte layout.
void MakeTrueColor(TBitmap& b, TPixelFormat format, int width, int height, const std::vector<TColor>& colors) {
  b.SetPixelFormat(format);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.Canvas().SetPixel(x, y, colors[static_cast<std::size_t>(y * width + x)]);
}

// Reads left to right, top to bottom, the order MakeIndexed takes its indices in, so input and
// output vectors can be compared as they are. A frame without pixels gives an empty vector.
std::vector<int> PixelsOf(TGIFSubImage& frame) {
  std::vector<int> pixels;
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) pixels.push_back(frame.PixelAt(x, y));
  return pixels;
}

std::vector<TColor> TableOf(const TGIFColorMap& table) {
  std::vector<TColor> colors;
  for (int i = 0; i < table.Count(); ++i) colors.push_back(TGIFColorMap::TripleToColor(table.Entry(i)));
  return colors;
}

// Runs one table of cases through AddFrame with reduction off, so the expected indices and tables
// are exact and not the result of color matching.
TEST(Import, EachPixelFormatTakesItsPath) {
  std::vector<TColor> sixteen;
  // The reds run from 0 to 240 in steps of 16, so the sixteen entries stay distinct and none wraps
  // past a byte.
  for (int i = 0; i < 16; ++i) sixteen.push_back(RGB(static_cast<std::uint8_t>(i * 16), 7, 9));
  const std::vector<TColor> nine{RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0),
                                 RGB(6, 0, 0), RGB(7, 0, 0), RGB(8, 0, 0), RGB(9, 0, 0)};
  struct TCase {
    std::string Name;
    std::function<void(TBitmap&)> Make;
    std::vector<int> Pixels;
    std::vector<TColor> Table;  // empty: only the count is checked
    int TableCount;
  };
  // The nine colors come twice in the same order, 18 pixels in all. The second round must find
  // indices 0 to 8 again; a color forgotten and appended anew would push the table count above 9.
  std::vector<int> nineTwice;
  std::vector<TColor> nineTwiceColors;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 9; ++i) nineTwice.push_back(i), nineTwiceColors.push_back(nine[static_cast<std::size_t>(i)]);
  const std::vector<TCase> cases{
      {"1 bit, most significant bit first",
       [](TBitmap& b) { MakeIndexed(b, pf1bit, 10, 1, {kRed, kBlue}, {1, 0, 1, 1, 0, 0, 0, 1, 0, 1}); },
       {1, 0, 1, 1, 0, 0, 0, 1, 0, 1},
       {kRed, kBlue},
       2},
      {"4 bits, 5 wide: high nibble first, the last low nibble unused",
       [&](TBitmap& b) {
         MakeIndexed(b, pf4bit, 5, 1, sixteen, {1, 2, 3, 4, 5});
         // Five pixels take two and a half bytes: index 5 sits in the high nibble of byte 2.
         // Filling the low nibble with ones makes a reader that runs past the width return a stray
         // 15.
         b.ScanLine(0)[2] |= 0x0F;
       },
       {1, 2, 3, 4, 5},
       sixteen,
       16},
      {"8 bits with a 16-entry table: indices as they are",
       [&](TBitmap& b) { MakeIndexed(b, pf8bit, 3, 1, sixteen, {15, 3, 0}); }, {15, 3, 0}, sixteen, 16},
      {"24 bits, not reduced: colors in order of first appearance",
       [](TBitmap& b) { MakeTrueColor(b, pf24bit, 4, 1, {kBlue, kRed, kBlue, kGreen}); }, {0, 1, 0, 2},
       {kBlue, kRed, kGreen}, 3},
      {"32 bits, not reduced",
       [](TBitmap& b) { MakeTrueColor(b, pf32bit, 2, 2, {kWhite, kRed, kRed, kWhite}); }, {0, 1, 1, 0},
       {kWhite, kRed}, 2},
      {"24 bits, more colors than the recent-colors cache holds",
       [&](TBitmap& b) { MakeTrueColor(b, pf24bit, 18, 1, nineTwiceColors); }, nineTwice, nine, 9},
  };
  for (const TCase& c : cases) {
    TAnimgraph image;
    image.ReductionMethod = rdNone;  // indexed bitmaps ignore it
    TBitmap source;
    c.Make(source);
    image.AddFrame(&source);
    TGIFSubImage& frame = *image.Frames().FrameAt(0);
    EXPECT_EQ(PixelsOf(frame), c.Pixels) << c.Name;
    EXPECT_EQ(frame.LocalColors().Count(), c.TableCount) << c.Name;
    EXPECT_EQ(TableOf(frame.LocalColors()), c.Table) << c.Name;
    // The image starts without a size and takes it from the first picture added.
    EXPECT_EQ(image.GetWidth(), source.Width()) << c.Name;
    EXPECT_FALSE(frame.HasTransparency()) << c.Name;
  }
}

TEST(Import, TrueColorIsReducedWithTheImageSettings) {
  TAnimgraph image;  // rdWebCube, dtNearest by default
  TBitmap source;
  MakeTrueColor(source, pf24bit, 2, 1, {RGB(47, 48, 255), kWhite});
  image.AddFrame(&source);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  // The cube has six levels per channel, 51 apart, and an index is 36 * red + 6 * green + blue.
  // Here 47 falls to level 0, 48 rises to level 1 and 255 is level 5, giving 0 + 6 + 5 = 11; white
  // gives 180 + 30 + 5 = 215.
  EXPECT_EQ(PixelsOf(frame), (std::vector<int>{11, 215}));
  // The cube fills 6 * 6 * 6 = 216 entries, and the other 40 are padding.
  EXPECT_EQ(frame.LocalColors().Count(), 256) << "the cube, then black";
  EXPECT_EQ(TGIFColorMap::TripleToColor(frame.LocalColors().Entry(11)), RGB(0, 51, 255));
}

TEST(Import, FailuresAndEmptySources) {
  TAnimgraph image;
  image.ReductionMethod = rdNone;
  TGIFSubImage frame(&image);
  std::vector<TColor> many;
  // The shift carries the ninth bit into green: i = 256 becomes (0, 1, 0) and not a second black.
  // That makes 257 distinct colors, one more than a table holds.
  for (int i = 0; i < 257; ++i) many.push_back(RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0));
  TBitmap source;
  MakeTrueColor(source, pf24bit, 257, 1, many);
  std::vector<std::pair<int, int>> progress;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    // The handler also hears of other stages of work, so the caption picks out the conversion's
    // own reports.
    if (caption == "Converting...") progress.emplace_back(stage, percent);
  };
  EXPECT_EQ(FailureOf([&] { frame.Assign(&source); }), "Color table overflow");
  // A failed conversion still sends its closing report, with 0 percent where a finished one sends
  // 100, so a listener is not left waiting.
  EXPECT_EQ(progress.back(), std::make_pair(static_cast<int>(psEnding), 0));

  // The descriptor holds 16 bits: a wider picture is refused, not cut.
  TBitmap wide;
  // 65536 is the first width past 16 bits; cut to them it would become 0.
  MakeIndexed(wide, pf8bit, 65536, 1, {kRed}, std::vector<int>(65536, 0));
  EXPECT_EQ(FailureOf([&] { frame.Assign(&wide); }), "Image width too small for contained frames");

  TBitmap empty;
  // Assigning a bitmap without a size is no failure: the frame simply becomes empty, even after
  // the two refused assignments before it.
  frame.Assign(&empty);
  EXPECT_EQ(frame.Width(), 0);
  EXPECT_EQ(frame.Height(), 0);
  EXPECT_TRUE(frame.IsEmpty());
}

TEST(Import, ProgressEveryThirtyTwoRows) {
  TAnimgraph image;
  TBitmap source;
  // With 65 rows, reports fall on rows 0, 32 and 64: 32 * 100 / 65 is 49 and 64 * 100 / 65 is 98,
  // both rounded down.
  MakeIndexed(source, pf8bit, 1, 65, {kRed}, std::vector<int>(65, 0));
  std::vector<std::pair<int, int>> progress;
  TObject* sender = nullptr;
  image.OnProgress = [&](TObject* from, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& caption) {
    if (caption != "Converting...") return;
    progress.emplace_back(stage, percent);
    sender = from;
  };
  image.AddFrame(&source);
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{psStarting, 0}, {psRunning, 0}, {psRunning, 49},
                                                          {psRunning, 98}, {psEnding, 100}}));
  // The sender is the frame being converted, not the image whose handler is called.
  EXPECT_EQ(sender, image.Frames().FrameAt(0));
}

TEST(Import, TransparentBitmapsGetOneNewEntryUnlessTheTableIsFull) {
  // Red, green, blue each once, white (the transparent color) three times.
  TAnimgraph image;
  TBitmap source;
  // White, index 3, lies at positions 0, 2 and 4, which are the pixels checked below.
  MakeIndexed(source, pf8bit, 3, 2, {kRed, kGreen, kBlue, kWhite}, {3, 0, 3, 1, 3, 2});
  source.SetTransparent(true);
  source.TransparentColor = kWhite;
  image.AddFrame(&source);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  // The four colors of the source stay, and the transparent entry is appended as the fifth, at
  // index 4.
  ASSERT_EQ(frame.LocalColors().Count(), 5);
  EXPECT_EQ(TGIFColorMap::TripleToColor(frame.LocalColors().Entry(4)), clBlack);
  ASSERT_NE(frame.ControlExt(), nullptr);
  EXPECT_TRUE(frame.HasTransparency());
  EXPECT_EQ(frame.ControlExt()->TransparentIndex(), 4);
  std::vector<int> pixels = PixelsOf(frame);
  EXPECT_EQ(pixels[0], 4);
  EXPECT_EQ(pixels[2], 4);
  EXPECT_EQ(pixels[4], 4);
  // Checked by color and not by index, since the opaque entries may change places in the new
  // table.
  EXPECT_EQ(TGIFColorMap::TripleToColor(frame.LocalColors().Entry(pixels[1])), kRed);

  // 256 colors, each used: the optimized table is full and the mask ignored.
  std::vector<TColor> table;
  std::vector<int> indices;
  for (int i = 0; i < 256; ++i) table.push_back(RGB(static_cast<std::uint8_t>(i), 1, 2)), indices.push_back(i);
  TBitmap full;
  MakeIndexed(full, pf8bit, 16, 16, table, indices);
  full.SetTransparent(true);
  full.TransparentColor = table[0];
  // This frame belongs to the image but is never added to its list, so the image's own frame stays
  // as it was.
  TGIFSubImage crowded(&image);
  crowded.Assign(&full);
  EXPECT_EQ(crowded.LocalColors().Count(), 256);
  EXPECT_EQ(crowded.ControlExt(), nullptr);
  EXPECT_FALSE(crowded.HasTransparency());

  // A mask that marks nothing adds nothing.
  source.TransparentColor = RGB(9, 9, 9);
  TGIFSubImage unmarked(&image);
  // No pixel has the color (9, 9, 9), so neither a table entry nor a control block is created.
  unmarked.Assign(&source);
  EXPECT_EQ(unmarked.LocalColors().Count(), 4);
  EXPECT_EQ(unmarked.ControlExt(), nullptr);
}

// A true-color picture with more colors than a table holds keeps its
// transparent pixels: the default reduction leaves one entry for them.
TEST(Import, ReducedPicturesLeaveRoomForTheTransparentEntry) {
  std::vector<TColor> colors;
  // Each channel depends only on i modulo 256, so the 800 pixels hold 256 different colors. White
  // is not among them and makes 257, which forces a reduction.
  for (int i = 0; i < 40 * 20; ++i)
    colors.push_back(RGB(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i)));
  colors[5] = colors[77] = kWhite;  // the transparent color
  TAnimgraph image;
  image.ReductionMethod = rdOctree;
  image.ReductionBits = 8;
  TBitmap source;
  MakeTrueColor(source, pf24bit, 40, 20, colors);
  source.SetTransparent(true);
  source.TransparentColor = kWhite;
  image.AddFrame(&source);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  ASSERT_TRUE(frame.HasTransparency());
  // The transparent entry is counted in the 256, so the opaque colors have at most 255 to share.
  EXPECT_EQ(frame.LocalColors().Count(), 256);
  const int transparent = frame.ControlExt()->TransparentIndex();
  const std::vector<int> pixels = PixelsOf(frame);
  // Checks both directions: the two white pixels are transparent, and no opaque pixel was matched
  // to the transparent entry.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(pixels[i] == transparent, i == 5 || i == 77) << i;
}

// PNG alpha below half is transparent, at or above half opaque.
TEST(Import, PngAlphaIsTransparentBelowHalf) {
  TBitmap picture;
  LoadBitmapFromPNGFile(picture, test::DataPath("alpha-steps.png"));
  TAnimgraph image;
  image.AddFrame(&picture);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  ASSERT_TRUE(frame.HasTransparency());
  const int transparent = frame.ControlExt()->TransparentIndex();
  const std::vector<int> pixels = PixelsOf(frame);
  // Stops the test here if the size is wrong, since the lines below index the vector directly.
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_EQ(pixels[0], transparent);
  EXPECT_EQ(pixels[1], transparent);  // alpha 127
  EXPECT_NE(pixels[2], transparent);  // alpha 128
  EXPECT_NE(pixels[3], transparent);
}

// With a matte, opaque pixels of partial alpha are drawn over it; the
// transparent ones stay transparent.
TEST(Import, PngMatteUnderPartialAlpha) {
  TBitmap picture;
  TMemoryStream bytes;
  bytes.LoadFromFile(test::DataPath("alpha-steps.png"));
  LoadBitmapFromPNG(picture, bytes, 0x00FF00);  // green
  ASSERT_EQ(picture.PixelFormat(), pf24bit);
  // Three bytes per pixel put pixel 2 at bytes 6 to 8 and pixel 3 at 9 to 11. For pixel 2, red is
  // 200 * 128 / 255 = 100, green is (30 * 128 + 255 * 127) / 255 = 142 and blue is 40 * 128 / 255
  // = 20.
  const std::uint8_t* row = picture.ScanLine(0);  // blue, green, red
  // (200, 30, 40) at alpha 128 over (0, 255, 0), rounded.
  EXPECT_EQ((std::vector<int>{row[8], row[7], row[6]}), (std::vector<int>{100, 142, 20}));
  EXPECT_EQ((std::vector<int>{row[11], row[10], row[9]}), (std::vector<int>{200, 30, 40}));
  TAnimgraph image;
  image.AddFrame(&picture);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  ASSERT_TRUE(frame.HasTransparency());
  const std::vector<int> pixels = PixelsOf(frame);
  // Alpha 127 lies below half, so this pixel stays transparent although a matte was given.
  EXPECT_EQ(pixels[1], frame.ControlExt()->TransparentIndex());
  EXPECT_NE(pixels[2], frame.ControlExt()->TransparentIndex());
}

// Both icons end with three table entries, for different reasons: the opaque one has red, green
// and blue, the other red, the black beneath its corners and the added transparent entry.
TEST(Import, IconsBringTheirMask) {
  test::IcoImage opaque;
  opaque.Width = 2, opaque.Height = 2, opaque.Colors = {kRed, kGreen, kBlue, kRed};
  test::IcoImage corners = opaque;
  corners.Width = 3, corners.Height = 3;
  corners.Colors = std::vector<TColor>(9, kRed);
  // Row by row, true marks a see-through pixel: positions 0, 2, 6 and 8 are the corners of the 3 x
  // 3 picture.
  corners.Clear = {true, false, true, false, false, false, true, false, true};
  struct TCase {
    const char* Name;
    test::IcoImage Image;
    int TableCount;
    bool Transparent;
  };
  for (const TCase& c : {TCase{"opaque", opaque, 3, false}, TCase{"transparent corners", corners, 3, true}}) {
    std::vector<std::uint8_t> bytes = test::MakeIco({c.Image});
    // The stream is given a pointer into bytes, which therefore has to stay alive and unchanged
    // while the icon loads.
    TBytesViewStream stream(bytes.data(), bytes.size());
    TIcon icon;
    icon.LoadFromStream(stream);
    TAnimgraph image;
    image.AddFrame(&icon);
    TGIFSubImage& frame = *image.Frames().FrameAt(0);
    EXPECT_EQ(frame.Width(), c.Image.Width) << c.Name;
    EXPECT_EQ(frame.LocalColors().Count(), c.TableCount) << c.Name;
    EXPECT_EQ(frame.HasTransparency(), c.Transparent) << c.Name;
    if (!c.Transparent) {
      EXPECT_EQ(frame.ControlExt(), nullptr) << c.Name;
      // An opaque icon has no control block, and the checks below would dereference it.
      continue;
    }
    // Drawn on black, the corners used black before the mask took them.
    const int last = frame.LocalColors().Count() - 1;
    ASSERT_NE(frame.ControlExt(), nullptr);
    EXPECT_EQ(frame.ControlExt()->TransparentIndex(), last);
    std::vector<int> pixels = PixelsOf(frame);
    for (int i : {0, 2, 6, 8}) EXPECT_EQ(pixels[static_cast<std::size_t>(i)], last) << i;
    EXPECT_NE(pixels[4], last);
  }
}

TEST(Import, MetafilesAreTransparentWhereTheyDrawNothing) {
  TMetafile picture;
  picture.SetWidth(4);
  picture.SetHeight(3);
  TMetafileCanvas canvas(picture);
  canvas.Brush.Color = kRed;
  // Right and bottom are exclusive, so this paints only (1, 1) and (2, 1), positions 5 and 6 of
  // the 4 x 3 picture. With the two single pixels at positions 0 and 11, four pixels are opaque.
  canvas.FillRect({1, 1, 3, 2});
  canvas.SetPixel(0, 0, clBlack);  // black and white count as painted too
  canvas.SetPixel(3, 2, kWhite);
  TAnimgraph image;
  image.AddFrame(&picture);
  TGIFSubImage& frame = *image.Frames().FrameAt(0);
  ASSERT_TRUE(frame.HasTransparency());
  const int t = frame.ControlExt()->TransparentIndex();
  std::vector<bool> clear;
  for (int p : PixelsOf(frame)) clear.push_back(p == t);
  EXPECT_EQ(clear, (std::vector<bool>{false, true, true, true, true, false, false, true, true, true, true, false}));
}

TEST(Import, AddFrameTakesGraphicsAndFramesOnly) {
  TAnimgraph image;
  auto own = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* frame = own.get();
  // Ownership of a frame passes to the image, hence the release. A bitmap is only read and stays
  // with the caller.
  EXPECT_EQ(image.AddFrame(own.release()), 0);
  EXPECT_EQ(image.Frames().FrameAt(0), frame) << "the object itself, not a copy";

  TBitmap bitmap;
  MakeIndexed(bitmap, pf8bit, 5, 4, {kRed}, std::vector<int>(20, 0));
  EXPECT_EQ(image.AddFrame(&bitmap), 1);
  // The frame added first is empty, so the width comes from the bitmap.
  EXPECT_EQ(image.GetWidth(), 5);

  TAnimgraph other;
  TGIFSubImage foreign(&other);
  TMemoryStream notAGraphic;
  const std::vector<std::pair<TObject*, std::string>> refused{
      {&notAGraphic, "Object type not supported for operation"},
      {nullptr, "Object type not supported for operation"},
      {frame, "Frame is already in the image"},
      {&foreign, "Frame belongs to another image"},
  };
  // Each refusal must leave the frame count and size untouched. It must not take ownership either:
  // two of these objects are locals, and one is already owned by the image.
  for (const auto& [object, message] : refused) {
    EXPECT_EQ(FailureOf([&] { image.AddFrame(object); }), message);
    EXPECT_EQ(image.Frames().ItemCount(), 2) << message;
    EXPECT_EQ(image.GetWidth(), 5) << message;
  }
}

TEST(Import, ImageAssignMakesOneFrameOrFailsAsAnAssignment) {
  TAnimgraph image;
  TBitmap bitmap;
  MakeIndexed(bitmap, pf4bit, 3, 2, {kRed, kBlue}, {0, 1, 0, 1, 0, 1});
  image.AddFrame(&bitmap);
  image.AddFrame(&bitmap);
  // Assign replaces the frames, where AddFrame appends: two frames go and one takes their place.
  image.Assign(&bitmap);
  EXPECT_EQ(image.Frames().ItemCount(), 1);
  EXPECT_EQ(PixelsOf(*image.Frames().FrameAt(0)), (std::vector<int>{0, 1, 0, 1, 0, 1}));

  // Any other graphic goes through a bitmap of it: here another image.
  TAnimgraph copy;
  copy.Assign(&image);
  TGIFSubImage viaGraphic(&copy);
  // The cast passes the image as a plain graphic, so the frame receives its rendered picture, 3
  // pixels wide.
  viaGraphic.Assign(static_cast<TGraphic*>(&image));
  EXPECT_EQ(viaGraphic.Width(), 3);

  TCanvas canvas;
  EXPECT_THROW(image.Assign(&canvas), EConvertError);
  EXPECT_EQ(FailureOf([&] { image.Assign(&canvas); }), "Cannot assign a TCanvas to a TAnimgraph");
  // The old picture is not restored after a refused assignment: the image is left without frames.
  EXPECT_TRUE(image.GetEmpty());
}

}  // namespace
}  // namespace animgraph
