#include "lzw/lzw_encoder.h"

#include <cstring>

namespace animgraph {

void TLZWEncoder::PutCode(int code) {
  TGIFEncoder::PutCode(code);
  // FNextCode is still the value it had when the code was chosen, so the width
  // grows in step with the decoder, which makes that entry on reading the code.
  StepCodeWidth(FNextCode);
}

void TLZWEncoder::EmitClear() {
  TGIFEncoder::EmitClear();
  FTable->Reset();
  FNextCode = static_cast<std::int16_t>(FClearCode + 2);
}

// The same codes as PutCode and EmitClear would write, from state held in
// locals: every byte written into the writer's block may alias any member, so
// a loop over members reloads them all on every pixel.
void TLZWEncoder::EncodePixels() {
  constexpr int kCodes = 4096;
  FTable = std::make_unique<THashTable>();
  FLastChild = std::make_unique<std::uint32_t[]>(kCodes);
  EmitClear();
  std::uint32_t* const slots = FTable->Slots();
  std::uint32_t* const lastChild = FLastChild.get();
  std::memset(lastChild, 0xFF, kCodes * sizeof(std::uint32_t));
  TGIFWriter& writer = *FWriter;
  const int colorCount = FColorCount;
  const int initialWidth = FInitialCodeWidth;
  const int clearCode = FClearCode;
  const int firstFreeCode = FFirstFreeCode;
  std::uint32_t bucket = FBitBucket;
  int bitCount = FBitCount;
  int width = FCodeWidth;
  int maxCode = FMaxCode;
  int nextCode = FNextCode;

  auto putBits = [&](int code) {
    bucket = (static_cast<std::uint32_t>(code) << bitCount) | (bucket & ((std::uint32_t{1} << bitCount) - 1));
    bitCount += width;
    while (bitCount >= 8) {
      writer.PutByte(static_cast<std::uint8_t>(bucket));
      bucket >>= 8;
      bitCount -= 8;
    }
  };
  auto putCode = [&](int code) {
    putBits(code);
    if (nextCode > maxCode) {
      ++width;
      maxCode = width == 12 ? 4096 : MaxCodeFor(width);
    }
  };
  auto clear = [&] {
    putBits(clearCode);
    width = initialWidth;
    maxCode = MaxCodeFor(width);
    FTable->Reset();
    std::memset(lastChild, 0xFF, kCodes * sizeof(std::uint32_t));
    nextCode = firstFreeCode;
  };

  // With a full table kept: pixels and bits since the last clear when it
  // filled, and since then in the stretch being weighed.
  const std::int64_t weighedPixels = FWeighedPixels;
  const int lastCode = FLastCode;
  bool frozen = false;
  std::int64_t runsBefore = 0;  // pixels of the runs done
  std::int64_t clearedAt = 0, stretchAt = 0, stretchBits = 0;
  double buildRatio = 0;  // pixels per bit while the table filled
  auto freeze = [&](std::int64_t at) {
    std::int64_t bits = 0;
    for (int n = firstFreeCode, w = initialWidth; n < lastCode; ++n) {
      bits += w;
      if (n + 1 > MaxCodeFor(w) && w < 12) ++w;
    }
    buildRatio = static_cast<double>(at - clearedAt) / static_cast<double>(bits);
    frozen = true;
    stretchAt = at;
    stretchBits = 0;
  };

  bool givenUp = false;
  auto pastLimit = [this] { return FGiveUpPast > 0 && FTarget->Size() > FGiveUpPast; };

  // The pixels come in runs: the whole frame, or one row at a time when interlaced.
  const std::uint8_t* p = FSourcePixels;
  const std::uint8_t* runStart = p;
  const std::uint8_t* end = p + FRowLeft;
  int prefix = *p++;
  if (prefix >= colorCount) RaiseColorNotInTable();
  for (;;) {
    for (; p != end; ++p) {
      const int c = *p;
      if (c >= colorCount) RaiseColorNotInTable();
      const std::uint32_t pixelBits = static_cast<std::uint32_t>(c) << 12;
      const std::uint32_t memo = lastChild[prefix];
      if ((memo & ~0xFFFu) == pixelBits) {
        prefix = static_cast<int>(memo & 0xFFF);
        continue;
      }
      const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(c);
      int slot;
      const int found = THashTable::FindIn(slots, key, slot);
      if (found >= 0) {
        lastChild[prefix] = pixelBits | static_cast<std::uint32_t>(found);
        prefix = found;
        continue;
      }
      putCode(prefix);
      if (frozen) {
        // Weighed stretch by stretch: once one codes fewer pixels a bit than
        // building the table did, a new table pays.
        stretchBits += 12;
        const std::int64_t at = runsBefore + (p - runStart);
        if (at - stretchAt >= weighedPixels) {
          if (pastLimit()) {
            givenUp = true;
            break;
          }
          if (static_cast<double>(at - stretchAt) / static_cast<double>(stretchBits) < buildRatio * FWeighedFactor) {
            clear();
            frozen = false;
            clearedAt = at;
          } else {
            stretchAt = at;
            stretchBits = 0;
          }
        }
      } else if (nextCode >= lastCode) {
        FFilledTable = true;
        if (pastLimit()) {
          givenUp = true;
          break;
        }
        const std::int64_t at = runsBefore + (p - runStart);
        if (FKeepFullTable) {
          freeze(at);
        } else {
          clear();
          clearedAt = at;
        }
      } else {
        THashTable::StoreIn(slots, slot, key, nextCode);  // nothing touched the table since FindIn
        // A string the table dropped (its probe cycle full) must not be found here either.
        if (slot >= 0) lastChild[prefix] = pixelBits | static_cast<std::uint32_t>(nextCode);
        ++nextCode;
      }
      prefix = c;
    }
    if (givenUp || !FInterlaced || !NextRow()) break;
    runsBefore += end - runStart;
    p = runStart = FPixelPos;
    end = p + FRowLeft;
  }
  if (!givenUp) putCode(prefix);  // given up, it went out already

  // The end code goes through PutCode, from the members.
  FBitBucket = bucket;
  FBitCount = bitCount;
  FCodeWidth = width;
  FMaxCode = static_cast<std::int16_t>(maxCode);
  FNextCode = static_cast<std::int16_t>(nextCode);
  FPrefix = static_cast<std::int16_t>(prefix);
  FJustCleared = false;
  FTable.reset();
  FLastChild.reset();
}

}  // namespace animgraph
