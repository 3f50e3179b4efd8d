#include "lzw/encoder.h"

#include <algorithm>
#include <vector>

#include "lzw/lzw_encoder.h"
#include "lzw/rle_encoder.h"
#include "platform/base/stream.h"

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

// The code bytes in image data of `size` bytes: the minimum code size
// byte, a length byte per sub-block of up to 255 and the terminator aside.
std::size_t CodeByteCount(std::size_t size) {
  const std::size_t framed = size - 2;  // code bytes and their length bytes
  return framed - (framed + 255) / 256;
}

// The first `count` code bytes of image data, out of their sub-blocks.
std::vector<std::uint8_t> CodeBytes(const std::vector<std::uint8_t>& data, std::size_t count) {
  std::vector<std::uint8_t> codes;
  codes.reserve(count);
  for (std::size_t at = 1; codes.size() < count; at += 256) {
    const std::size_t take = std::min<std::size_t>(count - codes.size(), data[at]);
    codes.insert(codes.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 data.begin() + static_cast<std::ptrdiff_t>(at + 1 + take));
  }
  return codes;
}

// A kept table that falls this far behind the cleared one (bytes, beside a
// 64th of what that one wrote) seldom catches up: on photographs it falls
// hundreds of bytes behind within a few thousand pixels.
constexpr std::size_t kKeptSlack = 64;
constexpr int kShortestStretch = 2048;

}  // namespace

void EncodeLZWData(TStream& target, TEncodingKind kind, int bitsPerPixel, int colorCount,
                   const std::uint8_t* pixels, bool interlaced, int width, int height, bool keepFullTable) {
  if (kind == enRLE) {
    TRLEEncoder encoder;
    encoder.Encode(target, bitsPerPixel, colorCount, pixels, interlaced, width, height);
  } else if (keepFullTable) {
    TMemoryStream best;
    TLZWFork fork;
    TLZWEncoder first;
    first.RecordFork(&fork);
    first.Encode(best, bitsPerPixel, colorCount, pixels, interlaced, width, height);
    if (first.FilledTable() && fork.Taken) {
      // Where the table fills, the ways of going on differ from picture to
      // picture: the table cleared a little earlier, and the full table
      // kept, weighed a few ways. The smallest is written. Each goes
      // on from where they part, and stops once it has come to the best's
      // size: its bytes only grow from there.
      const std::vector<std::uint8_t> shared = CodeBytes(best.Bytes(), fork.Bytes);
      auto tryOne = [&](auto configure) {
        TMemoryStream other;
        TLZWEncoder encoder;
        configure(encoder);
        encoder.GoOnFrom(&fork, shared.data());
        encoder.StopAtBytes(CodeByteCount(best.Bytes().size()));
        encoder.Encode(other, bitsPerPixel, colorCount, pixels, interlaced, width, height);
        if (encoder.Complete() && other.Bytes().size() < best.Bytes().size()) best.Bytes().swap(other.Bytes());
        return encoder.Complete() || encoder.FirstFrozenAt() < 0 ||
               encoder.StoppedAt() - encoder.FirstFrozenAt() >= kShortestStretch;
      };
      // The kept tables first, most often the smallest: the others then
      // stop early. They code alike until the first stretch is weighed: one
      // that stops before that tells how the others would end.
      auto keep = [](int stretch, double factor) {
        return [stretch, factor](TLZWEncoder& encoder) {
          encoder.SetFullAt(4096);
          encoder.SetKeepFullTable(stretch, factor);
          encoder.SetGiveUpBehind(kKeptSlack);
        };
      };
      if (tryOne(keep(8192, 1.3))) {
        tryOne(keep(kShortestStretch, 1.1));
        tryOne(keep(32768, 1.0));
      }
      // Clearing two codes earlier wins a few bytes here and there, by
      // chance (a code later won least and is no longer tried).
      tryOne([](TLZWEncoder& encoder) { encoder.SetFullAt(4093); });
    }
    target.WriteBuffer(best.Bytes().data(), best.Bytes().size());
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
