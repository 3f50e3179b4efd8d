#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/stream.h"

namespace animgraph {

// Receives the decoder's warnings (all of severity 1).
using TWarningSink = std::function<void(const std::string& message)>;

struct TLZWTables;

// What decoding a frame sets up (the string table with its root entries, the
// buffer interlaced rows pass through), kept for the next frames of a load.
// One thread at a time.
class TLZWDecodeScratch {
 public:
  TLZWDecodeScratch();
  ~TLZWDecodeScratch();
  TLZWDecodeScratch(const TLZWDecodeScratch&) = delete;
  TLZWDecodeScratch& operator=(const TLZWDecodeScratch&) = delete;

 private:
  friend void DecodeLZW(TStream&, std::uint8_t*, std::size_t, std::size_t, bool, std::uint8_t, const TWarningSink&,
                        TLZWDecodeScratch*);
  std::unique_ptr<TLZWTables> FTables;
};

// Decodes one frame's image data; the stream stands on the LZW minimum code size byte.
// Writes all width*height pixels once (the buffer may come uninitialized):
// pixels decoding does not reach, even after an error, get `fill`.
// Stores the low 8 bits of each value (not checked against any color table).
// Leaves the stream right after the data's zero terminator whenever the data has one.
// Raises GIFException "Circular decoder table entry" for a prefix chain that loops.
// With a scratch, the set-up of the frames before is reused.
void DecodeLZW(TStream& stream, std::uint8_t* pixels, std::size_t width, std::size_t height,
               bool interlaced, std::uint8_t fill, const TWarningSink& warn, TLZWDecodeScratch* scratch = nullptr);

}  // namespace animgraph
