#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/stream.h"

namespace animgraph {

// A write-only stream adapter that collects bytes into one data sub-block
// for a target stream. It refuses reading and seeking, and its own write;
// the sub-block writer provides the write that works.
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& target) : FTarget(target) {}
  const char* ClassName() const override { return "TGIFStream"; }

  // Each raises Exception "Invalid stream operation". Size goes too: a size
  // is found by seeking.
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;

 protected:
  static constexpr int kBlockSize = 256;  // the length byte and up to 255 data bytes

  TStream& FTarget;  // not owned
  std::uint8_t FBlock[kBlockSize];
  int FBlockFill = 1;  // bytes of FBlock in use, the length byte counted
};

}  // namespace animgraph
