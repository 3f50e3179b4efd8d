// Reads arbitrary bytes as a PNG file; whatever loads is imported into a
// frame (reduced, its mask applied) and the image saved. Nothing may fault,
// and no header may ask for more memory than its data could fill.

#include <cstddef>
#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "fuzz/import_and_save.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/png.h"
#include "platform/base/stream.h"

using namespace animgraph;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap picture;
  TBytesViewStream stream(data, size);
  try {
    LoadBitmapFromPNG(picture, stream);
  } catch (const Exception&) {
    return 0;
  }
  ImportAndSave(picture, size);
  return 0;
}
