// Reads arbitrary bytes as a BMP file (every header form, RLE4/RLE8, bit
// fields, top-down rows); whatever loads is imported into a frame and the
// image saved. Nothing may fault, and no header may ask for more memory than
// its data could fill.

#include <cstddef>
#include <cstdint>

#include "fuzz/import_and_save.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/graphics/bitmap.h"

using namespace animgraph;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap picture;
  TBytesViewStream stream(data, size);
  try {
    picture.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  ImportAndSave(picture, size);
  return 0;
}
