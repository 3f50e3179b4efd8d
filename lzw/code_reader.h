#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lzw/decoder.h"
#include "platform/base/stream.h"

namespace animgraph {

// Reads LSB-first codes out of the data sub-blocks of one frame.
//
// A sub-block is read whole, and the next length byte only when a code needs
// more bits than are left: a code is answered once more than its width is at
// hand, or the terminator has come. Once the terminator has come, the bits a
// code still lacks read as 0.
class TCodeReader {
 public:
  static constexpr int kNoData = -1;

  TCodeReader(TStream& stream, const TWarningSink& warn) : FStream(stream), FWarn(warn) {}

  bool TerminatorSeen() const { return FTerminatorSeen; }

  // The reader's state, for a decoding loop that keeps it in registers
  // (byte stores to the pixels could alias it here) and hands it back before
  // it calls ReadCode again.
  struct TState {
    std::uint64_t bits;
    int bitCount;
    std::size_t blockPos;
    std::size_t blockEnd;
  };
  TState Save() const { return {FBits, FBitCount, FBlockPos, FBlockEnd}; }
  void Restore(const TState& state) {
    FBits = state.bits;
    FBitCount = state.bitCount;
    FBlockPos = state.blockPos;
  }
  const std::uint8_t* Block() const { return FBlock; }

  // Tops the state up from the current block by one 64-bit load; false when
  // fewer than 8 block bytes are left (ReadCode then does the rest).
  static bool TopUpFast(TState& state, const std::uint8_t* block) {
    if (state.blockEnd - state.blockPos < 8) return false;
    state.bits |= LoadLittleEndian64(block + state.blockPos) << state.bitCount;
    state.blockPos += static_cast<std::size_t>((63 - state.bitCount) >> 3);
    state.bitCount |= 56;
    return true;
  }

  // Tops the bits up past the end of the block, reading the next sub-blocks
  // once the block is used up, so a decoding loop need not stop at every
  // block. Answers whether more than `width` bits are at hand; when not,
  // ReadCode answers the next code just as it would have without this call.
  bool TopUpAcrossBlocks(int width);

  // Answers the next code of `width` bits (1..12), or kNoData.
  int ReadCode(int width) {
    if (FBitCount <= width && !Fill(width)) return kNoData;
    int code;
    if (FBitCount >= width) {
      code = static_cast<int>(FBits & ((1u << width) - 1));
      FBits >>= width;
      FBitCount -= width;
    } else {
      code = static_cast<int>(FBits & ((std::uint64_t{1} << FBitCount) - 1));
      FBits = 0;
      FBitCount = 0;
    }
    return code;
  }

  // Skips the sub-blocks that follow in the stream, terminator included.
  void SkipSubBlocks() {
    std::uint8_t length;
    while (FStream.Read(&length, 1) == 1 && length != 0) FStream.Seek(length, soCurrent);
  }

 private:
  void Warn(const char* message) {
    if (FWarn) FWarn(message);
  }

  // Moves block bytes into the accumulator while they fit.
  void TopUp() {
    if (FBlockEnd - FBlockPos >= 8) {
      std::uint64_t word = LoadLittleEndian64(FBlock + FBlockPos);
      FBits |= word << FBitCount;
      FBlockPos += static_cast<std::size_t>((63 - FBitCount) >> 3);
      FBitCount |= 56;
      return;
    }
    while (FBitCount <= 56 && FBlockPos < FBlockEnd) {
      FBits |= std::uint64_t{FBlock[FBlockPos++]} << FBitCount;
      FBitCount += 8;
    }
  }

  // Answers false when there is nothing to assemble a code from.
  bool Fill(int width);

  static std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
  }

  TStream& FStream;
  const TWarningSink& FWarn;
  std::uint64_t FBits = 0;  // oldest bit lowest; nothing above FBitCount once a block is used up
  int FBitCount = 0;
  std::uint8_t FBlock[255];
  std::size_t FBlockPos = 0;
  std::size_t FBlockEnd = 0;
  bool FTerminatorSeen = false;
  // Fill came to the terminator or a cut block for a code it was not asked to
  // answer: the next request takes the bits there are.
  bool FPartialCodeDue = false;
};

}  // namespace animgraph
