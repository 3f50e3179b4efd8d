// The software graphics layer: colors, palettes, pixel maps, device contexts,
// raster transfers and the canvas.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/base/exception.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/palette.h"

namespace animgraph {
namespace {

// Checks drawing results pixel by pixel, against values worked out by hand or by a small model
// inside the test. TSurface ties a pixel map to a memory context: a test draws through the context
// and reads the result back from the map. Marked surfaces give neighboring pixels different
// colors, so a transfer that picks the wrong source pixel shows up as a wrong color. Calls that
// fail report through a last error kept per thread, so it is reset before a call whose code is
// checked. The screen context is shared between callers, so a test that changes its depth has to
// put it back.
constexpr TColor kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr TColor kDark = RGB(0x12, 0x34, 0x56), kLight = RGB(0xF0, 0x0F, 0xAA);

// A distinct color for every pixel position.
TColor Marker(int x, int y) { return RGB(static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(100 + y), 7); }

// Color table entry i is a distinct marker color.
void SetMarkerTable(TPixelMap& map) {
  for (std::size_t i = 0; i < map.ColorTable.size(); ++i) {
    // The column runs from 0 to 99 and the row from 0 to 2, so even a table of 256 entries has no
    // repeats: entry 205 becomes Marker(5, 2).
    TColor c = Marker(static_cast<int>(i % 100), static_cast<int>(i / 100));
    // The table stores blue first, hence the reversed order of the components.
    map.ColorTable[i] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
}

// A tag that selects the marker constructor of TSurface. An int does not convert to it, so
// TSurface(3, 1, 24, kLight) can only mean the filling constructor, while kMarked matches the
// other one exactly.
enum TPattern { kMarked };

// A pixel map selected into a memory context of its own.
struct TSurface {
  // Declared before the context, so the map exists when its address is handed over and is
  // destroyed after the context.
  TPixelMap Map;
  TDeviceContext DC{TDeviceContext::dcMemory};
  TSurface(int width, int height, int bitsPerPixel, TColor fill = clBlack) : Map(width, height, bitsPerPixel) {
    // Makes a clear bit read as black and a set bit as white. The table has to be in place before
    // Fill, which goes through it to turn a color into a bit.
    if (bitsPerPixel == 1) Map.ColorTable = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
    DC.SelectBitmap(&Map);
    Fill(fill);
  }
  // Every pixel a different color: Marker(x, y) for direct depths; for 8
  // bits index y * width + x of a marker color table.
  TSurface(TPattern, int width, int height, int bitsPerPixel) : Map(width, height, bitsPerPixel) {
    DC.SelectBitmap(&Map);
    // Indices are written straight into the rows, without any color matching. They wrap after 255,
    // so colors are distinct for up to 256 pixels; the largest marked surface here, 50 x 2, needs
    // 100.
    if (bitsPerPixel == 8) {
      SetMarkerTable(Map);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Map.Row(y)[x] = static_cast<std::uint8_t>((y * width + x) % 256);
      return;
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Map.SetPixelColor(x, y, Marker(x, y));
  }
  // Writes to the map itself, so a clip rectangle set on the context does not limit it. On indexed
  // maps the color goes through the table as it is now, so a changed table calls for a new fill.
  void Fill(TColor color) {
    for (int y = 0; y < Map.Height(); ++y)
      for (int x = 0; x < Map.Width(); ++x) Map.SetPixelColor(x, y, color);
  }
  TColor At(int x, int y) const { return Map.PixelColor(x, y); }
};

TEST(GfxColors, SystemColorsResolveAndPlainColorsKeepTheirLowBytes) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
  EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
  EXPECT_EQ(ColorToRGB(clGrayText), RGB(128, 128, 128));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clBtnHighlight), clWhite);
  // A top byte that does not mark a system color is dropped: 0x05AA0FF0 resolves to 0x00AA0FF0.
  EXPECT_EQ(ColorToRGB(kLight | 0x05000000), kLight);
  // An index outside the system colors gives black instead of an error.
  EXPECT_EQ(GetSysColor(-1), clBlack);
  EXPECT_EQ(GetSysColor(1000), clBlack);
}

TEST(GfxPalette, NearestEntryEntriesAndTheVgaColors) {
  TPalette p({{0, 0, 0, 0}, {200, 0, 0, 0}, {200, 0, 0, PC_NOCOLLAPSE}, {0, 0, 250, 0}});
  EXPECT_EQ(p.NearestIndex(RGB(190, 10, 0)), 1) << "the first of equal entries";
  // The blue channel decides: 128 is 122 away from the entry with 250 but 128 away from black, so
  // entry 3 wins narrowly.
  EXPECT_EQ(p.NearestIndex(RGB(0, 0, 128)), 3);
  EXPECT_EQ(TPalette({}).NearestIndex(kRed), -1);
  TPaletteEntry out[4];
  // Ten entries are asked for from index 2, but only two are left, so the count is cut to 2. A
  // start at or past the end, or below zero, copies nothing.
  EXPECT_EQ(p.GetEntries(2, 10, out), 2);
  EXPECT_EQ(out[1].peBlue, 250);
  EXPECT_EQ(p.GetEntries(4, 1, out), 0);
  EXPECT_EQ(p.GetEntries(-1, 1, out), 0);
  // A palette is limited to what an 8-bit index can address, 256 entries, so 257 are refused.
  EXPECT_THROW(TPalette(std::vector<TPaletteEntry>(257)), EInvalidGraphicOperation);

  const TPalette& vga = SystemPalette16();
  ASSERT_EQ(vga.EntryCount(), 16);
  EXPECT_EQ(vga.Entries()[0], (TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(vga.Entries()[7], (TPaletteEntry{192, 192, 192, 0}));
  EXPECT_EQ(vga.Entries()[9], (TPaletteEntry{255, 0, 0, 0}));
  EXPECT_EQ(vga.Entries()[15], (TPaletteEntry{255, 255, 255, 0}));
}

TEST(GfxObjects, ObjectTypeIsKnownOnlyWhileTheObjectLives) {
  // Addresses kept as numbers: the objects are gone when they are asked about.
  std::uintptr_t map, copy, palette, dc;
  auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
  {
    TPixelMap m(2, 2, 24);
    // A copy has to become known under its own address, and be forgotten on its own too.
    TPixelMap c(m);
    TPalette p({{1, 2, 3, 0}});
    auto d = CreateCompatibleDC(nullptr);
    map = address(&m), copy = address(&c), palette = address(&p), dc = address(d.get());
    EXPECT_EQ(GetObjectType(&m), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(&c), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(&p), OBJ_PAL);
    EXPECT_EQ(GetObjectType(d.get()), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(GetScreenDC()), OBJ_DC);
  }
  // The lookup has to work from the address alone: the objects are dead, so nothing at these
  // addresses may be read.
  for (std::uintptr_t gone : {map, copy, palette, dc})
    EXPECT_EQ(GetObjectType(reinterpret_cast<const void*>(gone)), OBJ_NONE);
  EXPECT_EQ(GetObjectType(nullptr), OBJ_NONE);
  // A live address that belongs to no graphics object is answered in the same way as a dead one.
  int local = 0;
  EXPECT_EQ(GetObjectType(&local), OBJ_NONE);
}

TEST(GfxPixelMap, RowsAreAlignedAndBadShapesAreRefused) {
  struct Case {
    int width, bpp, stride;
    std::size_t tableSize;
  };
  // Rows are padded to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8, and 3 pixels of 24
  // bits need 9 and take 12. Indexed depths get 2 to the power of the depth table entries, direct
  // ones none.
  for (Case c : {Case{1, 1, 4, 2}, Case{33, 1, 8, 2}, Case{9, 4, 8, 16}, Case{5, 8, 8, 256}, Case{3, 24, 12, 0},
                 Case{3, 32, 12, 0}}) {
    TPixelMap m(c.width, 2, c.bpp);
    EXPECT_EQ(m.Stride(), c.stride) << c.width << "x" << c.bpp;
    EXPECT_EQ(m.ColorTable.size(), c.tableSize);
    EXPECT_EQ(m.Bits().size(), static_cast<std::size_t>(2 * c.stride));
  }
  // 16 bits is refused along with the odd depths; the accepted ones are 1, 4, 8, 24 and 32.
  for (int bpp : {0, 2, 16, 64}) EXPECT_THROW(TPixelMap(1, 1, bpp), EInvalidGraphicOperation) << bpp;
  EXPECT_THROW(TPixelMap(-1, 1, 24), EInvalidGraphicOperation);
  // The size has to be computed in 64 bits: 65536 x 65536 x 4 is 2^34 bytes, which would wrap to 0
  // in 32 bits and pass as an empty map. In the next case the row length alone already exceeds an
  // int.
  EXPECT_THROW(TPixelMap(65536, 65536, 32), EOutOfMemory);
  EXPECT_THROW(TPixelMap(0x7FFFFFFF, 1, 32), EOutOfMemory);
  try {
    // 40000 rows of 120000 bytes make 4.8 billion bytes, just above what 32 bits can count.
    TPixelMap(40000, 40000, 24);
    FAIL();
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
}

TEST(GfxPixelMap, CreateBitmapReadsRowsPaddedTo16Bits) {
  // Width 1: one byte of pixel and one of padding per row.
  const std::uint8_t narrow[] = {0x80, 0xFF, 0x00, 0xFF, 0x80, 0x00};
  TBitmapHandle a = CreateBitmap(1, 3, 1, 1, narrow);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->PixelColor(0, 0), clWhite);
  EXPECT_EQ(a->PixelColor(0, 1), clBlack);
  EXPECT_EQ(a->PixelColor(0, 2), clWhite);
  // Width 17: three bytes of pixels padded to four.
  const std::uint8_t wide[] = {0xAA, 0xAA, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00};
  TBitmapHandle b = CreateBitmap(17, 2, 1, 1, wide);
  ASSERT_TRUE(b);
  for (int x = 0; x < 17; ++x) EXPECT_EQ(b->PixelColor(x, 0), x % 2 == 0 ? clWhite : clBlack) << x;
  for (int x = 0; x < 17; ++x) EXPECT_EQ(b->PixelColor(x, 1), x == 16 ? clWhite : clBlack) << x;
  // Without initial bits the bitmap starts out zeroed.
  TBitmapHandle zero = CreateBitmap(4, 4, 1, 8, nullptr);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->Row(3)[3], 0);

  struct Bad {
    int width, height, planes, bpp;
  };
  // In turn: no width, a negative height, a second plane and an unsupported depth. The error is
  // cleared first, so a code left over from an earlier case cannot satisfy the check.
  for (Bad c : {Bad{0, 1, 1, 1}, Bad{1, -1, 1, 1}, Bad{1, 1, 2, 1}, Bad{1, 1, 1, 3}}) {
    SetLastError(0);
    EXPECT_FALSE(CreateBitmap(c.width, c.height, c.planes, c.bpp, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(SystemErrorMessage(ERROR_INVALID_PARAMETER), "The parameter is incorrect.");
  EXPECT_EQ(SystemErrorMessage(ERROR_INVALID_HANDLE), "The handle is invalid.");
  EXPECT_EQ(SystemErrorMessage(ERROR_NOT_ENOUGH_MEMORY),
            "Not enough memory resources are available to process this command.");
  // An unknown code gives an empty text, not an error.
  EXPECT_EQ(SystemErrorMessage(12345), "");
}

TEST(GfxDevice, ScreenCapsAndClipBox) {
  HDC screen = GetScreenDC();
  ASSERT_EQ(screen, GetScreenDC());
  ASSERT_TRUE(screen->Bitmap());
  EXPECT_EQ(screen->Bitmap()->Width(), 1920);
  EXPECT_EQ(screen->Bitmap()->BitsPerPixel(), 24);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  // The depth set here reaches other users of the screen, so it is put back to 24 below. The check
  // in between is an EXPECT, which lets the reset run even when it fails.
  SetScreenBitsPerPixel(8);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  SetScreenBitsPerPixel(24);

  auto dc = CreateCompatibleDC(screen);
  ASSERT_TRUE(dc);
  EXPECT_EQ(dc->Kind(), TDeviceContext::dcMemory);
  EXPECT_TRUE(dc->ClipBox().IsEmpty()) << "no bitmap, nothing to draw on";
  TPixelMap map(10, 6, 8);
  dc->SelectBitmap(&map);
  EXPECT_EQ(GetDeviceCaps(dc.get(), BITSPIXEL), 8);
  EXPECT_EQ(dc->ClipBox(), (TRect{0, 0, 10, 6}));
  // The clip box is the clip rectangle cut to the bitmap: {-5, 2, 4, 100} on a 10 x 6 map leaves
  // {0, 2, 4, 6}.
  dc->SetClipRect({-5, 2, 4, 100});
  EXPECT_EQ(dc->ClipBox(), (TRect{0, 2, 4, 6}));
  // This rectangle misses the bitmap altogether. The result must be empty and must not fall back
  // to the whole bitmap, which is what an empty clip rectangle stands for.
  dc->SetClipRect({20, 0, 30, 6});
  EXPECT_TRUE(dc->ClipBox().IsEmpty());

  TBitmapHandle compatible = CreateCompatibleBitmap(dc.get(), 3, 2);
  ASSERT_TRUE(compatible);
  // The depth is that of the device, not the 8 bits of the map selected into the context.
  EXPECT_EQ(compatible->BitsPerPixel(), kDeviceBitsPerPixel);
  SetLastError(0);
  EXPECT_FALSE(CreateCompatibleBitmap(dc.get(), 0, 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(GfxDevice, LastErrorBelongsToTheThread) {
  SetLastError(ERROR_INVALID_HANDLE);
  // Starts at 1, so the 0 checked below must have been written by the new thread, whose last error
  // starts out clear. The join comes before the read, so the two threads do not race on this
  // variable.
  std::uint32_t seen = 1;
  std::thread([&] { seen = GetLastError(); }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GfxRaster, RopsCombineRgbValues) {
  struct Case {
    std::uint32_t rop;
    TColor expected;
  };
  // With kDark as 0x563412 and kLight as 0xAA0FF0, the combined values are 0xFE3FF2 for SRCPAINT,
  // 0x020410 for SRCAND and 0xFC3BE2 for SRCINVERT. The mask on the inverted color clears the top
  // byte, which ~ would otherwise set.
  for (Case c : {Case{SRCCOPY, kLight}, Case{SRCPAINT, kDark | kLight}, Case{SRCAND, kDark & kLight},
                 Case{SRCINVERT, kDark ^ kLight}, Case{NOTSRCCOPY, ~kLight & 0xFFFFFF}, Case{BLACKNESS, clBlack},
                 Case{WHITENESS, clWhite}}) {
    for (int bpp : {24, 32}) {
      TSurface dst(3, 1, bpp, kDark), src(3, 1, 24, kLight);
      // Only the middle pixel is drawn, so a write that spills over on either side changes a
      // neighbor checked below.
      EXPECT_TRUE(BitBlt(&dst.DC, 1, 0, 1, 1, &src.DC, 0, 0, c.rop));
      EXPECT_EQ(dst.At(1, 0), c.expected) << std::hex << c.rop << " onto " << std::dec << bpp;
      EXPECT_EQ(dst.At(0, 0), kDark);
      EXPECT_EQ(dst.At(2, 0), kDark);
    }
  }
  TSurface dst(2, 2, 24, kDark);
  EXPECT_TRUE(BitBlt(&dst.DC, 0, 0, 2, 2, nullptr, 0, 0, WHITENESS)) << "no source needed";
  EXPECT_EQ(dst.At(1, 1), clWhite);
}

TEST(GfxRaster, IndexedDestinationTakesTheNearestEntry) {
  TSurface src(2, 1, 24);
  src.Map.SetPixelColor(0, 0, RGB(250, 10, 10));
  src.Map.SetPixelColor(1, 0, RGB(10, 10, 200));
  for (int bpp : {4, 8}) {
    TSurface dst(2, 1, bpp);
    // Apart from red at 2 and blue at 5 the table is green, so the near-red and near-blue sources
    // each have one clear match. The pixels still hold indices from the constructor's fill, but
    // the first transfer overwrites both.
    std::fill(dst.Map.ColorTable.begin(), dst.Map.ColorTable.end(), TRGBQuad{0, 255, 0, 0});
    dst.Map.ColorTable[2] = {0, 0, 255, 0};
    dst.Map.ColorTable[5] = {255, 0, 0, 0};
    ASSERT_TRUE(BitBlt(&dst.DC, 0, 0, 2, 1, &src.DC, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), kRed);
    EXPECT_EQ(dst.At(1, 0), kBlue);
    // The operation works on the colors behind the indices and matches the result again. Black is
    // not in this table, so a green entry is taken.
    ASSERT_TRUE(BitBlt(&dst.DC, 0, 0, 2, 1, &src.DC, 0, 0, SRCINVERT));  // red ^ red, blue ^ blue
    EXPECT_EQ(dst.At(0, 0), kGreen) << "black is nearest to green here";
  }
}

TEST(GfxRaster, MonochromeConversionRules) {
  // A monochrome source paints 0 in the destination's text color and 1 in
  // its background color.
  TSurface mono(2, 1, 1);
  // The leftmost pixel is the top bit of the byte, so 0x40 sets pixel 1.
  mono.Map.Row(0)[0] = 0x40;  // pixel 1 set
  TSurface color(2, 1, 24);
  color.DC.SetTextColor(kRed);
  color.DC.SetBkColor(kBlue);
  ASSERT_TRUE(BitBlt(&color.DC, 0, 0, 2, 1, &mono.DC, 0, 0, SRCCOPY));
  EXPECT_EQ(color.At(0, 0), kRed);
  EXPECT_EQ(color.At(1, 0), kBlue);

  // A monochrome destination takes 1 where the source has the source
  // context's background color.
  TSurface source(3, 1, 24);
  source.Map.SetPixelColor(0, 0, kGreen);
  source.Map.SetPixelColor(1, 0, kDark);
  source.Map.SetPixelColor(2, 0, clWhite);
  // Only pixel 1 has this background color, which gives the bits 010. White at pixel 2 becomes 0,
  // as brightness plays no part in the conversion.
  source.DC.SetBkColor(kDark);
  TSurface target(3, 1, 1);
  ASSERT_TRUE(BitBlt(&target.DC, 0, 0, 3, 1, &source.DC, 0, 0, SRCCOPY));
  // The mask keeps the top three bits, the pixels that exist; the rest of the byte is padding
  // whose content is left open.
  EXPECT_EQ(target.Map.Row(0)[0] & 0xE0, 0x40);
  // The inversion applies to the converted bits: 010 turns into 101, which is 0xA0.
  ASSERT_TRUE(BitBlt(&target.DC, 0, 0, 3, 1, &source.DC, 0, 0, NOTSRCCOPY));
  EXPECT_EQ(target.Map.Row(0)[0] & 0xE0, 0xA0);

  // Monochrome to monochrome keeps the bits, whatever the colors.
  TSurface bits(3, 1, 1);
  bits.Map.Row(0)[0] = 0xA0;
  // Red matches neither black nor white, so a conversion by background color would clear every bit
  // and the check would fail.
  bits.DC.SetBkColor(kRed);
  target.DC.SetTextColor(kGreen);
  ASSERT_TRUE(BitBlt(&target.DC, 0, 0, 3, 1, &bits.DC, 0, 0, SRCCOPY));
  EXPECT_EQ(target.Map.Row(0)[0] & 0xE0, 0xA0);
  ASSERT_TRUE(BitBlt(&target.DC, 0, 0, 3, 1, &bits.DC, 0, 0, SRCAND));
  EXPECT_EQ(target.Map.Row(0)[0] & 0xE0, 0xA0);
  ASSERT_TRUE(BitBlt(&target.DC, 0, 0, 3, 1, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(target.Map.Row(0)[0] & 0xE0, 0xE0);
}

TEST(GfxRaster, StretchingPicksNearestSourcePixels) {
  struct Case {
    int sourceLength, length;
    std::vector<int> picks;
  };
  // Destination pixel i picks source pixel i * source / length, rounded down. From 4 to 6, pixel 2
  // takes 8 / 6 = 1 and pixel 5 takes 20 / 6 = 3.
  for (const Case& c : {Case{4, 6, {0, 0, 1, 2, 2, 3}}, Case{5, 2, {0, 2}}, Case{3, 3, {0, 1, 2}},
                        Case{2, 5, {0, 0, 0, 1, 1}}}) {
    // Both directions, from a direct and from an indexed source.
    for (int bpp : {24, 8}) {
      TSurface src(kMarked, c.sourceLength, c.sourceLength, bpp);
      TSurface dst(c.length, c.length, 24);
      ASSERT_TRUE(StretchBlt(&dst.DC, 0, 0, c.length, c.length, &src.DC, 0, 0, c.sourceLength, c.sourceLength, SRCCOPY));
      for (int y = 0; y < c.length; ++y)
        for (int x = 0; x < c.length; ++x)
          ASSERT_EQ(dst.At(x, y), src.At(c.picks[static_cast<std::size_t>(x)], c.picks[static_cast<std::size_t>(y)]))
              << c.sourceLength << "->" << c.length << " at " << x << "," << y << " from " << bpp;
    }
  }
}

// What a transfer must do, pixel by pixel: dst pixels inside the clip box
// whose picked source pixel lies inside the source take it.
void ExpectModelTransfer(const TSurface& before, const TSurface& after, const TSurface& src, const TRect& clip, int x,
                         int y, int w, int h, int sx, int sy, int sw, int sh) {
  for (int py = 0; py < after.Map.Height(); ++py)
    for (int px = 0; px < after.Map.Width(); ++px) {
      // Pixels the transfer must not touch are compared with the untouched copy.
      TColor expected = before.At(px, py);
      bool inside = px >= x && px < x + w && py >= y && py < y + h && px >= clip.Left && px < clip.Right &&
                    py >= clip.Top && py < clip.Bottom;
      if (inside) {
        // The offset into the area is scaled first and the source start added afterwards. The
        // product is never negative here, so the division rounds down even when sx is below zero:
        // with x = -3, w = 12, sx = -1 and sw = 7, column 2 picks -1 + 5 * 7 / 12 = 1. The 64-bit
        // product leaves no room for overflow.
        std::int64_t qx = sx + static_cast<std::int64_t>(px - x) * sw / w;
        std::int64_t qy = sy + static_cast<std::int64_t>(py - y) * sh / h;
        if (qx >= 0 && qx < src.Map.Width() && qy >= 0 && qy < src.Map.Height())
          expected = src.At(static_cast<int>(qx), static_cast<int>(qy));
      }
      // A failed ASSERT leaves this helper only; the calling test goes on with its next case.
      ASSERT_EQ(after.At(px, py), expected) << "pixel " << px << "," << py;
    }
}

TEST(GfxRaster, TransfersClipAtEveryEdge) {
  struct Case {
    int x, y, w, h, sx, sy, sw, sh;
    TRect clip;
  };
  const Case cases[] = {
      {0, 0, 5, 4, 0, 0, 5, 4, {}},          // all of it
      {-2, -1, 5, 4, 0, 0, 5, 4, {}},        // off the top left
      {4, 3, 5, 4, 0, 0, 5, 4, {}},          // off the bottom right
      {1, 1, 5, 4, -2, -1, 5, 4, {}},        // source starts before its bitmap
      {0, 0, 6, 5, 2, 1, 6, 5, {}},          // source runs past its bitmap
      {0, 0, 6, 5, 0, 0, 6, 5, {1, 1, 4, 3}},  // clip rectangle inside
      {-3, -3, 12, 10, -1, -2, 7, 5, {2, 0, 6, 6}},  // stretched, clipped, source partly outside
      {2, 1, 3, 2, 0, 0, 5, 4, {0, 0, 3, 6}},        // shrunk and clipped on the right
      {0, 0, 6, 6, 4, 3, 2, 2, {}},                  // source ends on the last pixel
      {0, 0, 6, 6, 5, 4, 2, 2, {}},                  // source entirely outside
  };
  // The destination is 7 x 6 and the source 5 x 4. Parts outside either one are skipped without
  // shifting or rescaling the rest, and the call still reports success, even when no pixel is
  // drawn.
  for (const Case& c : cases) {
    for (int srcBpp : {24, 8}) {
      for (int dstBpp : {24, 32}) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " from " << srcBpp << " to " << dstBpp);
        TSurface src(kMarked, 5, 4, srcBpp);
        TSurface before(7, 6, dstBpp, kDark), dst(7, 6, dstBpp, kDark);
        dst.DC.SetClipRect(c.clip);
        ASSERT_TRUE(StretchBlt(&dst.DC, c.x, c.y, c.w, c.h, &src.DC, c.sx, c.sy, c.sw, c.sh, SRCCOPY));
        // An empty clip rectangle means no clipping, so the model gets the whole destination
        // instead.
        TRect clip = c.clip.IsEmpty() ? TRect{0, 0, 7, 6} : c.clip;
        ExpectModelTransfer(before, dst, src, clip, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh);
      }
    }
  }
}

TEST(GfxRaster, FastRowsStopAtTheAreaEdge) {
  // Odd widths, one pixel short of the map's end: the pixel past the area
  // keeps its color though rows are written in whole words.
  for (int bpp : {8, 24}) {
    for (int width : {1, 2, 3, 7, 33}) {
      TSurface src(kMarked, width, 2, bpp);
      TSurface dst(width + 1, 2, 24, kDark);
      ASSERT_TRUE(BitBlt(&dst.DC, 0, 0, width, 1, &src.DC, 0, 0, SRCCOPY));
      // One source pixel is spread over the row, so the stretching path is held to the same edge
      // as the plain copy above.
      ASSERT_TRUE(StretchBlt(&dst.DC, 0, 1, width, 1, &src.DC, 0, 1, 1, 1, SRCCOPY));
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(dst.At(x, 0), src.At(x, 0)) << width;
        ASSERT_EQ(dst.At(x, 1), src.At(0, 1)) << width;
      }
      EXPECT_EQ(dst.At(width, 0), kDark) << width;
      EXPECT_EQ(dst.At(width, 1), kDark) << width;
    }
  }
}

TEST(GfxRaster, OverlappingTransferWithinOneBitmapReadsTheOldPixels) {
  for (int bpp : {24, 8}) {
    TSurface s(kMarked, 6, 1, bpp);
    // The colors are saved before the transfer, because source and destination are the same map.
    // Copying left to right in place would smear pixel 0 over the whole row.
    std::vector<TColor> old;
    for (int x = 0; x < 6; ++x) old.push_back(s.At(x, 0));
    ASSERT_TRUE(BitBlt(&s.DC, 1, 0, 5, 1, &s.DC, 0, 0, SRCCOPY));
    for (int x = 1; x < 6; ++x) EXPECT_EQ(s.At(x, 0), old[static_cast<std::size_t>(x - 1)]) << bpp << " at " << x;
  }
}

TEST(GfxRaster, MaskedTransferKeepsTheDestinationWhereTheMaskIsSet) {
  // Mask over the 4x2 source: 1 (keep) on a checkerboard.
  const std::uint8_t maskRows[] = {0xA0, 0x00, 0x50, 0x00};
  TBitmapHandle maskMap = CreateBitmap(4, 2, 1, 1, maskRows);
  TDeviceContext maskDC(TDeviceContext::dcMemory);
  maskDC.SelectBitmap(maskMap.get());
  // The same checkerboard as the mask bytes: 0xA0 keeps pixels 0 and 2 of row 0, and 0x50 keeps 1
  // and 3 of row 1.
  auto keeps = [](int sx, int sy) { return (sx + sy) % 2 == 0; };
  struct Case {
    int w, h, sw, sh;
  };
  for (Case c : {Case{4, 2, 4, 2}, Case{8, 4, 4, 2}, Case{6, 3, 4, 2}, Case{2, 1, 4, 2}}) {
    for (int srcBpp : {8, 24}) {
      for (int dstBpp : {24, 8}) {
        if (dstBpp == 8 && srcBpp == 24) continue;
        TSurface src(kMarked, 4, 2, srcBpp);
        TSurface dst(9, 5, dstBpp);
        if (dstBpp == 8) {
          // An 8-bit destination that holds every source color exactly.
          SetMarkerTable(dst.Map);
          // Entry 255 is free for the background because the 4 x 2 source uses only indices 0 to
          // 7.
          dst.Map.ColorTable[255] = {GetBValue(kDark), GetGValue(kDark), GetRValue(kDark), 0};
        }
        // Needed after the table change: the constructor filled the map while the old table was in
        // place.
        dst.Fill(kDark);
        ASSERT_TRUE(MaskedStretchTransfer(&dst.DC, 1, 1, c.w, c.h, &src.DC, 0, 0, c.sw, c.sh, &maskDC, 0, 0));
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 9; ++x) {
            TColor expected = kDark;
            if (x >= 1 && x < 1 + c.w && y >= 1 && y < 1 + c.h) {
              // The mask is stretched together with the source, so one picked position serves
              // both. For 8 x 4 from 4 x 2, destination column 5 picks 4 * 4 / 8 = 2.
              int sx = (x - 1) * c.sw / c.w, sy = (y - 1) * c.sh / c.h;
              if (!keeps(sx, sy)) expected = src.At(sx, sy);
            }
            ASSERT_EQ(dst.At(x, y), expected) << c.w << "x" << c.h << " " << srcBpp << "->" << dstBpp << " at " << x
                                              << "," << y;
          }
      }
    }
  }
}

TEST(GfxRaster, MaskedTransferOverWideMaskRuns) {
  // Whole bytes of kept and drawn pixels, and mixed ones, read from aligned
  // and unaligned mask offsets, stretched and not.
  const std::uint8_t rows[] = {0xFF, 0x00, 0xF0, 0x0F, 0x81, 0x00, 0xFF, 0x00,
                               0x00, 0xFF, 0x3C, 0x00, 0xFF, 0x55, 0x00, 0x00};
  TBitmapHandle maskMap = CreateBitmap(64, 2, 1, 1, rows);
  TDeviceContext maskDC(TDeviceContext::dcMemory);
  maskDC.SelectBitmap(maskMap.get());
  struct Case {
    int x, w, sx, sw, mx;
  };
  // The cases cover an aligned start, an unaligned mask start at 5, a doubled width, and a run
  // that leaves the mask: from 21 over 45 pixels it reaches 65, while the mask ends at 63.
  for (Case c : {Case{0, 40, 0, 40, 0}, Case{1, 37, 3, 37, 5}, Case{2, 40, 0, 20, 8}, Case{0, 45, 2, 45, 21}}) {
    for (int bpp : {8, 24}) {
      TSurface src(kMarked, 50, 2, bpp);
      TSurface dst(50, 2, 24, kDark);
      ASSERT_TRUE(MaskedStretchTransfer(&dst.DC, c.x, 0, c.w, 2, &src.DC, c.sx, 0, c.sw, 2, &maskDC, c.mx, 0));
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 50; ++x) {
          TColor expected = kDark;
          if (x >= c.x && x < c.x + c.w) {
            int sx = c.sx + (x - c.x) * c.sw / c.w;
            // The mask start corresponds to the start of the source area, so only the distance
            // walked within that area is added.
            int m = c.mx + sx - c.sx;
            // Past the mask's 64 columns the destination is kept. Inside, each row has 8 bytes
            // with the leftmost pixel in the top bit: m = 13 is bit 2 of byte 1.
            bool keep = m >= 64 || ((rows[y * 8 + m / 8] >> (7 - m % 8)) & 1);
            if (!keep) expected = src.At(sx, y);
          }
          ASSERT_EQ(dst.At(x, y), expected) << "mask from " << c.mx << " at " << x << "," << y << " from " << bpp;
        }
    }
  }
}

TEST(GfxRaster, MaskOffsetFollowsTheSourceOffset) {
  // Source area from (2, 1); the mask is read from (0, 0) for that corner.
  TSurface src(kMarked, 4, 3, 24);
  const std::uint8_t maskRows[] = {0x80, 0x00, 0x00, 0x00};  // only (0, 0) keeps
  TBitmapHandle maskMap = CreateBitmap(2, 2, 1, 1, maskRows);
  TDeviceContext maskDC(TDeviceContext::dcMemory);
  maskDC.SelectBitmap(maskMap.get());
  TSurface dst(2, 2, 24, kDark);
  ASSERT_TRUE(MaskedStretchTransfer(&dst.DC, 0, 0, 2, 2, &src.DC, 2, 1, 2, 2, &maskDC, 0, 0));
  EXPECT_EQ(dst.At(0, 0), kDark);
  // Source (3, 1) is paired with mask bit (1, 0), which is clear. Using the source position as the
  // mask position would fall outside the 2 x 2 mask.
  EXPECT_EQ(dst.At(1, 0), Marker(3, 1));
  EXPECT_EQ(dst.At(0, 1), Marker(2, 2));
  EXPECT_EQ(dst.At(1, 1), Marker(3, 2));
}

TEST(GfxRaster, FailuresAndEmptyTransfers) {
  TSurface src(2, 2, 24, kLight), dst(2, 2, 24, kDark);
  // A memory context without a bitmap; as destination or as source it makes the transfer fail.
  TDeviceContext bare(TDeviceContext::dcMemory);
  SetLastError(0);
  EXPECT_FALSE(BitBlt(&bare, 0, 0, 1, 1, &src.DC, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(BitBlt(&dst.DC, 0, 0, 1, 1, &bare, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(&dst.DC, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  SetLastError(0);
  // An operation code that is not known is a bad parameter, unlike the missing bitmap above, which
  // is a bad handle.
  EXPECT_FALSE(BitBlt(&dst.DC, 0, 0, 1, 1, &src.DC, 0, 0, 0x12345678));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(MaskedStretchTransfer(&dst.DC, 0, 0, 1, 1, &src.DC, 0, 0, 1, 1, nullptr, 0, 0));
  // A zero or negative size, of the destination in BitBlt and of the source in StretchBlt, counts
  // as success with nothing drawn. The pixel check after the loop confirms that kDark survives.
  for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}}) {
    EXPECT_TRUE(BitBlt(&dst.DC, 0, 0, w, h, &src.DC, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(&dst.DC, 0, 0, 2, 2, &src.DC, 0, 0, w, h, SRCCOPY));
  }
  EXPECT_EQ(dst.At(0, 0), kDark);
  // Start plus size exceeds 32 bits here, so the edges have to be computed in a wider type. In the
  // next call the right edge is -0x7FFFFFFF + 0x7FFFFFFF = 0, so the area ends just before the
  // first column.
  EXPECT_TRUE(StretchBlt(&dst.DC, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, &src.DC, 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(StretchBlt(&dst.DC, -0x7FFFFFFF, 0, 0x7FFFFFFF, 2, &src.DC, -0x7FFFFFFF, 0, 0x7FFFFFFF, 2, SRCCOPY));
}

TEST(GfxRaster, FillSolidRectIsClippedOnEveryDepth) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    TSurface s(6, 4, bpp, clBlack);  // red as the one table entry that fits
    if (bpp == 4 || bpp == 8) s.Map.ColorTable[3] = {0, 0, 255, 0};
    if (bpp == 1) s.Map.ColorTable[1] = {0, 0, 255, 0};
    // The clip rectangle and the fill rectangle overlap in columns 0 to 2 and rows 1 to 3, which
    // is what the loop expects to be red.
    s.DC.SetClipRect({0, 1, 5, 4});
    // Indexed depths get a color slightly off red and must settle on the red entry. Direct depths
    // would store that color unchanged, so they get exact red.
    FillSolidRect(&s.DC, {-2, 0, 3, 10}, bpp <= 8 ? RGB(250, 9, 0) : kRed);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(s.At(x, y), (x < 3 && y >= 1) ? kRed : clBlack) << bpp << " at " << x << "," << y;
  }
}

TEST(GfxCanvas, EveryDrawingCallSendsOneChange) {
  TSurface surface(8, 8, 24, clWhite), other(4, 4, 24, kLight);
  TCanvas canvas(&surface.DC), source(&other.DC);
  int changes = 0;
  // The handler sits on the destination canvas only, and the sender must be that canvas. Counting
  // per step catches a call that reports each of its parts, such as Rectangle with its outline and
  // its filling.
  canvas.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &canvas);
    ++changes;
  };
  struct Step {
    const char* name;
    std::function<void()> draw;
  };
  const Step steps[] = {
      {"FillRect", [&] { canvas.FillRect({0, 0, 2, 2}); }},
      {"Rectangle", [&] { canvas.Rectangle(1, 1, 6, 6); }},
      {"CopyRect", [&] { canvas.CopyRect({0, 0, 4, 4}, source, {0, 0, 2, 2}); }},
      {"SetPixel", [&] { canvas.SetPixel(7, 7, kRed); }},
  };
  for (const Step& s : steps) {
    changes = 0;
    s.draw();
    EXPECT_EQ(changes, 1) << s.name;
  }
  changes = 0;
  canvas.Brush.Style = bsClear;
  canvas.FillRect({0, 0, 8, 8});
  EXPECT_EQ(changes, 0) << "a clear brush draws nothing";
  // A canvas without a context ignores drawing, reads clNone for a pixel and has an empty clip
  // rectangle.
  TCanvas none;
  none.FillRect({0, 0, 1, 1});
  EXPECT_EQ(none.Pixel(0, 0), clNone);
  EXPECT_TRUE(none.ClipRect().IsEmpty());
}

TEST(GfxCanvas, RectangleOutlinesAndFillsLikeWindows) {
  TSurface surface(8, 7, 24, kDark);
  TCanvas canvas(&surface.DC);
  canvas.Pen.Color = kRed;
  canvas.Brush.Color = clBtnFace;  // system colors resolve
  canvas.Rectangle(1, 1, 7, 6);    // right and bottom exclusive
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      TColor expected = kDark;
      if (x >= 1 && x < 7 && y >= 1 && y < 6)
        expected = (x == 1 || x == 6 || y == 1 || y == 5) ? kRed : RGB(192, 192, 192);
      ASSERT_EQ(canvas.Pixel(x, y), expected) << x << "," << y;
    }
  canvas.Pen.Width = 2;
  canvas.Brush.Style = bsClear;
  // Wipes out the first rectangle, so the interior checks below show that a clear brush leaves the
  // old pixels alone.
  surface.Fill(kDark);
  // The outline of width 2 grows inwards: it covers columns and rows 0, 1, 4 and 5 of the 6 x 6
  // area and leaves 2 and 3 as the interior.
  canvas.Rectangle(0, 0, 6, 6);
  EXPECT_EQ(canvas.Pixel(1, 1), kRed);
  EXPECT_EQ(canvas.Pixel(4, 4), kRed);
  EXPECT_EQ(canvas.Pixel(2, 2), kDark);
  EXPECT_EQ(canvas.Pixel(3, 3), kDark);
  // Column 8 is the first one past the right edge, and reading there gives clNone instead of a
  // color.
  EXPECT_EQ(canvas.Pixel(8, 0), clNone);
  EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 8, 7}));
}

TEST(GfxCanvas, CopyRectUsesTheCopyMode) {
  TSurface surface(2, 1, 24, kDark), other(2, 1, 24, kLight);
  TCanvas canvas(&surface.DC), source(&other.DC);
  canvas.CopyMode = SRCINVERT;
  canvas.CopyRect({0, 0, 1, 1}, source, {0, 0, 1, 1});
  // With SRCINVERT the two colors combine to 0xFC3BE2; a plain copy would leave kLight.
  EXPECT_EQ(canvas.Pixel(0, 0), kDark ^ kLight);
  EXPECT_EQ(canvas.Pixel(1, 0), kDark);
}

}  // namespace
}  // namespace animgraph
