#include "lzw/gif_writer.h"

#include <algorithm>
#include <cstring>

namespace animgraph {

TGIFWriter::~TGIFWriter() {
  try {
    Close();
  } catch (...) {
    // The failure that brought us here is the one the caller sees.
  }
}

std::size_t TGIFWriter::Write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    std::size_t part = std::min(left, static_cast<std::size_t>(kBlockSize - FBlockFill));
    std::memcpy(FBlock + FBlockFill, bytes, part);
    FBlockFill += static_cast<int>(part);
    // Set per part: a flush in the middle of this call clears it, and the
    // bytes after that flush are pending again. An empty write leaves it
    // alone, so no zero-length block (a terminator to readers) is written.
    FPending = true;
    bytes += part;
    left -= part;
    if (FBlockFill == kBlockSize) FlushBlock();
  }
  return count;
}

void TGIFWriter::FlushBlock() {
  FBlock[0] = static_cast<std::uint8_t>(FBlockFill - 1);
  int fill = FBlockFill;
  FBlockFill = 1;
  FPending = false;
  FTarget.WriteBuffer(FBlock, static_cast<std::size_t>(fill));
}

}  // namespace animgraph
