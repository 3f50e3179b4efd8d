#pragma once

// The device layer: pixel maps (bitmap handles), device contexts and the
// raster transfers between them. Everything is plain memory, so it runs
// without a display and a test can read every pixel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/palette.h"
#include "platform/graphics/pixel_memory.h"

namespace animgraph {

struct TRGBQuad {
  std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

// Pixel storage of a bitmap: rows top to bottom, each padded to 32 bits.
// 1, 4 and 8 bits per pixel index ColorTable (the most significant bits hold
// the leftmost pixel); 24 bits are blue, green, red; 32 bits blue, green,
// red, unused.
class TPixelMap {
 public:
  // Zero-filled. Raises EOutOfMemory when the rows cannot be had, and
  // EInvalidGraphicOperation for an unsupported depth or a negative size.
  TPixelMap(int width, int height, int bitsPerPixel);
  TPixelMap(const TPixelMap& other);  // a copy is a live pixel map of its own
  TPixelMap& operator=(const TPixelMap& other);
  ~TPixelMap();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerPixel() const { return FBitsPerPixel; }
  int Stride() const { return FStride; }
  // Write access counts as a change (see Version); reading goes through the
  // const overloads.
  std::uint8_t* Row(int y) {
    ++FVersion.Writes;
    return FBits.data() + static_cast<std::size_t>(y) * FStride;
  }
  const std::uint8_t* Row(int y) const { return FBits.data() + static_cast<std::size_t>(y) * FStride; }
  TPixelBytes& Bits() {
    ++FVersion.Writes;
    return FBits;
  }
  const TPixelBytes& Bits() const { return FBits; }

  // Moves whenever pixels may have changed: every write access to the rows
  // (Row, Bits, SetPixelColor, so every transfer into the map) and every
  // assignment. Identity is unique to each map ever made, so a version seen
  // on one map never matches another one made at the same address. Lets a
  // copier that remembers the version after its own copy tell that nobody
  // has drawn over it since.
  struct TVersion {
    std::uint64_t Identity = 0, Writes = 0;
    bool operator==(const TVersion& o) const { return Identity == o.Identity && Writes == o.Writes; }
    bool operator!=(const TVersion& o) const { return !(*this == o); }
  };
  TVersion Version() const { return FVersion; }

  // 2^BitsPerPixel entries for indexed maps (a monochrome map made by
  // CreateBitmap has black, white); empty for 24 and 32 bits.
  std::vector<TRGBQuad> ColorTable;

  // The RGB color of one pixel; no range check.
  TColor PixelColor(int x, int y) const;
  // Stores color (indexed maps: the nearest color table entry); no range check.
  void SetPixelColor(int x, int y, TColor color);

 private:
  int FWidth, FHeight, FBitsPerPixel, FStride;
  TPixelBytes FBits;
  TVersion FVersion;
};

using TBitmapHandle = std::unique_ptr<TPixelMap>;

// The format of device bitmaps: our display keeps 24-bit pixels.
inline constexpr int kDeviceBitsPerPixel = 24;

// Background modes of text drawing.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

enum TObjectType : int { OBJ_NONE = 0, OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_BITMAP = 7, OBJ_MEMDC = 10 };

// A device context: a selected bitmap (whose pixels the transfers change),
// a selected palette, text and background colors, and a clip rectangle.
// A display context stands for a window or the screen; a memory context for
// an off-screen bitmap.
class TDeviceContext {
 public:
  enum TKind { dcDisplay, dcMemory };
  explicit TDeviceContext(TKind kind);
  ~TDeviceContext();
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  TKind Kind() const { return FKind; }
  // Answers the bitmap selected before; the context never owns it.
  TPixelMap* SelectBitmap(TPixelMap* bitmap);
  TPixelMap* Bitmap() const { return FBitmap; }
  // Answers the palette selected before; the context never owns it.
  const TPalette* SelectPalette(const TPalette* palette, bool forceBackground);
  const TPalette* Palette() const { return FPalette; }
  int RealizePalette();
  TColor SetTextColor(TColor color);  // answer the previous color
  TColor TextColor() const { return FTextColor; }
  TColor SetBkColor(TColor color);
  TColor BkColor() const { return FBkColor; }
  int SetBkMode(int mode);  // TRANSPARENT or OPAQUE; answers the previous mode
  int BkMode() const { return FBkMode; }
  // The font text is drawn with (a copy; answers the previous one).
  TLogFont SelectFont(const TLogFont& font);
  const TLogFont& Font() const { return FFont; }
  // Drawing is clipped to this rectangle and to the selected bitmap; an
  // empty rectangle (the default) means the whole bitmap.
  void SetClipRect(const TRect& rect) { FClipRect = rect; }
  TRect ClipBox() const;

 private:
  TKind FKind;
  TPixelMap* FBitmap = nullptr;
  const TPalette* FPalette = nullptr;
  TColor FTextColor = clBlack;
  TColor FBkColor = clWhite;
  int FBkMode = OPAQUE;
  TLogFont FFont;
  TRect FClipRect;
};

using HDC = TDeviceContext*;
using TDeviceContextHandle = std::unique_ptr<TDeviceContext>;

// OBJ_DC or OBJ_MEMDC for a device context that still exists, OBJ_BITMAP for
// a live pixel map, OBJ_PAL for a live palette, OBJ_NONE for anything else
// (also for a pointer to an object already destroyed).
int GetObjectType(const void* handle);

// The screen: a display context with a 24-bit surface of ScreenWidth x
// ScreenHeight. SetScreenBitsPerPixel lets tests pose as a palette display.
HDC GetScreenDC();
void SetScreenBitsPerPixel(int bits);
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
int GetDeviceCaps(HDC dc, int index);

// None (and the last error set) when the context cannot be made.
TDeviceContextHandle CreateCompatibleDC(HDC dc);
// A device-format (24-bit) bitmap; none when it cannot be made.
TBitmapHandle CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap from bits whose rows are padded to 16 bits, as monochrome masks
// are laid out; 1 bit per pixel maps get the color table black, white. None
// when it cannot be made. bits may be null (zero-filled).
TBitmapHandle CreateBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits);

// Raster operations.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Transfers from the source context's bitmap to the destination's, clipped
// to the destination's clip box and to the source bitmap. Colors convert
// between formats: indexed pixels through their color table; a monochrome
// source gives the destination's text color for 0 and background color for
// 1; a monochrome destination takes 1 where the source equals the source
// context's background color. Stretching picks the nearest source pixel
// (source x = sx + dx * sw / dw, rounded down). Answer false, with the last
// error set, when a context has no bitmap.
bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, std::uint32_t rop);
bool StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                std::uint32_t rop);
// One masked stretch: the source rectangle is stretched onto the destination
// rectangle except where the monochrome mask (in source coordinates, from
// mx, my) holds 1, which keeps the destination.
bool MaskedStretchTransfer(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                           HDC mask, int mx, int my);
// Fills a rectangle with one color (clipped).
void FillSolidRect(HDC dc, const TRect& rect, TColor color);

// All drawing has finished when this returns (nothing is deferred here).
void GdiFlush();

// The error of the last failed call on this thread (0: none), and its text.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The system's text for an error code, or empty when it has none.
std::string SystemErrorMessage(std::uint32_t code);
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;

}  // namespace animgraph
