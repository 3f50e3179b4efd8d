#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/color.h"

namespace animgraph {

struct TPaletteEntry {
  std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
  bool operator==(const TPaletteEntry& o) const {
    return peRed == o.peRed && peGreen == o.peGreen && peBlue == o.peBlue && peFlags == o.peFlags;
  }
};
inline constexpr std::uint8_t PC_RESERVED = 1;
inline constexpr std::uint8_t PC_EXPLICIT = 2;
inline constexpr std::uint8_t PC_NOCOLLAPSE = 4;
inline constexpr int kMaxPaletteEntries = 256;

// A logical palette: a version and up to 256 entries with flags. Palettes are
// owned through TPaletteHandle; a raw `TPalette*` never owns.
class TPalette {
 public:
  // More than kMaxPaletteEntries entries raise EInvalidGraphicOperation.
  explicit TPalette(std::vector<TPaletteEntry> entries, std::uint16_t version = 0x300);
  TPalette(const TPalette& other);  // a copy is a live palette of its own
  TPalette& operator=(const TPalette&) = default;
  ~TPalette();

  std::uint16_t Version() const { return FVersion; }
  int EntryCount() const { return static_cast<int>(FEntries.size()); }
  const std::vector<TPaletteEntry>& Entries() const { return FEntries; }
  // Copies up to count entries from start into out; answers how many.
  int GetEntries(int start, int count, TPaletteEntry* out) const;
  // The entry nearest to color (least squared RGB distance, the first of
  // equals); -1 for a palette without entries.
  int NearestIndex(TColor color) const;

 private:
  std::uint16_t FVersion;
  std::vector<TPaletteEntry> FEntries;
};

using TPaletteHandle = std::unique_ptr<TPalette>;

// The nearest-entry search of the display layer: the index of the entry of
// palette nearest to color (least squared RGB distance, the first of equals);
// CLR_INVALID for a null palette or one without entries.
inline constexpr std::uint32_t CLR_INVALID = 0xFFFFFFFF;
std::uint32_t GetNearestPaletteIndex(const TPalette* palette, TColor color);

// An owned copy of palette, or none for none.
TPaletteHandle CopyPalette(const TPalette* palette);

// The 16 colors of the standard VGA palette, in their usual order.
const TPalette& SystemPalette16();

}  // namespace animgraph
