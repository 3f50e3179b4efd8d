// Reads arbitrary bytes as an .ico file; whatever loads is drawn and
// imported into a frame (drawn on a bitmap, reduced, its mask applied) and
// the image saved. Nothing may fault, and no header may ask for more memory
// than its image could fill.

#include <cstddef>
#include <cstdint>

#include "fuzz/import_and_save.h"
#include "platform/graphics/bitmap.h"
#include "platform/base/exception.h"
#include "platform/graphics/files/icon.h"
#include "platform/base/stream.h"

using namespace animgraph;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIcon icon;
  TBytesViewStream stream(data, size);
  try {
    icon.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  TBitmap target;
  target.SetSize(icon.Width() + 2, icon.Height() + 1);
  target.Canvas().StretchDraw(TRect{1, 0, icon.Width() / 2 + 1, icon.Height() + 1}, icon);

  ImportAndSave(icon, size);
  return 0;
}
