#pragma once

// Start-up and shut-down of the library, once per program:
//
//   int main() {
//     TAnimgraphLibrary library;   // InitializeAnimgraph now, FinalizeAnimgraph at the end
//     ...
//   }
//
// Start-up registers TAnimgraph with the picture registry (extension "GIF",
// "GIF Image") and under the clipboard format "GIF Image", and asks the
// screen once whether it is a palette display.

#include <cstdint>

#include "platform/graphics/picture.h"

namespace animgraph {

// The clipboard format number of "GIF Image"; 0 before start-up.
extern std::uint16_t GifClipboardFormat;

// The class record of TAnimgraph in the picture registry.
extern const TGraphicClassRec AnimgraphGraphicClass;

// Later calls, until a shut-down, do nothing. A failure leaves nothing
// registered.
void InitializeAnimgraph();
// Unregisters the class; does nothing when start-up did not run.
void FinalizeAnimgraph();

class TAnimgraphLibrary {
 public:
  TAnimgraphLibrary() { InitializeAnimgraph(); }
  ~TAnimgraphLibrary() { FinalizeAnimgraph(); }
  TAnimgraphLibrary(const TAnimgraphLibrary&) = delete;
  TAnimgraphLibrary& operator=(const TAnimgraphLibrary&) = delete;
};

}  // namespace animgraph
