#pragma once

#include <cstdint>

#include "lzw/gif_writer.h"
#include "platform/base/object.h"
#include "platform/base/stream.h"

namespace animgraph {

// Base of the image data encoders: writes the minimum code size, packs codes
// LSB first into sub-blocks, visits the pixels in stored or interlaced order
// and writes the terminator. One object serves one Encode call.
class TGIFEncoder : public TObject {
 public:
  const char* ClassName() const override { return "TGIFEncoder"; }

  // The whole image data of one frame. Raises GIFException "Color not in color
  // table" for a pixel index >= colorCount; what was written then stays, the
  // partial sub-block included, and no terminator follows.
  void Encode(TStream& target, int bitsPerPixel, int colorCount, const std::uint8_t* pixels,
              bool interlaced, int width, int height);

 protected:
  // Appends one code at the current width.
  virtual void PutCode(int code);
  // Emits a clear code at the width in force and restarts the code table.
  virtual void EmitClear();
  // Encodes all pixels of the frame (there is at least one).
  virtual void EncodePixels() = 0;

  // Advances to the next pixel in visiting order; false after the last one.
  bool NextPixel() {
    if (--FRowLeft > 0) return true;
    return FInterlaced && NextRow();
  }
  // Reads the pixel at FPixelPos and advances; checks it against the color count.
  int ReadPixel() {
    int c = *FPixelPos++;
    if (c >= FColorCount) RaiseColorNotInTable();
    return c;
  }
  // The LZW width after a code went out while nextCode was the next entry:
  // the initial width after a clear, one bit more once nextCode passes
  // FMaxCode, never past 12.
  void StepCodeWidth(int nextCode) {
    if (FJustCleared) {
      FCodeWidth = FInitialCodeWidth;
      FMaxCode = MaxCodeFor(FCodeWidth);
      FJustCleared = false;
    } else if (nextCode > FMaxCode) {
      ++FCodeWidth;
      FMaxCode = FCodeWidth == 12 ? std::int16_t{4096} : MaxCodeFor(FCodeWidth);
    }
  }
  // 2^width - 1, in 16 bits.
  static std::int16_t MaxCodeFor(int width) {
    return static_cast<std::int16_t>((1 << width) - 1);
  }

  std::int32_t FColorCount = 0;
  std::uint8_t FMinCodeSize = 0;
  TStream* FTarget = nullptr;          // not owned
  std::int32_t FFrameWidth = 0;
  std::int32_t FFrameHeight = 0;
  bool FInterlaced = false;
  const std::uint8_t* FSourcePixels = nullptr;  // not owned
  TGIFWriter* FWriter = nullptr;      // lives for one Encode
  std::uint32_t FBitBucket = 0;
  std::int32_t FBitCount = 0;
  bool FJustCleared = false;
  std::int32_t FCodeWidth = 0;
  std::int32_t FInitialCodeWidth = 0;
  std::int16_t FMaxCode = 0;
  std::int16_t FClearCode = 0;
  std::int16_t FEndCode = 0;
  std::int16_t FFirstFreeCode = 0;
  const std::uint8_t* FPixelPos = nullptr;
  // 64 bits: a stored frame of 65535 x 65535 pixels counts past 2^31.
  std::int64_t FRowLeft = 0;
  std::int32_t FRow = 0;
  std::int32_t FInterlacePass = 0;

  // Moves FPixelPos to the next row of an interlaced frame and sets FRowLeft
  // to its width; false after the last row.
  bool NextRow();
  [[noreturn]] static void RaiseColorNotInTable();
};

}  // namespace animgraph
