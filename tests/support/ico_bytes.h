#pragma once

// .ico files built field by field, for the icon reader and the importer.

#include <cstdint>
#include <vector>

#include "platform/graphics/color.h"

namespace animgraph::test {

// One uncompressed image, rows top first as a reader sees them.
struct IcoImage {
  int Width = 1, Height = 1;
  int Bits = 24;                        // 1, 4, 8, 24 or 32
  std::vector<TColor> Table;            // indexed images: the color table
  std::vector<std::uint8_t> Indices;    // indexed images: Width * Height indices
  std::vector<TColor> Colors;           // 24 and 32 bits: Width * Height colors
  std::vector<std::uint8_t> Alpha;      // 32 bits: per pixel, 255 when empty
  std::vector<bool> Clear;              // the AND mask: true where transparent; none when empty
};

// A directory, one entry per image, then the images (info header, color
// table, color rows bottom-up, AND rows bottom-up).
std::vector<std::uint8_t> MakeIco(const std::vector<IcoImage>& images);

}  // namespace animgraph::test
