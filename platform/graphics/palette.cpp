/*
 * Builds logical palettes and answers which entry lies closest to a color. Both constructors enter
 * the new object in the object registry as OBJ_PAL and the destructor takes it out, so
 * registration follows the object's lifetime. GetNearestPaletteIndex wraps NearestIndex for
 * callers that may hold no palette and turns its -1 into CLR_INVALID.
 */
#include "platform/graphics/palette.h"

#include <algorithm>
#include <limits>

#include "platform/base/exception.h"
#include "platform/graphics/gdi.h"
#include "platform/base/object_registry.h"

namespace animgraph {

TPalette::TPalette(std::vector<TPaletteEntry> entries, std::uint16_t version)
    : FVersion(version), FEntries(std::move(entries)) {
  // Checked before registering: a constructor that throws runs no destructor, so an object
  // registered earlier would stay in the registry.
  if (FEntries.size() > static_cast<std::size_t>(kMaxPaletteEntries))
    throw EInvalidGraphicOperation("Too many palette entries");
  RegisterObject(this, OBJ_PAL);
}

TPalette::TPalette(const TPalette& other) : FVersion(other.FVersion), FEntries(other.FEntries) {
  // A defaulted copy constructor would skip this, yet the destructor unregisters every palette.
  RegisterObject(this, OBJ_PAL);
}

TPalette::~TPalette() { UnregisterObject(this); }

int TPalette::GetEntries(int start, int count, TPaletteEntry* out) const {
  if (start < 0 || count <= 0 || start >= EntryCount()) return 0;
  // Subtracting avoids the overflow that start + count could hit. With 256 entries, start 250 and
  // count 10 give 6; a null out still gets that count.
  int n = std::min(count, EntryCount() - start);
  if (out != nullptr) std::copy(FEntries.begin() + start, FEntries.begin() + start + n, out);
  return n;
}

int TPalette::NearestIndex(TColor color) const {
  TColor rgb = ColorToRGB(color);
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  int best = -1;
  // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always beats this
  // start value and best stays -1 only without entries.
  int bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < EntryCount(); ++i) {
    const TPaletteEntry& e = FEntries[static_cast<std::size_t>(i)];
    int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  return best;
}

std::uint32_t GetNearestPaletteIndex(const TPalette* palette, TColor color) {
  const int index = palette != nullptr ? palette->NearestIndex(color) : -1;
  return index < 0 ? CLR_INVALID : static_cast<std::uint32_t>(index);
}

TPaletteHandle CopyPalette(const TPalette* palette) {
  return palette ? std::make_unique<TPalette>(*palette) : nullptr;
}

// Built and registered on the first call, then shared by all callers.
const TPalette& SystemPalette16() {
  // The default 16-color display palette: the dark colors, light gray, then
  // the bright colors.
  static const TPalette palette({{0, 0, 0, 0},
                                 {128, 0, 0, 0},
                                 {0, 128, 0, 0},
                                 {128, 128, 0, 0},
                                 {0, 0, 128, 0},
                                 {128, 0, 128, 0},
                                 {0, 128, 128, 0},
                                 {192, 192, 192, 0},
                                 {128, 128, 128, 0},
                                 {255, 0, 0, 0},
                                 {0, 255, 0, 0},
                                 {255, 255, 0, 0},
                                 {0, 0, 255, 0},
                                 {255, 0, 255, 0},
                                 {0, 255, 255, 0},
                                 {255, 255, 255, 0}});
  return palette;
}

}  // namespace animgraph
