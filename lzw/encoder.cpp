#include "lzw/encoder.h"

#include "lzw/lzw_encoder.h"
#include "lzw/rle_encoder.h"

namespace animgraph {

namespace {

// A target that only counts what it is given.
class TByteCounter : public TStream {
 public:
  const char* ClassName() const override { return "TByteCounter"; }
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    FCount += count;
    return count;
  }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return Size(); }
  std::int64_t Size() override { return static_cast<std::int64_t>(FCount); }
  std::size_t Count() const { return FCount; }

 private:
  std::size_t FCount = 0;
};

}  // namespace

void EncodeLZWData(TStream& target, TEncodingKind kind, int bitsPerPixel, int colorCount,
                   const std::uint8_t* pixels, bool interlaced, int width, int height) {
  if (kind == enRLE) {
    TRLEEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  } else {
    TLZWEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  }
}

std::size_t LZWDataSize(int bitsPerPixel, int colorCount, const std::uint8_t* pixels, bool interlaced, int width,
                        int height, std::size_t limit) {
  TByteCounter counter;
  TLZWEncoder encoder;
  encoder.StopAtBytes(limit);
  encoder.Encode(counter, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  return counter.Count();
}

}  // namespace animgraph
