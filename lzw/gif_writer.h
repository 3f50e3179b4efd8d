#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw/gif_stream.h"

namespace animgraph {

// Groups the bytes written to it into data sub-blocks of 255 bytes (the last
// one shorter) and hands each block to the target in one write. It never
// writes a zero-length block; the terminator is the caller's.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& target) : TGIFStream(target) {}
  // Writes a pending block. A failure here is dropped: a destructor must not
  // raise, and it runs when encoding has already failed. Call Close first
  // on the way that succeeds.
  ~TGIFWriter() override;
  const char* ClassName() const override { return "TGIFWriter"; }

  std::size_t Write(const void* buffer, std::size_t count) override;

  // The same as a one-byte Write, without the virtual call.
  void PutByte(std::uint8_t value) {
    FPending = true;
    FBlock[FBlockFill++] = value;
    if (FBlockFill == kBlockSize) FlushBlock();
  }

  // Writes the block collected so far; target failures propagate.
  void FlushBlock();
  // Writes the pending block, if any.
  void Close() {
    if (FPending) FlushBlock();
  }

 private:
  bool FPending = false;
};

}  // namespace animgraph
