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
  // Not value-initialized: it is filled with ones just below.
  FLastChild = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[kCodes]);
  FLastPair = std::unique_ptr<std::uint64_t[]>(new std::uint64_t[kCodes]);
  std::uint32_t* const slots = FTable->Slots();
  std::uint32_t* const lastChild = FLastChild.get();
  std::uint64_t* const lastPair = FLastPair.get();
  FFilledTable = false;
  TGIFWriter& writer = *FWriter;
  const int colorCount = FColorCount;
  const int initialWidth = FInitialCodeWidth;
  const int clearCode = FClearCode;
  const int firstFreeCode = FFirstFreeCode;
  std::uint32_t bucket = FBitBucket;
  int bitCount = FBitCount;
  int width = FCodeWidth;
  int maxCode = FMaxCode;
  int nextCode = firstFreeCode;
  const std::size_t byteLimit = FByteLimit;
  std::size_t bytes = 0;  // written by the loop
  bool stopped = false;

  auto putBits = [&](int code) {
    bucket = (static_cast<std::uint32_t>(code) << bitCount) | (bucket & ((std::uint32_t{1} << bitCount) - 1));
    bitCount += width;
    while (bitCount >= 8) {
      writer.PutByte(static_cast<std::uint8_t>(bucket));
      ++bytes;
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
    std::memset(lastPair, 0xFF, kCodes * sizeof(std::uint64_t));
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
  std::int64_t firstFrozenAt = -1;
  auto freeze = [&](std::int64_t at) {
    std::int64_t bits = 0;
    for (int n = firstFreeCode, w = initialWidth; n < lastCode; ++n) {
      bits += w;
      if (n + 1 > MaxCodeFor(w) && w < 12) ++w;
    }
    buildRatio = static_cast<double>(at - clearedAt) / static_cast<double>(bits);
    frozen = true;
    if (firstFrozenAt < 0) firstFrozenAt = at;
    stretchAt = at;
    stretchBits = 0;
  };

  bool givenUp = false;
  auto pastLimit = [this] { return FGiveUpPast > 0 && FTarget->Size() > FGiveUpPast; };

  // The pixels come in runs: the whole frame, or one row at a time when interlaced.
  const std::uint8_t* p = FSourcePixels;
  const std::uint8_t* runStart = p;
  const std::uint8_t* end = p + FRowLeft;
  int prefix = 0;
  if (const TLZWFork* fork = FGoOnFrom) {
    std::memcpy(slots, fork->Slots.data(), THashTable::kSlots * sizeof(std::uint32_t));
    std::memcpy(lastChild, fork->LastChild.data(), kCodes * sizeof(std::uint32_t));
    std::memcpy(lastPair, fork->LastPair.data(), kCodes * sizeof(std::uint64_t));
    for (std::size_t i = 0; i < fork->Bytes; ++i) writer.PutByte(FForkBytes[i]);
    bytes = fork->Bytes;
    bucket = fork->Bucket;
    bitCount = fork->BitCount;
    width = fork->Width;
    maxCode = fork->MaxCode;
    nextCode = kForkCode;
    prefix = fork->Prefix;
    runsBefore = fork->RunsBefore;
    FRowLeft = fork->RowLeft;
    FRow = fork->Row;
    FInterlacePass = fork->Pass;
    FPixelPos = fork->RowPos >= 0 ? FSourcePixels + fork->RowPos : nullptr;
    runStart = FSourcePixels + fork->RunStart;
    end = FSourcePixels + fork->RunEnd;
    p = FSourcePixels + fork->At + 1;
  } else {
    std::memset(lastChild, 0xFF, kCodes * sizeof(std::uint32_t));
    std::memset(lastPair, 0xFF, kCodes * sizeof(std::uint64_t));
    // The table is empty already, so the clear code goes out without a reset.
    putBits(clearCode);
    prefix = *p++;
    if (prefix >= colorCount) RaiseColorNotInTable();
  }
  TLZWFork* recordFork = FRecordFork;
  // The recording encode's code bytes each time it passes a mark, and where
  // a way going on from the fork stands against them.
  std::vector<std::size_t>* const marks = FRecordFork != nullptr ? &FRecordFork->Marks : nullptr;
  const std::vector<std::size_t>* const against =
      FGoOnFrom != nullptr && FBehindSlack != SIZE_MAX ? &FGoOnFrom->Marks : nullptr;
  const std::size_t behindSlack = FBehindSlack;
  std::int64_t nextMark = kMarkPixels;
  if (marks != nullptr) {
    recordFork->Taken = false;
    marks->clear();
  }
  if (FGoOnFrom != nullptr) nextMark = FGoOnFrom->NextMark;
  auto takeFork = [&](TLZWFork& fork) {
    fork.Taken = true;
    fork.Slots.assign(slots, slots + THashTable::kSlots);
    fork.LastChild.assign(lastChild, lastChild + kCodes);
    fork.LastPair.assign(lastPair, lastPair + kCodes);
    fork.Bytes = bytes;
    fork.Bucket = bucket;
    fork.BitCount = bitCount;
    fork.Width = width;
    fork.MaxCode = maxCode;
    fork.Prefix = prefix;
    fork.RunsBefore = runsBefore;
    fork.RowLeft = FRowLeft;
    fork.Row = FRow;
    fork.Pass = FInterlacePass;
    fork.RowPos = FPixelPos != nullptr ? FPixelPos - FSourcePixels : -1;
    fork.RunStart = runStart - FSourcePixels;
    fork.RunEnd = end - FSourcePixels;
    fork.At = p - FSourcePixels;
    fork.NextMark = nextMark;
  };
  for (;;) {
    for (; p != end; ++p) {
      const int c = *p;
      if (c >= colorCount) RaiseColorNotInTable();
      const std::uint32_t pixelBits = static_cast<std::uint32_t>(c) << 12;
      const std::uint32_t memo = lastChild[prefix];
      if ((memo & ~0xFFFu) == pixelBits) {
        // Two pixels a step where this string went on so before: half the
        // loads waited for in a flat picture. Its pixels were checked when
        // it was stored, so the second one needs no check of its own.
        const bool second = p + 1 != end;
        const std::uint32_t pairKey = second ? static_cast<std::uint32_t>(c) << 8 | p[1] : 0x10000u;
        const std::uint64_t pair = lastPair[prefix];
        if ((pair >> 24) == pairKey) {
          prefix = static_cast<int>(pair & 0xFFF);
          ++p;
          continue;
        }
        const int child = static_cast<int>(memo & 0xFFF);
        const std::uint32_t next = lastChild[child];
        if (second && (next >> 12) == p[1]) {
          lastPair[prefix] = std::uint64_t{pairKey} << 24 | static_cast<std::uint64_t>(child) << 12 | (next & 0xFFF);
          prefix = static_cast<int>(next & 0xFFF);
          ++p;
          continue;
        }
        prefix = child;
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
      if (marks != nullptr || against != nullptr) {
        const std::int64_t at = runsBefore + (p - runStart);
        if (at >= nextMark) {
          const std::size_t mark = static_cast<std::size_t>(at / kMarkPixels) - 1;
          if (marks != nullptr) {
            marks->resize(static_cast<std::size_t>(at / kMarkPixels), bytes);
          } else if (mark < against->size()) {
            const std::size_t there = (*against)[mark];
            if (bytes > there + there / 64 + behindSlack) {
              givenUp = true;
              break;
            }
          }
          nextMark = (at / kMarkPixels + 1) * kMarkPixels;
        }
      }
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
      // Asked once per code, not per pixel: the count moves only as codes go out.
      if (bytes >= byteLimit) {
        stopped = true;
        end = p + 1;
      }
      if (nextCode == kForkCode && recordFork != nullptr) {
        takeFork(*recordFork);
        recordFork = nullptr;  // the first time only
      }
    }
    if (stopped || givenUp || !FInterlaced || !NextRow()) break;
    runsBefore += end - runStart;
    p = runStart = FPixelPos;
    end = p + FRowLeft;
  }
  if (!givenUp) putCode(prefix);  // given up, it went out already
  FComplete = !givenUp && !stopped;
  // Past the pixel where it stopped, so a bound for telling what came before.
  FStoppedAt = FComplete ? -1 : runsBefore + (p - runStart) + 1;
  FFirstFrozenAt = firstFrozenAt;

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
  FLastPair.reset();
  FRecordFork = nullptr;
  FGoOnFrom = nullptr;
}

}  // namespace animgraph
