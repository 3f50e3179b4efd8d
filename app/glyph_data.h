#pragma once

// The demo's four button pictures, built into the program from app/glyphs,
// each as the stored Data of an image: a 4-byte little-endian length, then
// the GIF file.
//
//   TBytesViewStream stream(Kinekey1GlyphData.Bytes, Kinekey1GlyphData.Size);
//   button->Glyph().ReadFormData(stream);

#include <cstddef>
#include <cstdint>

namespace animgraph {

struct TStoredPicture {
  const std::uint8_t* Bytes;
  std::size_t Size;
};

extern const TStoredPicture Kinekey1GlyphData;
extern const TStoredPicture Kinekey1HoverData;
extern const TStoredPicture Kinekey2GlyphData;
extern const TStoredPicture Kinekey2HoverData;

}  // namespace animgraph
