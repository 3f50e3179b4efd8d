#include "lzw/encoder.h"

#include "lzw/lzw_encoder.h"
#include "lzw/rle_encoder.h"

namespace animgraph {

void EncodeLZWData(TStream& target, TEncodingKind kind, int bitsPerPixel, int colorCount,
                   const std::uint8_t* pixels, bool interlaced, int width, int height) {
  if (kind == enRLE) {
    TRLEEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  } else {
    TLZWEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  }
}

}  // namespace animgraph
