/*
 * Moves bytes and text sub-blocks between memory and a TStream; text need not reload line for
 * line, as a line over 255 bytes comes back as several and an empty one vanishes.
 */
#include "gif/stream_io.h"

#include <algorithm>

#include "errors/error.h"
#include "errors/messages.h"

namespace animgraph {

bool ReadByte(TStream& stream, std::uint8_t& value) { return stream.Read(&value, 1) == 1; }

void WriteByte(TStream& stream, std::uint8_t value) { stream.WriteBuffer(&value, 1); }

void ReadExact(TStream& stream, void* buffer, std::size_t count) {
  if (count != 0 && stream.Read(buffer, count) != count) RaiseGIFError(sPrematureEnd);
}

void SkipBytes(TStream& stream, std::size_t count) {
  std::int64_t left = stream.BytesLeft();
  // The count is capped at INT64_MAX before the cast so that it cannot turn negative and defeat
  // the clamp.
  std::int64_t step = std::min<std::int64_t>(left, static_cast<std::int64_t>(std::min<std::size_t>(count, INT64_MAX)));
  if (step > 0) stream.Seek(step, soCurrent);
}

void StepBack(TStream& stream, std::int64_t count) { stream.Seek(-count, soCurrent); }

void WriteTextSubBlocks(TStream& stream, const TTextLines& lines) {
  std::uint8_t block[256];
  for (const std::string& line : lines) {
    // A 600-byte line becomes blocks of 255, 255 and 90; an empty line must write nothing, since a
    // 0 length would end the sequence.
    for (std::size_t start = 0; start < line.size(); start += 255) {
      std::size_t n = std::min<std::size_t>(255, line.size() - start);
      block[0] = static_cast<std::uint8_t>(n);
      std::copy_n(line.data() + start, n, block + 1);
      stream.WriteBuffer(block, n + 1);
    }
  }
  WriteByte(stream, kBlockTerminator);
}

void ReadTextSubBlocks(TStream& stream, TTextLines& lines) {
  lines.clear();
  std::uint8_t length;
  char data[255];
  while (ReadByte(stream, length) && length != 0) {
    // A stream that ends between blocks is accepted, one that ends inside a block raises.
    ReadExact(stream, data, length);
    lines.emplace_back(data, std::find(data, data + length, '\0'));
  }
}

}  // namespace animgraph
