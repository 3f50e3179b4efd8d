#include "lzw/code_reader.h"

#include "errors/messages.h"

namespace animgraph {

bool TCodeReader::Fill(int width) {
  TopUp();
  if (FBitCount > width) return true;
  if (FPartialCodeDue) {
    FPartialCodeDue = false;
    return true;
  }
  if (FTerminatorSeen) {
    if (FBitCount == 0) Warn(sDecoderUnderrun);
    return false;
  }
  // A code may span several short sub-blocks (one data byte each is legal).
  for (;;) {
    std::uint8_t length;
    if (FStream.Read(&length, 1) != 1) return false;
    if (length == 0) {
      FTerminatorSeen = true;
      return true;
    }
    FBlockPos = 0;
    FBlockEnd = FStream.Read(FBlock, length);
    TopUp();
    if (FBlockEnd < length) {
      // The stream ends inside the block: use what is there.
      Warn(sPrematureEnd);
      return true;
    }
    if (FBitCount > width) return true;
  }
}

bool TCodeReader::TopUpAcrossBlocks(int width) {
  TopUp();
  if (FBitCount <= width && !FTerminatorSeen && !FPartialCodeDue) {
    // Fill answers true with too few bits at the terminator or a cut block:
    // that short code is the next one ReadCode hands out.
    if (Fill(width) && FBitCount <= width) FPartialCodeDue = true;
  }
  return FBitCount > width;
}

}  // namespace animgraph
