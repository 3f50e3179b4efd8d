// Reads back what an encoder wrote: the data must decode, without a warning,
// to width x height pixels; anything else ends the run with the detail.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lzw/decoder.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace animgraph::fuzz {

inline std::vector<std::uint8_t> DecodeBack(TMemoryStream& encoded, std::size_t width, std::size_t height,
                                            bool interlaced, const std::string& who) {
  encoded.SetPosition(0);
  std::vector<std::uint8_t> decoded(width * height);
  std::string warnings;
  try {
    DecodeLZW(encoded, decoded.data(), width, height, interlaced, 0xCD,
              [&warnings](const std::string& message) { warnings += message + "; "; });
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s output did not decode: %s\n", who.c_str(), e.what());
    std::abort();
  }
  if (!warnings.empty()) {
    std::fprintf(stderr, "%s output decoded with warnings: %s\n", who.c_str(), warnings.c_str());
    std::abort();
  }
  return decoded;
}

}  // namespace animgraph::fuzz
