#pragma once

#include <cstdint>

#include "lzw/gif_encoder.h"

namespace animgraph {

// Writes runs of one pixel value as ordinary LZW codes without a string
// table: it follows the table the decoder builds from its codes and sends a
// run either as repeated pixel codes or as run codes that the decoder's table
// turns into 1, 2, 3, ... pixels. Frequent clear codes keep the codes short.
class TRLEEncoder : public TGIFEncoder {
 public:
  const char* ClassName() const override { return "TRLEEncoder"; }

  // The codes needed to send count pixels from a cleared table with at most
  // `codes` codes per table.
  static std::int64_t TriangleCount(std::int64_t count, std::int64_t codes);
  static std::int64_t IntSqrt(std::int64_t x);

 protected:
  void EmitClear() override;
  void EncodePixels() override;

 private:
  // Run lengths are 64-bit: one run can cover a whole frame of 65535 x 65535.
  void FlushRun(std::int64_t count);
  void FlushRunFromClear(std::int64_t count);
  void FlushRunClearOrRepeat(std::int64_t count);
  void FlushRunWithTable(std::int64_t count);
  void PutPlain(int code);
  void OpenClearLimit() { FClearLimit = FMaxRunCodes; }
  void RestoreClearLimit();
  int RunCode(std::int64_t length) const { return FFirstFreeCode + static_cast<int>(length) - 2; }

  std::int32_t FMaxRunCodes = 0;    // most codes after one clear code
  std::int32_t FBumpInit = 0;       // codes after a clear before the first width step
  std::int32_t FClearInit = 0;      // the normal clear limit
  std::int32_t FRunPixel = -1;      // value of the current run
  std::int32_t FRunTableMax = 0;    // longest run of FRunTablePixel the decoder's table holds
  std::int32_t FRunTablePixel = 0;
  std::int32_t FCodesSinceClear = 0;
  std::int32_t FClearLimit = 0;
  std::int32_t FNextBump = 0;       // code count at which the width grows
};

}  // namespace animgraph
