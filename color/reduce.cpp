#include "color/reduce.h"

#include "gif/error.h"

namespace animgraph {

// Placeholder until the palettes and lookups it combines are in.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap& source, TReductionMethod method, TDitherKind /*dither*/,
                                            int /*reductionBits*/, const TPalette* /*customPalette*/) {
  auto result = std::make_unique<TBitmap>();
  if (method != rdNone) RaiseGIFError("Color reduction is not available yet");
  result->Assign(&source);
  result->SetPixelFormat(pf24bit);
  return result;
}

}  // namespace animgraph
