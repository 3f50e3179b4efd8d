#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/stream.h"

namespace animgraph {

// Stream markers at block level.
inline constexpr std::uint8_t kExtensionIntroducer = 0x21;
inline constexpr std::uint8_t kImageSeparator = 0x2C;
inline constexpr std::uint8_t kTrailer = 0x3B;
inline constexpr std::uint8_t kBlockTerminator = 0x00;

// Answers false at the end of the stream.
bool ReadByte(TStream& stream, std::uint8_t& value);
void WriteByte(TStream& stream, std::uint8_t value);
// Reads exactly count bytes or raises "Premature end of data".
void ReadExact(TStream& stream, void* buffer, std::size_t count);
// Moves forward by count bytes, at most to the end of the stream.
void SkipBytes(TStream& stream, std::size_t count);
void StepBack(TStream& stream, std::int64_t count = 1);

inline std::uint16_t GetLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void PutLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void PutLE32(std::uint8_t* p, std::uint32_t v) {
  PutLE16(p, static_cast<std::uint16_t>(v));
  PutLE16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// Text carried in data sub-blocks: one line per sub-block. Lines are bytes
// without a character set of their own.
using TTextLines = std::vector<std::string>;
// Each line is cut into sub-blocks of at most 255 bytes; empty lines write
// nothing; one 0 byte ends the sequence.
void WriteTextSubBlocks(TStream& stream, const TTextLines& lines);
// Each sub-block read becomes one line, cut at its first 0 byte. A 0 length
// or the end of the stream ends the sequence.
void ReadTextSubBlocks(TStream& stream, TTextLines& lines);

}  // namespace animgraph
