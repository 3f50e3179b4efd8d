#pragma once

// Nearest palette entry for a true color. The ditherers ask once per pixel;
// the driver picks the lookup that suits its palette. Three lookups are
// closed-form for the fixed palettes of color/palettes.h and never look at a
// palette; the other two search an arbitrary palette of up to 256 entries.
//
// The concrete classes are final and their hot paths inline, so code that
// knows the lookup's class (a ditherer templated on it) pays no virtual call
// per pixel.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/object.h"
#include "platform/graphics/palette.h"

namespace animgraph {

class TColorLookup : public TObject {
 public:
  // The palette is never owned and must outlive the lookup.
  explicit TColorLookup(const TPalette* /*palette*/) {}
  const char* ClassName() const override { return "TColorLookup"; }

  // The index of the entry that stands for (red, green, blue); r, g, b get
  // that entry's color.
  virtual std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                                  std::uint8_t& g, std::uint8_t& b) = 0;

  // Entries the lookup chooses among; 0 means the lookup is unusable and
  // must not be asked.
  std::int32_t ColorCount() const { return FColorCount; }

 protected:
  std::int32_t FColorCount = 0;
};

// A lookup class chosen at run time: NewColorLookup<TFastColorLookup>.
using TColorLookupFactory = std::unique_ptr<TColorLookup> (*)(const TPalette* palette);
template <typename T>
std::unique_ptr<TColorLookup> NewColorLookup(const TPalette* palette) {
  return std::make_unique<T>(palette);
}

// Nearest entry by the sum of absolute differences, cached per cell of a
// 32 x 32 x 32 grid. The first color asked in an empty cell fixes the cell's
// answer for every later color of that cell, even where another entry would
// be nearer to it: speed over exactness, one table read per pixel after the
// first.
class TFastColorLookup final : public TColorLookup {
 public:
  // Up to 256 entries of palette (none for a null palette: ColorCount 0).
  explicit TFastColorLookup(const TPalette* palette);
  const char* ClassName() const override { return "TFastColorLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const int cell = CellOf(red, green, blue);
    std::int16_t index = FCellIndex[static_cast<std::size_t>(cell)];
    if (index < 0) index = FillCell(cell, red, green, blue);
    const TPaletteEntry& e = FPaletteCopy[static_cast<std::size_t>(index)];
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
    return static_cast<std::uint8_t>(index);
  }

  // Blue in the high five bits, red in the low five.
  static int CellOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (blue >> 3) * 1024 + (green >> 3) * 32 + (red >> 3);
  }

 private:
  std::int16_t FillCell(int cell, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  std::vector<TPaletteEntry> FPaletteCopy;  // 256 entries, the first ColorCount meaningful
  std::vector<std::int16_t> FCellIndex;     // 32768 cells, -1 while open
};

// Asks the palette's nearest-entry search on every call; no cache.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TPalette* palette);
  const char* ClassName() const override { return "TSlowColorLookup"; }

  // Leaves r, g, b unwritten for a palette without entries.
  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override;

 private:
  std::vector<TPaletteEntry> FPaletteCopy;  // ColorCount entries
  const TPalette* FSourcePalette;           // not owned
};

// Indices of WebCubePalette: each component to the nearest of 0, 51, ..., 255
// by (c + 3) div 51, index 36 qRed + 6 qGreen + qBlue. The palette is ignored.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  explicit TNetscapeColorLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 216; }
  const char* ClassName() const override { return "TNetscapeColorLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const int qr = (red + 3) / 51, qg = (green + 3) / 51, qb = (blue + 3) / 51;
    r = static_cast<std::uint8_t>(qr * 51);
    g = static_cast<std::uint8_t>(qg * 51);
    b = static_cast<std::uint8_t>(qb * 51);
    return static_cast<std::uint8_t>(36 * qr + 6 * qg + qb);
  }
};

// Indices of GrayRampPalette: the luminance (77 R + 150 G + 29 B) shr 8,
// weights summing to 256 so white stays 255. The palette is ignored.
class TGrayScaleLookup final : public TColorLookup {
 public:
  explicit TGrayScaleLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 256; }
  const char* ClassName() const override { return "TGrayScaleLookup"; }

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const auto y = static_cast<std::uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
    r = g = b = y;
    return y;
  }
};

// Indices of BlackWhitePalette: white when 77 R + 150 G + 29 B exceeds
// 127 * 256, so a gray of 127 is black and one of 128 white. The palette is
// ignored.
class TMonochromeLookup final : public TColorLookup {
 public:
  explicit TMonochromeLookup(const TPalette* palette = nullptr) : TColorLookup(palette) { FColorCount = 2; }
  const char* ClassName() const override { return "TMonochromeLookup"; }

  static constexpr int kWhiteAbove = 0x7F00;

  std::uint8_t MatchColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t& r,
                          std::uint8_t& g, std::uint8_t& b) override {
    const bool white = 77 * red + 150 * green + 29 * blue > kWhiteAbove;
    r = g = b = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

}  // namespace animgraph
