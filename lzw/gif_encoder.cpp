/*
 * Drives the coding of one frame: Encode writes the code size byte, resets the bit and row state
 * and hands the pixels to the subclass's EncodePixels. Codes pass through PutCode, which gathers
 * bits until whole bytes can go to the block writer. The end code comes last, as it flushes the
 * leftover bits.
 */
#include "lzw/gif_encoder.h"

#include <cstddef>

#include "errors/error.h"
#include "errors/messages.h"

namespace animgraph {

namespace {

// Per interlace pass: the first row and the step between rows.
constexpr std::int32_t kPassFirstRow[4] = {0, 4, 2, 1};
constexpr std::int32_t kPassStep[4] = {8, 8, 4, 2};

}  // namespace

void TGIFEncoder::Encode(TStream& target, int bitsPerPixel, int colorCount,
                         const std::uint8_t* pixels, bool interlaced, int width, int height) {
  FColorCount = colorCount;
  FMinCodeSize = static_cast<std::uint8_t>(bitsPerPixel < 2 ? 2 : bitsPerPixel);
  FTarget = &target;
  FFrameWidth = width;
  FFrameHeight = height;
  FInterlaced = interlaced;
  FSourcePixels = pixels;

  FInitialCodeWidth = FMinCodeSize + 1;
  target.WriteBuffer(&FMinCodeSize, 1);

  FCodeWidth = FInitialCodeWidth;
  FMaxCode = MaxCodeFor(FCodeWidth);
  FClearCode = static_cast<std::int16_t>(1 << (FInitialCodeWidth - 1));
  FEndCode = static_cast<std::int16_t>(FClearCode + 1);
  FFirstFreeCode = static_cast<std::int16_t>(FClearCode + 2);
  FBitBucket = 0;
  FBitCount = 0;

  // A stored frame counts as one long row; only an interlaced one needs NextRow.
  FRowLeft = interlaced ? width : std::int64_t{width} * height;
  FRow = 0;
  FInterlacePass = 0;

  TGIFWriter writer(target);
  FWriter = &writer;
  try {
    // An empty frame's code stream is the end code alone.
    if (pixels != nullptr && width > 0 && height > 0) EncodePixels();
    PutCode(FEndCode);
  } catch (...) {
    // The writer's destructor still writes the partial block.
    FWriter = nullptr;
    throw;
  }
  FWriter = nullptr;
  // The partial block must precede the terminator, and a failure here reaches the caller, unlike
  // one in the destructor.
  writer.Close();
  const std::uint8_t terminator = 0;
  target.WriteBuffer(&terminator, 1);
}

void TGIFEncoder::PutCode(int code) {
  if (FBitCount > 0) {
    FBitBucket = (static_cast<std::uint32_t>(code) << FBitCount) |
                 (FBitBucket & ((std::uint32_t{1} << FBitCount) - 1));
  } else {
    FBitBucket = static_cast<std::uint32_t>(code);
  }
  // With 5 bits waiting, a 9-bit code makes 14: one byte goes out and 6 bits stay.
  FBitCount += FCodeWidth;
  while (FBitCount >= 8) {
    FWriter->PutByte(static_cast<std::uint8_t>(FBitBucket));
    FBitBucket >>= 8;
    FBitCount -= 8;
  }
  if (code == FEndCode) {
    // The last byte is padded with zero bits.
    while (FBitCount > 0) {
      FWriter->PutByte(static_cast<std::uint8_t>(FBitBucket));
      FBitBucket >>= 8;
      FBitCount -= 8;
    }
  }
}

void TGIFEncoder::EmitClear() {
  // Set before PutCode, so that an override calling StepCodeWidth returns to the initial width
  // right after the clear code.
  FJustCleared = true;
  PutCode(FClearCode);
}

bool TGIFEncoder::NextRow() {
  FRowLeft = FFrameWidth;
  FRow += kPassStep[FInterlacePass];
  // Passes that start below the frame are skipped: at height 3 the rows come as 0, 2, 1.
  while (FRow >= FFrameHeight && FInterlacePass < 3) {
    ++FInterlacePass;
    FRow = kPassFirstRow[FInterlacePass];
  }
  if (FRow >= FFrameHeight) return false;
  FPixelPos = FSourcePixels + static_cast<std::size_t>(FRow) * static_cast<std::size_t>(FFrameWidth);
  return true;
}

void TGIFEncoder::RaiseColorNotInTable() { RaiseGIFError(sColorNotInTable); }

}  // namespace animgraph
