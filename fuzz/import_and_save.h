#pragma once

// What the picture-file harnesses (PNG, BMP, icons) do with whatever loads: import it into a
// frame (reduced, its mask applied) and save the image. The input's size
// picks the reduction and the dithering, so both paths are fuzzed.

#include <cstddef>

#include "gif/document.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"
#include "platform/base/object.h"

inline void ImportAndSave(animgraph::TObject& picture, std::size_t size) {
  using namespace animgraph;
  TAnimgraph image;
  image.ReductionMethod = size % 2 ? rdOctree : rdWebCube;
  image.DitherKind = size % 3 ? dtNearest : dtFloydSteinberg;
  try {
    image.AddFrame(&picture);
    TMemoryStream saved;
    image.SaveToStream(saved);
  } catch (const Exception&) {
  }
}
