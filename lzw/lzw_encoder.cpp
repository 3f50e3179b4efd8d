#include "lzw/lzw_encoder.h"

namespace animgraph {

void TLZWEncoder::PutCode(int code) {
  TGIFEncoder::PutCode(code);
  // FNextCode is still the value it had when the code was chosen, so the width
  // grows in step with the decoder, which makes that entry on reading the code.
  if (FNextCode > FMaxCode || FJustCleared) {
    if (FJustCleared) {
      FCodeWidth = FInitialCodeWidth;
      FMaxCode = MaxCodeFor(FCodeWidth);
      FJustCleared = false;
    } else {
      ++FCodeWidth;
      FMaxCode = FCodeWidth == 12 ? std::int16_t{4096} : MaxCodeFor(FCodeWidth);
    }
  }
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  FTable->Reset();
  FNextCode = static_cast<std::int16_t>(FClearCode + 2);
}

void TLZWEncoder::EncodePixels() {
  FTable = std::make_unique<THashTable>();
  EmitClear();
  FPixelPos = FSourcePixels;
  FPrefix = static_cast<std::int16_t>(ReadPixel());
  while (NextPixel()) {
    int c = ReadPixel();
    std::uint32_t key = (static_cast<std::uint32_t>(FPrefix) << 8) | static_cast<std::uint32_t>(c);
    int slot;
    int found = FTable->Find(key, slot);
    if (found >= 0) {
      FPrefix = static_cast<std::int16_t>(found);
      continue;
    }
    PutCode(FPrefix);
    FPrefix = static_cast<std::int16_t>(c);
    if (FNextCode >= kLastCode) {
      EmitClear();
    } else {
      FTable->StoreAt(slot, key, FNextCode);  // nothing touched the table since Find
      ++FNextCode;
    }
  }
  PutCode(FPrefix);
  FTable.reset();
}

}  // namespace animgraph
