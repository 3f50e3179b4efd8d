#pragma once

// giflib reading from a byte buffer instead of a file, so that giflib and
// animgraph are timed (or checked) on the same bytes without file I/O.

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace animgraph::giflib {

// The input function's state, reached through GifFileType::UserData.
struct MemoryReader {
  const std::vector<std::uint8_t>* data;
  std::size_t pos = 0;
};

// A giflib InputFunc over a MemoryReader: short reads at the end, never past it.
inline int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), r->data->size() - r->pos);
  std::memcpy(buffer, r->data->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using SlurpedGif = std::unique_ptr<GifFileType, GifCloser>;

// The whole document read with DGifSlurp. The reader may go once it returns:
// a slurped file reads nothing more, not even when it is closed.
inline SlurpedGif GiflibDecode(const std::vector<std::uint8_t>& data) {
  MemoryReader reader{&data};
  int error = 0;
  SlurpedGif gif(DGifOpen(&reader, ReadFromMemory, &error));
  if (!gif) throw std::runtime_error(std::string("giflib: ") + GifErrorString(error));
  if (DGifSlurp(gif.get()) != GIF_OK) throw std::runtime_error(std::string("giflib: ") + GifErrorString(gif->Error));
  return gif;
}

}  // namespace animgraph::giflib
