#pragma once

#include <cstdint>
#include <memory>

#include "lzw/gif_encoder.h"
#include "lzw/hash_table.h"

namespace animgraph {

// The LZW compressor: greedy longest match through THashTable, widths from
// the minimum code size + 1 up to 12 bits, a clear code when code 4094 has
// been assigned.
class TLZWEncoder : public TGIFEncoder {
 public:
  const char* ClassName() const override { return "TLZWEncoder"; }

 protected:
  void PutCode(int code) override;
  void EmitClear() override;
  void EncodePixels() override;

 private:
  static constexpr int kLastCode = 4095;  // never assigned; reaching it clears the table

  std::int16_t FPrefix = 0;
  std::int16_t FNextCode = 0;
  std::unique_ptr<THashTable> FTable;  // lives for one EncodePixels
};

}  // namespace animgraph
