// TBitmap: pixel formats, resizing, drawing, transparency, BMP streams and
// PNG through libpng.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/icon.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"
#include "tests/support/cli_run.h"
#include "tests/support/ico_bytes.h"
#include "tests/support/png_bytes.h"

namespace animgraph {
namespace {

// Drives TBitmap and the BMP and PNG readers and writers through gtest cases that check exact
// pixels, bytes and error texts. Pictures come from MakeMarked, from files put together by MakeBmp
// and the byte tables, or from ImageMagick samples, and are read back through PixelsOf, MaskOf or
// raw scan lines. The helpers keep no state between cases, so the cases can run in any order. The
// refusal cases load damaged input into a bitmap that already holds a picture, or compare the
// error text, so that a half-finished load or the wrong kind of refusal shows up.
constexpr TColor kRed = RGB(255, 0, 0), kDark = RGB(0x12, 0x34, 0x56), kLight = RGB(0xF0, 0x0F, 0xAA);

// Each position gets its own color, so a swapped row or column changes the result. The products
// must stay within a byte: x up to 12 gives 240, while 13 would give 260 and wrap to 4. The
// largest picture here is 7 x 5.
TColor Marker(int x, int y) { return RGB(static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(30 * y), 99); }

// A 24-bit bitmap with Marker colors.
void MakeMarked(TBitmap& b, int width, int height) {
  // The format is chosen before the first pixel is written, so the markers are stored exactly;
  // callers that want fewer bits convert afterwards and compare with the converted picture.
  b.SetPixelFormat(pf24bit);
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.Canvas().SetPixel(x, y, Marker(x, y));
}

// The position in the list becomes the palette index, which the cases rely on when they write
// indices straight into scan lines.
TPaletteHandle PaletteOf(std::vector<TColor> colors) {
  std::vector<TPaletteEntry> entries;
  for (TColor c : colors) entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return std::make_unique<TPalette>(std::move(entries));
}

// Goes through the canvas rather than the row bytes, so bitmaps of different depths can be
// compared color by color. The order is row by row from the top, left to right.
std::vector<TColor> PixelsOf(TBitmap& b) {
  std::vector<TColor> pixels;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) pixels.push_back(b.Canvas().Pixel(x, y));
  return pixels;
}

// ---- BMP bytes, field by field.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  // Lowest byte first, as BMP stores numbers: 0x1234 in two bytes becomes 0x34, 0x12. Bits above
  // the requested bytes are dropped.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The defaults describe a 2 x 2 picture of 8 bits with two colors. Nothing ties the fields
// together, so a case can make the header disagree with the data, such as a ClrUsed that differs
// from the size of Colors.
struct TBmpFields {
  std::int32_t Width = 2, Height = 2;
  std::uint16_t BitCount = 8;
  std::uint32_t Compression = 0, ClrUsed = 2;
  std::vector<TColor> Colors{kRed, kDark};
  std::vector<std::uint8_t> Pixels;  // rows as stored, already padded
};

// Writes the fields as they are, with no checking, because the malformed cases depend on getting
// bad values into the file. Only the offsets and sizes are computed, from the vectors actually
// appended.
std::vector<std::uint8_t> MakeBmp(const TBmpFields& f) {
  // File header, info header, then four bytes per color: with the default two colors the rows
  // start at 62, and the 8 row bytes of SmallIndexed make a file of 70.
  std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(f.Colors.size());
  std::vector<std::uint8_t> out;
  out.push_back('B'), out.push_back('M');
  Put(out, offset + static_cast<std::uint32_t>(f.Pixels.size()), 4);  // bfSize
  Put(out, 0, 4);                                                    // reserved
  Put(out, offset, 4);                                               // bfOffBits
  Put(out, 40, 4);                                                   // biSize
  // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF.
  Put(out, static_cast<std::uint32_t>(f.Width), 4);
  Put(out, static_cast<std::uint32_t>(f.Height), 4);
  Put(out, 1, 2);  // planes
  Put(out, f.BitCount, 2);
  Put(out, f.Compression, 4);
  Put(out, static_cast<std::uint32_t>(f.Pixels.size()), 4);  // biSizeImage
  Put(out, 0, 4), Put(out, 0, 4);                             // pixels per meter
  Put(out, f.ClrUsed, 4);
  Put(out, 0, 4);  // biClrImportant
  // Color table entries are stored blue first, with a fourth byte of zero, which is the reverse of
  // the argument order of RGB.
  for (TColor c : f.Colors) out.push_back(GetBValue(c)), out.push_back(GetGValue(c)), out.push_back(GetRValue(c)),
                            out.push_back(0);
  out.insert(out.end(), f.Pixels.begin(), f.Pixels.end());
  return out;
}

// A 2x2 8-bit picture: index rows {1, 0} then {0, 0}, each padded to 4.
TBmpFields SmallIndexed(std::int32_t height) {
  // Only the height field varies; the row bytes are the same for 2 and -2, so any difference in
  // the loaded picture comes from how the reader orders the rows.
  TBmpFields f;
  f.Height = height;
  f.Pixels = {1, 0, 0, 0, 0, 0, 0, 0};
  return f;
}

TEST(GfxBitmap, EmptyUntilSizedAndScanLinesAreBounded) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Handle(), nullptr);
  EXPECT_THROW(b.ScanLine(0), EInvalidGraphicOperation);
  b.SetSize(3, 2);
  EXPECT_FALSE(b.Empty());
  // The format still reads as pfDevice because none was chosen, although the pixel map behind it
  // has 24 bits.
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  EXPECT_EQ(b.Handle()->BitsPerPixel(), 24);
  EXPECT_EQ(b.ScanLine(1), b.Handle()->Row(1));
  // The two values lie directly on either side of the valid rows 0 and 1.
  for (int y : {-1, 2}) {
    try {
      b.ScanLine(y);
      FAIL() << y;
    } catch (const EInvalidGraphicOperation& e) {
      // The text is compared because an empty bitmap throws the same type; the type alone would
      // not show that the range check was the one that fired.
      EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
  }
  // One zero dimension is enough to make the bitmap empty, even though the height is still 2.
  b.SetWidth(0);
  EXPECT_TRUE(b.Empty());
}

TEST(GfxBitmap, ResizingKeepsTheTopLeftAndClearsWhatIsNew) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(format);
    b.SetSize(11, 3);
    b.Canvas().Brush.Color = clWhite;
    b.Canvas().FillRect({0, 0, 11, 3});
    // Five columns end inside a byte at the low depths: at 1 bit columns 5 to 7 share byte 0 with
    // kept pixels, and at 4 bits column 5 is the low half of byte 2. Clearing whole bytes only
    // would let white reappear there when the bitmap grows again.
    b.SetSize(5, 2);  // the columns cut off must not return
    b.SetSize(12, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(b.Canvas().Pixel(x, y), (x < 5 && y < 2) ? clWhite : clBlack) << format << " at " << x << "," << y;
  }
}

TEST(GfxBitmap, PixelFormatConversions) {
  // 8 -> 24 keeps every color.
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 1);
  b.SetPalette(PaletteOf({kRed, kDark, kLight}));
  // The indices run backwards, so a conversion that used the pixel position or skipped the palette
  // lookup would give another order of colors.
  b.ScanLine(0)[0] = 2, b.ScanLine(0)[1] = 1, b.ScanLine(0)[2] = 0;
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(PixelsOf(b), (std::vector<TColor>{kLight, kDark, kRed}));
  EXPECT_EQ(b.Handle()->BitsPerPixel(), 24);

  // 24 -> 8 takes the nearest entry of the bitmap's palette.
  b.Canvas().SetPixel(0, 0, RGB(250, 10, 5));
  b.SetPixelFormat(pf8bit);
  // (250, 10, 5) differs from kRed by only 5, 10 and 5, far less than from kDark or kLight, so it
  // maps to index 0. The other two pixels are exact matches.
  EXPECT_EQ(b.ScanLine(0)[0], 0);
  EXPECT_EQ(b.ScanLine(0)[1], 1);
  EXPECT_EQ(b.ScanLine(0)[2], 0);
  ASSERT_TRUE(b.GetPalette());
  // Three entries were set at first; after the conversion the palette is that of the full 8-bit
  // table.
  EXPECT_EQ(b.GetPalette()->EntryCount(), 256) << "the palette describes the new color table";

  // Without a palette: black and white, the 16 VGA colors, the color cube.
  struct Case {
    TPixelFormat format;
    TColor in, out;
    int entries;
  };
  // Values are chosen off the table colors so that a real search is needed. For the cube, whose
  // steps are 51 apart, 100, 160 and 210 lie nearest to 2, 3 and 4 steps: 102, 153 and 204.
  for (Case c : {Case{pf1bit, RGB(200, 190, 180), clWhite, 2}, Case{pf1bit, RGB(60, 50, 70), clBlack, 2},
                 Case{pf4bit, RGB(250, 5, 5), kRed, 16}, Case{pf4bit, RGB(190, 190, 200), RGB(192, 192, 192), 16},
                 Case{pf8bit, RGB(100, 160, 210), RGB(102, 153, 204), 256}}) {
    // No format is set, so the source has 24 bits, and no palette either, which makes the
    // conversion fall back on its built-in colors. Pixel (0, 0) is never written and must stay
    // black in each table.
    TBitmap d;
    d.SetSize(2, 1);
    d.Canvas().SetPixel(1, 0, c.in);
    d.SetPixelFormat(c.format);
    EXPECT_EQ(d.Canvas().Pixel(1, 0), c.out) << c.format;
    EXPECT_EQ(d.Canvas().Pixel(0, 0), clBlack);
    ASSERT_TRUE(d.GetPalette());
    EXPECT_EQ(d.GetPalette()->EntryCount(), c.entries);
  }
}

TEST(GfxBitmap, SetPaletteFillsTheColorTable) {
  TBitmap b;
  b.SetPixelFormat(pf4bit);
  b.SetSize(1, 1);
  b.SetPalette(PaletteOf({kLight, kDark}));
  // This refers to the table inside the current pixel map, so nothing that could replace that map
  // may come between here and the last use.
  const std::vector<TRGBQuad>& table = b.Handle()->ColorTable;
  ASSERT_EQ(table.size(), 16u);
  EXPECT_EQ(table[1].rgbRed, GetRValue(kDark));
  EXPECT_EQ(table[1].rgbBlue, GetBValue(kDark));
  // The components are unsigned bytes, so a sum of zero means that each of them is zero.
  EXPECT_EQ(table[2].rgbRed + table[2].rgbGreen + table[2].rgbBlue, 0) << "missing entries are black";
  // Unlike after a format conversion, the palette keeps its own length: two entries against a
  // table of sixteen.
  EXPECT_EQ(b.GetPalette()->EntryCount(), 2);
}

TEST(GfxBitmap, AssignCopiesDeeplyOrEmpties) {
  TBitmap a, b;
  MakeMarked(a, 3, 2);
  a.SetPalette(PaletteOf({kRed}));
  a.SetTransparent(true);
  a.TransparentColor = kDark;
  b.Assign(&a);
  EXPECT_EQ(PixelsOf(b), PixelsOf(a));
  // Different addresses alone do not prove that the pixels are separate, so the case also writes
  // to the copy further down and then reads the original.
  EXPECT_NE(b.Handle(), a.Handle());
  EXPECT_NE(b.GetPalette(), a.GetPalette());
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.TransparentColor, kDark);
  b.Canvas().SetPixel(0, 0, kLight);
  EXPECT_EQ(a.Canvas().Pixel(0, 0), Marker(0, 0));
  // Assigning null is a valid way to clear the bitmap and raises nothing; only an object of an
  // unsuitable class is an error.
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  TCanvas notABitmap;
  EXPECT_THROW(b.Assign(&notABitmap), EConvertError);
}

TEST(GfxBitmap, CanvasChangesReachTheBitmapOnce) {
  TBitmap b;
  b.SetSize(4, 4);
  int changes = 0;
  // The sender must be the bitmap and not its canvas, as listeners know only the object on which
  // they set the handler.
  b.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &b);
    ++changes;
  };
  b.Canvas().FillRect({0, 0, 2, 2});
  // Four pixels were filled, yet the listener hears of it once: notifications count drawing calls,
  // not pixels.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(b.Modified());
  // The canvas follows a new pixel map.
  b.SetSize(6, 6);
  // Counting starts afresh here so that the check below measures the fill alone, whatever the
  // resize did to the counter.
  changes = 0;
  b.Canvas().Brush.Color = kRed;
  // This area lies wholly outside the former 4 x 4 size. A canvas still tied to the old pixel map
  // would clip it away, and the red pixel at (5, 5) would be missing.
  b.Canvas().FillRect({4, 4, 6, 6});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Canvas().Pixel(5, 5), kRed);
  EXPECT_EQ(b.Canvas().ClipRect(), (TRect{0, 0, 6, 6}));

  TBitmap picture;
  MakeMarked(picture, 2, 2);
  changes = 0;
  b.Canvas().Draw(1, 1, picture);
  EXPECT_EQ(changes, 1) << "drawing a graphic is one change";
  // The picture is drawn at (1, 1), so its own pixel (1, 1) lands on (2, 2).
  EXPECT_EQ(b.Canvas().Pixel(2, 2), Marker(1, 1));
}

TEST(GfxBitmap, DrawStretchesAndLeavesTransparentPixels) {
  TBitmap picture;
  MakeMarked(picture, 2, 2);
  picture.Canvas().SetPixel(1, 0, kDark);
  picture.Canvas().SetPixel(0, 1, kDark);  // bottom left: the default transparent color
  // Both passes must give the same result: clDefault looks the color up in the bottom-left pixel,
  // which was just set to kDark, and the second pass names kDark outright.
  for (TColor transparent : {clDefault, kDark}) {
    picture.TransparentColor = transparent;
    picture.SetTransparent(true);
    TBitmap target;
    target.SetSize(4, 4);
    target.Canvas().Brush.Color = kLight;
    target.Canvas().FillRect({0, 0, 4, 4});
    // Doubling the size turns each source pixel into a 2 x 2 block: target (3, 0) comes from
    // source (1, 0) and (0, 3) from (0, 1), both transparent, while (1, 1) and (3, 3) come from
    // the two opaque ones.
    target.Canvas().StretchDraw({0, 0, 4, 4}, picture);
    EXPECT_EQ(target.Canvas().Pixel(1, 1), Marker(0, 0));
    EXPECT_EQ(target.Canvas().Pixel(3, 0), kLight);
    EXPECT_EQ(target.Canvas().Pixel(0, 3), kLight);
    EXPECT_EQ(target.Canvas().Pixel(3, 3), Marker(1, 1));
  }
  // With transparency off the same color is painted like any other, though TransparentColor is
  // still set to it.
  picture.SetTransparent(false);
  TBitmap target;
  target.SetSize(2, 2);
  target.Canvas().Draw(0, 0, picture);
  EXPECT_EQ(target.Canvas().Pixel(1, 0), kDark);

  // A mask can be made even while the picture is not drawn transparently; it goes by
  // TransparentColor, still kDark from the last pass of the loop.
  TBitmapHandle mask = picture.MakeMask();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->BitsPerPixel(), 1);
  // The leftmost pixel is the highest bit and 1 means transparent. Row 0 has its second pixel
  // clear, giving 0x40, and row 1 its first, giving 0x80. The AND with 0xC0 ignores the padding
  // behind the two pixels.
  EXPECT_EQ(mask->Row(0)[0] & 0xC0, 0x40);
  EXPECT_EQ(mask->Row(1)[0] & 0xC0, 0x80);
  // An empty bitmap has no mask: the handle is null, so callers must test it before use.
  EXPECT_FALSE(TBitmap().MakeMask());

  // Indexed pictures compare the entries' colors, so equal entries match too.
  TBitmap indexed;
  indexed.SetPixelFormat(pf8bit);
  indexed.SetSize(3, 1);
  indexed.SetPalette(PaletteOf({kRed, kDark, kRed}));
  indexed.ScanLine(0)[0] = 0, indexed.ScanLine(0)[1] = 1, indexed.ScanLine(0)[2] = 2;
  indexed.TransparentColor = kRed;
  mask = indexed.MakeMask();
  // Indices 0 and 2 differ but both stand for kRed, so the bits are 101, or 0xA0 in the top three.
  EXPECT_EQ(mask->Row(0)[0] & 0xE0, 0xA0);
}

TEST(GfxBitmap, AnExplicitMaskWinsOverTheTransparentColor) {
  // Two pixels of one color, only the second of them masked.
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(2, 1);
  picture.Canvas().SetPixel(0, 0, kDark);
  picture.Canvas().SetPixel(1, 0, kDark);
  // One plane of one bit per pixel, in the same size as the picture, which SetMask insists on.
  TBitmapHandle mask = CreateBitmap(2, 1, 1, 1, nullptr);
  mask->Row(0)[0] = 0x40;
  // The handle is moved, so the picture owns the mask from here on and the local variable must not
  // be used again.
  picture.SetMask(std::move(mask));
  picture.SetTransparent(true);
  picture.SetPixelFormat(pf8bit);  // a conversion keeps it
  TBitmap copy;
  copy.Assign(&picture);
  TBitmap target;
  target.SetSize(2, 1);
  target.Canvas().Brush.Color = kLight;
  target.Canvas().FillRect({0, 0, 2, 1});
  target.Canvas().Draw(0, 0, copy);
  // Compared with the copy's own pixel and not with kDark, because the conversion to 8 bits may
  // have moved the color to the nearest table entry.
  EXPECT_EQ(target.Canvas().Pixel(0, 0), copy.Canvas().Pixel(0, 0));
  EXPECT_EQ(target.Canvas().Pixel(1, 0), kLight);

  // The picture is two pixels wide, so a mask of three is refused.
  EXPECT_THROW(copy.SetMask(CreateBitmap(3, 1, 1, 1, nullptr)), EInvalidGraphicOperation);
  copy.SetSize(3, 1);  // a new size drops it: the transparent color speaks again
  EXPECT_FALSE(copy.HasExplicitMask());
  // The third pixel is new and black, the first two match the bottom-left one, which gives 110 or
  // 0xC0. Had the explicit mask survived, only the second bit would be set.
  EXPECT_EQ(copy.MakeMask()->Row(0)[0] & 0xE0, 0xC0) << "both pixels have the bottom-left color";
}

TEST(GfxBitmap, MonochromePicturesDrawInTheirOwnColors) {
  TBitmap mono;
  mono.SetPixelFormat(pf1bit);
  mono.SetSize(2, 1);
  mono.SetPalette(PaletteOf({kRed, kLight}));
  // Bits 0 and 1 from the left, so the pixels use entry 0 and entry 1. The colors must come from
  // the picture's table, not from black and white or from the target.
  mono.ScanLine(0)[0] = 0x40;
  TBitmap target;
  target.SetSize(2, 1);
  target.Canvas().Draw(0, 0, mono);
  EXPECT_EQ(target.Canvas().Pixel(0, 0), kRed);
  EXPECT_EQ(target.Canvas().Pixel(1, 0), kLight);
}

TEST(GfxBmp, RoundTripsEveryDepth) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    // Five pixels do not fill a row evenly at 1, 4, 8 or 24 bits, so saving and loading have to
    // agree on the padding; at 24 bits 15 bytes become 16.
    MakeMarked(b, 5, 3);
    // Set while the bitmap still has 24 bits, so that the conversion on the next line matches the
    // markers against these four colors.
    if (format == pf4bit || format == pf8bit) b.SetPalette(PaletteOf({kRed, kDark, Marker(2, 1), kLight}));
    b.SetPixelFormat(format);
    TMemoryStream bytes;
    b.SaveToStream(bytes);
    // Writing leaves the position at the end, so without this the reader would find no bytes.
    bytes.SetPosition(0);
    TBitmap c;
    c.LoadFromStream(bytes);
    EXPECT_EQ(c.PixelFormat(), format);
    // Both sides have been through the reduction in depth, so any difference comes from the file.
    EXPECT_EQ(PixelsOf(c), PixelsOf(b)) << format;
    EXPECT_EQ(bytes.BytesLeft(), 0);
    if (format == pf4bit || format == pf8bit) {
      ASSERT_TRUE(c.GetPalette());
      EXPECT_EQ(c.GetPalette()->Entries(), b.GetPalette()->Entries()) << format;
    }
  }
  TBitmap empty;
  TMemoryStream bytes;
  // An empty bitmap is saved as no bytes at all, and no bytes load as an empty bitmap. That is why
  // the malformed files in a later case begin at one byte.
  empty.SaveToStream(bytes);
  EXPECT_EQ(bytes.Size(), 0);
  TBitmap loaded;
  loaded.SetSize(2, 2);
  loaded.LoadFromStream(bytes);
  EXPECT_TRUE(loaded.Empty());
}

TEST(GfxBmp, ReadsBothRowOrdersAndShortColorTables) {
  for (std::int32_t height : {2, -2}) {
    TBitmap b;
    std::vector<std::uint8_t> bytes = MakeBmp(SmallIndexed(height));
    TBytesViewStream stream(bytes.data(), bytes.size());
    b.LoadFromStream(stream);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    // The stored first row is the bottom one unless the height is negative.
    int markedRow = height > 0 ? 1 : 0;
    EXPECT_EQ(b.Canvas().Pixel(0, markedRow), kDark) << height;
    EXPECT_EQ(b.Canvas().Pixel(0, 1 - markedRow), kRed) << height;
    ASSERT_TRUE(b.GetPalette());
    EXPECT_EQ(b.GetPalette()->EntryCount(), 2) << "as many entries as the file has";
    EXPECT_EQ(b.GetPalette()->Entries()[1], (TPaletteEntry{0x12, 0x34, 0x56, 0}));
    // The file lists two colors, but the table in memory is filled up to all 256, so an index
    // beyond the file's colors still finds an entry. The palette reports the shorter count.
    EXPECT_EQ(b.Handle()->ColorTable.size(), 256u);
  }
}

TEST(GfxBmp, MalformedFilesAreRefusedAndLeaveTheBitmapAlone) {
  std::vector<std::vector<std::uint8_t>> bad;
  std::vector<std::uint8_t> good = MakeBmp(SmallIndexed(2));
  // Takes each proper beginning of the 70-byte file, from 1 to 69 bytes. Zero is left out since an
  // empty stream is accepted.
  for (std::size_t n = 1; n < good.size(); ++n) bad.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  // Each variant starts from a fresh good file and spoils one thing, so a refusal can be traced to
  // that change.
  auto variant = [&](auto change) {
    TBmpFields f = SmallIndexed(2);
    change(f);
    bad.push_back(MakeBmp(f));
  };
  variant([](TBmpFields& f) { f.BitCount = 3; });
  variant([](TBmpFields& f) { f.Compression = 2; });  // RLE4 on 8-bit rows
  variant([](TBmpFields& f) { f.Compression = 4; });  // JPEG
  variant([](TBmpFields& f) { f.Compression = 1, f.Height = -2; });  // RLE top-down
  variant([](TBmpFields& f) { f.Width = 0; });
  // One more than 32767, the size used further down, where it is the lack of rows that gets the
  // file refused.
  variant([](TBmpFields& f) { f.Width = 32768; });
  variant([](TBmpFields& f) { f.Height = -32768; });
  variant([](TBmpFields& f) { f.Height = 0; });
  // The magnitude of this value does not fit in 32 signed bits, so turning a negative height
  // around before checking its range would overflow.
  variant([](TBmpFields& f) { f.Height = INT32_MIN; });
  variant([](TBmpFields& f) { f.Width = 32767, f.Height = 32767; });  // rows the stream lacks
  // One more color than 8 bits can address.
  variant([](TBmpFields& f) { f.ClrUsed = 257; });
  std::vector<std::uint8_t> magic = good;
  magic[1] = 'A';
  bad.push_back(magic);
  std::vector<std::uint8_t> offset = good;
  // The low byte of the row offset: 62 becomes 240 in a file of only 70 bytes.
  offset[10] = 0xF0;  // rows past the end
  bad.push_back(offset);
  std::vector<std::uint8_t> headerSize = good;
  // The low byte of the info header's size, changed from 40.
  headerSize[14] = 13;  // no header has this size
  bad.push_back(headerSize);

  for (const auto& bytes : bad) {
    TBitmap b;
    // A known picture is in place beforehand, so a reader that resized or wrote before it had
    // checked the file would be caught by the last two checks of the loop.
    MakeMarked(b, 1, 1);
    TBytesViewStream stream(bytes.data(), bytes.size());
    try {
      b.LoadFromStream(stream);
      FAIL() << "accepted " << bytes.size() << " bytes";
    } catch (const EInvalidGraphic& e) {
      // What is wrong follows the common part.
      EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is not valid: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Canvas().Pixel(0, 0), Marker(0, 0));
  }
}

// A V5 file's header cut to its first size bytes; masks bit-field masks
// moved behind it (4: with alpha, as BI_ALPHABITFIELDS): the V3 and V4 forms
// of the same picture.
std::vector<std::uint8_t> ShortenedHeader(const std::string& v5, std::uint32_t size, int masks) {
  const std::string file = test::ReadFile(v5);
  std::vector<std::uint8_t> in(file.begin(), file.end()), out(in.begin(), in.begin() + 14 + size);
  // In the V5 header the masks begin at 54, right behind the first 40 bytes of the header, four
  // bytes each. A short header has no room for them, so they follow it instead.
  out.insert(out.end(), in.begin() + 54, in.begin() + 54 + 4 * masks);
  const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
  // The rows are taken to begin directly behind the 124-byte header, at 138, so the helper suits
  // only sources without a color table.
  out.insert(out.end(), in.begin() + 14 + 124, in.end());
  // Offset and header size must be rewritten to fit the new layout: a 40-byte header with three
  // masks puts the rows at 66, with four masks at 70, and a 108-byte header without any at 122.
  for (int i = 0; i < 4; ++i) {
    out[10 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
    out[14 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  // Byte 30 is the low byte of the compression field; unless it changes, the header would announce
  // three masks and the fourth would not be looked for there.
  if (masks == 4) out[30] = 6;
  return out;
}

// BMP forms made by ImageMagick (tests/data/bmp/make.sh), each beside
// ImageMagick's own reading of it: RLE8, 5-6-5 and 5-5-5 bit fields, OS/2
// core headers, V5 24 bits, 32 bits and 1-5-5-5 with alpha; and the same
// pictures with V3 and V4 headers. (ImageMagick widens 4-bit channels to
// 240 rather than 255, so 4-4-4-4 is left out.)
TEST(GfxBmp, ReadsTheFormsImageMagickWritesAsItReadsThem) {
  const std::string dir = std::string(ANIMGRAPH_TEST_DATA) + "/bmp/";
  struct TCase {
    std::string Name;  // of the expected reading
    TPixelFormat Format;
    std::vector<std::uint8_t> Bytes;  // none: the file of that name
  };
  const std::vector<TCase> cases{
      {"rle8", pf8bit, {}},
      {"rle8_runs", pf8bit, {}},
      {"rgb565", pf24bit, {}},
      {"rgb555", pf24bit, {}},
      {"os2_24", pf24bit, {}},
      {"os2_8", pf4bit, {}},
      {"v4_24", pf24bit, {}},
      {"argb32", pf24bit, {}},
      {"argb1555", pf24bit, {}},
      {"rgb565", pf24bit, ShortenedHeader(dir + "rgb565.bmp", 40, 3)},
      {"v4_24", pf24bit, ShortenedHeader(dir + "v4_24.bmp", 108, 0)},
      {"argb32", pf24bit, ShortenedHeader(dir + "argb32.bmp", 108, 0)},
      {"argb32", pf24bit, ShortenedHeader(dir + "argb32.bmp", 40, 4)},
  };
  for (const auto& [name, format, file] : cases) {
    // The expected reading is plain bytes, four to a pixel in the order red, green, blue, alpha,
    // with the top row first.
    const std::string expected = test::ReadFile(dir + name + ".rgba");
    TBitmap b;
    try {
      if (file.empty()) {
        b.LoadFromFile(dir + name + ".bmp");
      } else {
        TBytesViewStream stream(file.data(), file.size());
        b.LoadFromStream(stream);
      }
    } catch (const std::exception& e) {
      // Records the failure and goes on, so one unreadable form does not hide the results of the
      // others.
      ADD_FAILURE() << name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(b.PixelFormat(), format) << name;
    // Must stop the case on a mismatch, because the loop below indexes the expected bytes by the
    // bitmap's own size.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(b.Width()) * b.Height() * 4) << name;
    TBitmapHandle mask = b.GetTransparent() ? b.MakeMask() : nullptr;
    int clear = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(expected.data()) + 4 * (y * b.Width() + x);
        // For a fully clear pixel only the mask is compared; its color is not visible and need not
        // agree with ImageMagick's.
        if (p[3] == 0) {
          ++clear;
          ASSERT_TRUE(mask != nullptr && mask->PixelColor(x, y) == clWhite) << name << " " << x << "," << y;
          continue;
        }
        ASSERT_EQ(b.Canvas().Pixel(x, y), RGB(p[0], p[1], p[2])) << name << " " << x << "," << y;
      }
    // The exact count keeps the mask checks from passing unnoticed on a sample in which no pixel
    // is clear. All three argb32 forms hold the same picture and so the same 16.
    EXPECT_EQ(clear, name == "argb32" ? 16 : name == "argb1555" ? 15 : 0) << name;
  }
}

// The forms ImageMagick does not write, byte by byte: RLE4 with its
// escapes, runs reaching past the picture, data cut short, and 2 bits.
TEST(GfxBmp, RleRunsStayInsideThePictureAndTwoBitRowsAreRead) {
  // Reads the stored indices without their colors. At 4 bits two pixels share a byte, the left one
  // in the high half; otherwise a pixel takes one byte.
  auto indicesOf = [](TBitmap& b) {
    std::vector<int> out;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        out.push_back(b.PixelFormat() == pf4bit ? (b.ScanLine(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15 : b.ScanLine(y)[x]);
    return out;
  };
  TBmpFields f;
  f.Width = 5, f.Height = 3;
  // All sixteen colors are alike, so a comparison by color would prove nothing; the cases compare
  // indices.
  f.Colors.assign(16, kDark);
  f.ClrUsed = 16;
  struct TCase {
    std::string Name;
    std::uint16_t BitCount;
    std::uint32_t Compression;
    std::vector<std::uint8_t> Data;
    std::vector<int> Expected;  // top row first
  };
  // Data runs from the bottom row up, while Expected starts at the top. In the 2-bit case 0x1B
  // splits into 0, 1, 2, 3 and the top bits of 0x40 give 1, so the first stored row becomes the
  // last five numbers. Pixels that no run reaches stay 0.
  const std::vector<TCase> cases{
      {"rle4",
       4,
       2,
       {0x07, 0x12, 0x00, 0x00,              // bottom row: 7 pixels 1, 2, ... cut at 5; end of line
        0x00, 0x03, 0x34, 0x50,              // literal 3, 4, 5, padded to a word
        0x00, 0x02, 0x01, 0x01,              // delta: one right, one up
        0x01, 0xF0, 0x00, 0x01},             // 15 at x = 4; end of bitmap
       {0, 0, 0, 0, 15, 3, 4, 5, 0, 0, 1, 2, 1, 2, 1}},
      {"rle8 past the edges",
       8,
       1,
       {0xFF, 0x07,                          // a run of 255 on a row of 5
        0x00, 0x02, 0xFF, 0xFF,              // delta far outside
        0x02, 0x09},                         // dropped: below the last row
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7}},
      {"rle8 cut in a literal run",
       8,
       1,
       {0x00, 0x00, 0x00, 0x06, 0x04, 0x05},  // end of line; 6 literal pixels, 2 there
       {0, 0, 0, 0, 0, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"2 bits", 2, 0, {0x1B, 0x40, 0, 0, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 0, 1, 2, 3, 1}},
  };
  for (const TCase& c : cases) {
    TBmpFields g = f;
    g.BitCount = c.BitCount, g.Compression = c.Compression, g.Pixels = c.Data;
    // Two bits address four colors, so table and count shrink together; sixteen would be more than
    // the depth allows.
    if (c.BitCount == 2) g.Colors.resize(4), g.ClrUsed = 4;
    std::vector<std::uint8_t> bytes = MakeBmp(g);
    TBitmap b;
    TBytesViewStream stream(bytes.data(), bytes.size());
    b.LoadFromStream(stream);
    EXPECT_EQ(indicesOf(b), c.Expected) << c.Name;
  }
}

// Bounded before a row is allocated: a 60-byte RLE file may not ask for
// 400 MB, and every reader takes the budget it is given.
TEST(GfxBmp, TheHeaderIsCheckedAgainstTheBudget) {
  TBmpFields rle = SmallIndexed(20000);
  // The data is just the end-of-bitmap mark, which is valid RLE, so the size is the only ground
  // for refusal: 20000 x 20000 pixels at one byte each.
  rle.Width = 20000, rle.Compression = 1, rle.Pixels = {0x00, 0x01};
  std::vector<std::uint8_t> bomb = MakeBmp(rle);
  std::vector<std::uint8_t> small = MakeBmp(SmallIndexed(2));  // 2 rows of 4 bytes
  test::IcoImage image;
  // Two pixels of three bytes make 6, padded to 8, so the color rows need 16 bytes; the budgets of
  // 16 and 15 lie on either side of that.
  image.Width = 2, image.Height = 2, image.Bits = 24, image.Colors.assign(4, kRed);  // 2 rows of 8 bytes
  const std::vector<std::uint8_t> ico = test::MakeIco({image});
  struct TCase {
    std::string Name;
    const std::vector<std::uint8_t>* Bytes;
    std::size_t Budget;
    bool Fits;
  };
  const std::vector<TCase> cases{
      {"rle bomb", &bomb, kDefaultMaxLoadBytes, false}, {"bmp at the budget", &small, 8, true},
      {"bmp past it", &small, 7, false},                {"icon at the budget", &ico, 16, true},
      {"icon past it", &ico, 15, false},
  };
  for (const TCase& c : cases) {
    TBytesViewStream stream(c.Bytes->data(), c.Bytes->size());
    try {
      // The address of the bytes tells which reader the case is meant for.
      if (c.Bytes == &ico) {
        TIcon icon;
        icon.MaxLoadBytes = c.Budget;
        icon.LoadFromStream(stream);
      } else {
        TBitmap b;
        // The limit has to be set before loading, as it is consulted while the header is read.
        b.MaxLoadBytes = c.Budget;
        b.LoadFromStream(stream);
      }
      EXPECT_TRUE(c.Fits) << c.Name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.Fits) << c.Name;
      // A budget refusal has its own text, which keeps it apart from the malformed files whose
      // message has a common beginning.
      EXPECT_STREQ(e.what(), "Image too large") << c.Name;
    }
  }
}

// Made by a few lines of Python with zlib: a 2x2 RGBA picture, and a 3x1
// 2-bit palette picture with the entries (1,2,3), (200,100,50), (9,9,9).
const std::uint8_t kRgbaPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24, 0x00, 0x00, 0x00,
    0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x18, 0x40, 0x34,
    0x97, 0x88, 0x9C, 0x06, 0x00, 0x36, 0xA9, 0x04, 0xE1, 0x64, 0xDB, 0x4D, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
const std::uint8_t kPalettePng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x66, 0x8E, 0xFC, 0x27, 0x00, 0x00, 0x00,
    0x09, 0x50, 0x4C, 0x54, 0x45, 0x01, 0x02, 0x03, 0xC8, 0x64, 0x32, 0x09, 0x09, 0x09, 0x8B, 0x31, 0xA5, 0x7F,
    0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x90, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x19,
    0x80, 0x00, 0x8E, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(GfxPng, WritesAndReadsBackEveryFormat) {
  for (TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b;
    MakeMarked(b, 7, 5);
    b.SetPixelFormat(format);
    TMemoryStream bytes;
    SaveBitmapToPNG(b, bytes);
    bytes.SetPosition(0);
    TBitmap c;
    LoadBitmapFromPNG(c, bytes);
    // Whatever depth was saved, the picture comes back with 24 bits, so the colors are compared
    // and not the indices.
    EXPECT_EQ(c.PixelFormat(), pf24bit);
    EXPECT_EQ(PixelsOf(c), PixelsOf(b)) << format;
  }
  test::TempDir dir;
  const std::string path = (dir / "round_trip.png").string();
  TBitmap b, c;
  MakeMarked(b, 3, 3);
  SaveBitmapToPNGFile(b, path);
  LoadBitmapFromPNGFile(c, path);
  EXPECT_EQ(PixelsOf(c), PixelsOf(b));
  // Opening for reading and creating for writing fail with different types, so callers can tell
  // them apart.
  EXPECT_THROW(LoadBitmapFromPNGFile(c, "/nonexistent/x.png"), EFOpenError);
  EXPECT_THROW(SaveBitmapToPNGFile(b, "/nonexistent/x.png"), EFCreateError);
}

// The same way: 3x2 RGBA, row 0 clear, red, clear; row 1 green, clear, blue;
// and 4x1 8-bit palette (1,2,3), (200,100,50), (0,0,0) with the last entry
// clear, pixels 2, 1, 2, 0.
const std::uint8_t kMaskedRgbaPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00,
    0x00, 0x00, 0x1A, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x00, 0x82, 0xFF, 0x40, 0xC4, 0xC9,
    0xC9, 0x09, 0x66, 0xFD, 0x67, 0x67, 0x67, 0x07, 0x31, 0xFE, 0x03, 0x00, 0x40, 0x1F, 0x06, 0x2B, 0xD8,
    0xE1, 0xE0, 0xD7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
const std::uint8_t kMaskedPalettePng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xCE, 0xE2, 0xFF, 0xFF, 0x00,
    0x00, 0x00, 0x09, 0x50, 0x4C, 0x54, 0x45, 0x01, 0x02, 0x03, 0xC8, 0x64, 0x32, 0x00, 0x00, 0x00, 0x2C,
    0xFE, 0x9D, 0x1D, 0x00, 0x00, 0x00, 0x03, 0x74, 0x52, 0x4E, 0x53, 0xFF, 0xFF, 0x00, 0xD7, 0xCA, 0x0D,
    0x41, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x60, 0x62, 0x64, 0x62, 0x00,
    0x00, 0x00, 0x14, 0x00, 0x06, 0xC4, 0x0B, 0x3C, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
    0xAE, 0x42, 0x60, 0x82};

// True stands for a transparent pixel, in the same row order as PixelsOf, so the two lists can be
// read side by side. The bitmap must not be empty, as MakeMask would then return null.
std::vector<bool> MaskOf(TBitmap& b) {
  TBitmapHandle mask = b.MakeMask();
  std::vector<bool> bits;
  for (int y = 0; y < mask->Height(); ++y)
    for (int x = 0; x < mask->Width(); ++x) bits.push_back(mask->PixelColor(x, y) == clWhite);
  return bits;
}

TEST(GfxPng, ReadsAlphaAndPalettePictures) {
  // Alpha at or above half (128) is opaque, below half (40, and 0 for the
  // blue pixel) masks; a masked pixel takes its neighbour's color. A palette
  // picture keeps its indices.
  TBitmap b;
  TBytesViewStream rgba(kRgbaPng, sizeof kRgbaPng);
  LoadBitmapFromPNG(b, rgba);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(MaskOf(b), (std::vector<bool>{false, false, true, true}));
  // The bottom row is masked; both of its pixels take the green that ends the top row.
  EXPECT_EQ(PixelsOf(b), (std::vector<TColor>{kRed, RGB(0, 255, 0), RGB(0, 255, 0), RGB(0, 255, 0)}));
  TBytesViewStream palette(kPalettePng, sizeof kPalettePng);
  // Loads into the same bitmap on purpose: format, palette and size of the earlier picture must
  // all give way.
  LoadBitmapFromPNG(b, palette);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  ASSERT_NE(b.GetPalette(), nullptr);
  EXPECT_EQ(b.GetPalette()->EntryCount(), 3);
  // The file packs its indices into 2 bits each; in memory each has a byte of its own, with the
  // same value.
  EXPECT_EQ(std::vector<int>(b.ScanLine(0), b.ScanLine(0) + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(PixelsOf(b), (std::vector<TColor>{RGB(1, 2, 3), RGB(200, 100, 50), RGB(9, 9, 9)}));
}

TEST(GfxPng, ClearPixelsBecomeTheMaskInAVisibleColor) {
  TBitmap b;
  TBytesViewStream rgba(kMaskedRgbaPng, sizeof kMaskedRgbaPng);
  LoadBitmapFromPNG(b, rgba);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(MaskOf(b), (std::vector<bool>{true, false, true, false, true, false}));
  // The first clear pixel takes the first visible color, the others the
  // visible color before them.
  const TColor green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
  EXPECT_EQ(PixelsOf(b), (std::vector<TColor>{kRed, kRed, kRed, green, green, blue}));

  // The bitmap still carries the mask of the 3 x 2 picture, which must be replaced by one for 4 x
  // 1.
  TBytesViewStream palette(kMaskedPalettePng, sizeof kMaskedPalettePng);
  LoadBitmapFromPNG(b, palette);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(MaskOf(b), (std::vector<bool>{true, false, true, false}));
  // The stored indices are 2, 1, 2, 0 with entry 2 clear. The first takes the first visible index,
  // 1, the third takes the 1 before it, and the last is visible and keeps its 0.
  EXPECT_EQ(std::vector<int>(b.ScanLine(0), b.ScanLine(0) + 4), (std::vector<int>{1, 1, 1, 0}));
}

TEST(GfxPng, BrokenPicturesAreRefusedAndLeaveTheBitmapAlone) {
  // The cuts include zero bytes: here an empty stream is an error, while the BMP reader takes it
  // for an empty bitmap.
  std::vector<std::vector<std::uint8_t>> bad;
  std::vector<std::uint8_t> good(kRgbaPng, kRgbaPng + sizeof kRgbaPng);
  // Cut before the end of the image data (the end chunk may be missing).
  for (std::size_t n = 0; n < 70; n += 3) bad.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
  std::vector<std::uint8_t> signature = good;
  signature[1] = 'Q';
  bad.push_back(signature);
  std::vector<std::uint8_t> crc = good;
  // The signature takes 8 bytes and the header chunk 21 up to the end of its data, so its checksum
  // lies at 29 to 32.
  crc[30] ^= 0xFF;  // header checksum
  bad.push_back(crc);
  std::vector<std::uint8_t> data = good;
  data[50] ^= 0x55;  // compressed stream
  bad.push_back(data);
  for (const auto& bytes : bad) {
    TBitmap b;
    MakeMarked(b, 1, 1);
    TBytesViewStream stream(bytes.data(), bytes.size());
    EXPECT_THROW(LoadBitmapFromPNG(b, stream), EInvalidGraphic) << bytes.size() << " bytes";
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Canvas().Pixel(0, 0), Marker(0, 0));
  }
  TBitmap empty;
  TMemoryStream out;
  // PNG cannot describe a picture without pixels, so saving an empty bitmap throws where
  // SaveToStream writes nothing.
  EXPECT_THROW(SaveBitmapToPNG(empty, out), EInvalidGraphic);
}

// A 68-byte file whose header asks for 16384 x 16384 RGBA (1 GiB of rows):
// no deflate stream that short can fill it, so it is refused before a row is
// allocated rather than after libpng runs out of data.
TEST(GfxPng, AHeaderLargerThanItsDataCanFillIsRefusedUpFront) {
  const std::uint8_t huge[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xC8, 0x10, 0x84, 0x00,
      0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x40, 0x05, 0x00, 0x00, 0x10, 0x00,
      0x01, 0x39, 0xBD, 0x8F, 0x65, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  TBitmap b;
  TBytesViewStream stream(huge, sizeof huge);
  try {
    LoadBitmapFromPNG(b, stream);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    // The text shows which check fired. Deflate expands at most about 1032 to 1, so 68 bytes can
    // yield some 70 KB at best, and this can be worked out from the header and the data length.
    EXPECT_STREQ(e.what(), "PNG image data too short for its size");
  }
  EXPECT_TRUE(b.GetEmpty());
}

// 32 KB of zlib data make a 16384 x 16384 1-bit gray picture, which the
// reader builds at 24 bits a pixel: 805 MB. The budget counts what is built.
TEST(GfxPng, TheBudgetCountsTheRowsBuiltNotTheBitsStored) {
  // One bit per gray pixel makes about 32 MB of rows, which this much data really can fill, so the
  // check for short data lets it through and the budget has to refuse it.
  const std::vector<std::uint8_t> bomb = test::MakeZeroPng(16384, 16384, 1, 0);
  EXPECT_LT(bomb.size(), 40000u);
  TBitmap b;
  TBytesViewStream stream(bomb.data(), bomb.size());
  try {
    LoadBitmapFromPNG(b, stream);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Image too large");
  }
  EXPECT_TRUE(b.GetEmpty());

  // 64 x 64: 12288 bytes at 24 bits, 4096 at 8 (a palette picture).
  struct TCase {
    int ColorType;
    std::size_t Budget;
    bool Fits;
  };
  // Color type 0 is gray, built at three bytes a pixel: 64 x 64 x 3 is 12288. Type 3 uses a
  // palette and keeps one byte: 4096. Both store only 512 bytes of pixel bits, and each budget is
  // tried exactly and one short.
  for (const TCase& c : {TCase{0, 12288, true}, TCase{0, 12287, false}, TCase{3, 4096, true}, TCase{3, 4095, false}}) {
    const std::vector<std::uint8_t> bytes = test::MakeZeroPng(64, 64, 1, c.ColorType);
    TBitmap picture;
    picture.MaxLoadBytes = c.Budget;
    TBytesViewStream in(bytes.data(), bytes.size());
    if (c.Fits) {
      EXPECT_NO_THROW(LoadBitmapFromPNG(picture, in)) << c.ColorType << " " << c.Budget;
    } else {
      EXPECT_THROW(LoadBitmapFromPNG(picture, in), EInvalidGraphic) << c.ColorType << " " << c.Budget;
    }
  }
}

}  // namespace
}  // namespace animgraph
