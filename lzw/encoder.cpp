#include "lzw/encoder.h"

#include "lzw/lzw_encoder.h"
#include "lzw/rle_encoder.h"
#include "platform/base/stream.h"

namespace animgraph {

void EncodeLZWData(TStream& target, TEncodingKind kind, int bitsPerPixel, int colorCount,
                   const std::uint8_t* pixels, bool interlaced, int width, int height, bool keepFullTable) {
  if (kind == enRLE) {
    TRLEEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  } else if (keepFullTable) {
    TMemoryStream cleared;
    TLZWEncoder first;
    first.Encode(cleared, bitsPerPixel, colorCount, pixels, interlaced, width, height);
    if (first.FilledTable()) {
      // How long a full table keeps paying differs from picture to picture:
      // a few ways of weighing it, the smallest kept.
      struct TWeighing {
        int Stretch;
        double Factor;
      };
      for (const TWeighing w : {TWeighing{2048, 1.1}, TWeighing{4096, 1.2}, TWeighing{8192, 1.3}, TWeighing{32768, 1.0}}) {
        TMemoryStream kept;
        TLZWEncoder second;
        second.SetKeepFullTable(w.Stretch, w.Factor);
        second.Encode(kept, bitsPerPixel, colorCount, pixels, interlaced, width, height);
        if (kept.Bytes().size() < cleared.Bytes().size()) cleared.Bytes().swap(kept.Bytes());
      }
    }
    target.WriteBuffer(cleared.Bytes().data(), cleared.Bytes().size());
  } else {
    TLZWEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  }
}

}  // namespace animgraph
