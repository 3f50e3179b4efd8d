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
  // Only data makes a block pending: an empty write must not end in a
  // zero-length block, which a reader would take for the terminator.
  if (count > 0) FPending = true;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    std::size_t part = std::min(left, static_cast<std::size_t>(kBlockSize - FBlockFill));
    std::memcpy(FBlock + FBlockFill, bytes, part);
    FBlockFill += static_cast<int>(part);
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
