/*
 * Codes pixels as GIF LZW without searching for strings: runs of one pixel value are gathered, and
 * the entries a decoder makes while reading a run serve as its longer strings. EncodePixels passes
 * each finished run to FlushRun, which leads to repeating the pixel, reusing run strings already
 * defined, or clearing to build new ones, by the number of codes. PutPlain counts the codes since
 * the last clear, and that count drives widths and clears.
 */
#include "lzw/rle_encoder.h"

namespace animgraph {

void TRLEEncoder::EncodePixels() {
  FBumpInit = FClearCode - 1;
  // Above 3 bits this clears one code before the first width step: with FClearCode 256, after 254
  // codes, where the step comes at 255.
  FClearInit = FMinCodeSize > 3 ? FClearCode - 2 : 9;
  FMaxRunCodes = MaxCodeFor(12) - FFirstFreeCode;
  EmitClear();
  FPixelPos = FSourcePixels;
  FRunPixel = -1;
  std::int64_t run = 0;
  do {
    int c = ReadPixel();
    if (run > 0 && c != FRunPixel) {
      FlushRun(run);
      run = 0;
    }
    if (c == FRunPixel) {
      ++run;
    } else {
      FRunPixel = c;
      run = 1;
    }
  } while (NextPixel());
  FlushRun(run);
}

void TRLEEncoder::EmitClear() {
  FNextBump = FBumpInit;
  FClearLimit = FClearInit;
  FCodesSinceClear = 0;
  FRunTableMax = 0;
  TGIFEncoder::EmitClear();
  FCodeWidth = FInitialCodeWidth;
}

void TRLEEncoder::PutPlain(int code) {
  FJustCleared = false;
  PutCode(code);
  ++FCodesSinceClear;
  // The decoder's next free code reaches 2^width after FBumpInit codes, then
  // after 2^w more, w being the width before each step.
  if (FCodesSinceClear >= FNextBump) {
    ++FCodeWidth;
    FNextBump += 1 << (FCodeWidth - 1);
  }
  if (FCodesSinceClear >= FClearLimit) EmitClear();
}

void TRLEEncoder::RestoreClearLimit() {
  FClearLimit = FClearInit;
  if (FCodesSinceClear >= FClearLimit) EmitClear();
}

void TRLEEncoder::FlushRun(std::int64_t count) {
  if (count == 1) {
    PutPlain(FRunPixel);
  } else if (FJustCleared) {
    FlushRunFromClear(count);
  } else if (FRunTableMax > 1 && FRunTablePixel == FRunPixel) {
    FlushRunWithTable(count);
  } else {
    FlushRunClearOrRepeat(count);
  }
}

// Right after a clear, the pixel code and then the codes FFirstFreeCode,
// FFirstFreeCode + 1, ... make the decoder define runs of 2, 3, ... pixels.
void TRLEEncoder::FlushRunFromClear(std::int64_t count) {
  OpenClearLimit();
  FRunTablePixel = FRunPixel;
  std::int64_t n = 1;
  while (count > 0) {
    if (n == 1) {
      FRunTableMax = 1;
      PutPlain(FRunPixel);
      count -= 1;
    } else if (count >= n) {
      // Set before PutPlain, since a clear in there zeroes it; set afterwards, it would claim
      // strings the decoder has dropped.
      FRunTableMax = static_cast<std::int32_t>(n);
      PutPlain(RunCode(n));
      count -= n;
    } else if (count == 1) {
      ++FRunTableMax;
      PutPlain(FRunPixel);
      count = 0;
    } else {
      ++FRunTableMax;
      PutPlain(RunCode(count));
      count = 0;
    }
    // A clear inside PutPlain starts the series over.
    n = FCodesSinceClear == 0 ? 1 : n + 1;
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRunClearOrRepeat(std::int64_t count) {
  // The 1 is the clear code: a run of 5 costs 1 + 3 codes against 5 and clears, while a run of 4
  // costs 4 either way and is repeated.
  if (TriangleCount(count, FMaxRunCodes) + 1 < count) {
    EmitClear();
    FlushRunFromClear(count);
    return;
  }
  for (std::int64_t i = 0; i < count; ++i) PutPlain(FRunPixel);
}

void TRLEEncoder::FlushRunWithTable(std::int64_t count) {
  std::int64_t reps = count / FRunTableMax;
  std::int64_t left = count % FRunTableMax;
  std::int64_t extra = left > 0 ? 1 : 0;
  if (FCodesSinceClear + reps + extra > FMaxRunCodes) {
    reps = FMaxRunCodes - FCodesSinceClear;
    left = count - std::int64_t{FRunTableMax} * reps;
    extra = 1 + TriangleCount(left, FMaxRunCodes);
  }
  // With strings up to 4 long, a run of 11 goes out as 4 + 4 + 3, three codes against six with a
  // clear, so the table is kept.
  if (TriangleCount(count, FMaxRunCodes) + 1 < reps + extra) {
    EmitClear();
    FlushRunFromClear(count);
    return;
  }
  OpenClearLimit();
  for (std::int64_t i = 0; i < reps; ++i) PutPlain(RunCode(FRunTableMax));
  if (left > 0) {
    if (FJustCleared) {
      FlushRunFromClear(left);
    } else if (left == 1) {
      PutPlain(FRunPixel);
    } else {
      PutPlain(RunCode(left));
    }
  }
  RestoreClearLimit();
}

// Codes a run takes from a clear, covering 1, 2, 3, ... pixels in turn and starting over after the
// given number of codes: 11 pixels take 5, as four reach only 10.
std::int64_t TRLEEncoder::TriangleCount(std::int64_t count, std::int64_t codes) {
  const std::int64_t per = codes * (codes + 1) / 2;
  std::int64_t cost = 0;
  while (count >= per) {
    cost += codes;
    count -= per;
  }
  if (count > 0) {
    // The smallest k with k (k + 1) / 2 >= count.
    std::int64_t k = IntSqrt(count);
    while (k * (k + 1) >= 2 * count) --k;
    while (k * (k + 1) < 2 * count) ++k;
    cost += k;
  }
  return cost;
}

std::int64_t TRLEEncoder::IntSqrt(std::int64_t x) {
  if (x < 2) return x;
  std::int64_t r = 1;
  for (std::int64_t v = x; v > 0; v /= 4) r *= 2;
  for (;;) {
    std::int64_t v = (x / r + r) / 2;
    // Integer steps can swing between the root and one above it: for 3, 1 leads to 2 and 2 back to
    // 1, so r + 1 must end the loop too.
    if (v == r || v == r + 1) return r;
    r = v;
  }
}

}  // namespace animgraph
