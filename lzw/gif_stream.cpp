/*
 * Refuses every direct read, write, seek and size request with the same exception, so a subclass
 * must override Write before bytes can be taken.
 */
#include "lzw/gif_stream.h"

#include "errors/messages.h"
#include "platform/base/exception.h"

namespace animgraph {

std::size_t TGIFStream::Read(void*, std::size_t) { throw Exception(sInvalidStreamOperation); }

std::size_t TGIFStream::Write(const void*, std::size_t) {
  throw Exception(sInvalidStreamOperation);
}

std::int64_t TGIFStream::Seek(std::int64_t, TSeekOrigin) {
  throw Exception(sInvalidStreamOperation);
}

std::int64_t TGIFStream::Size() { throw Exception(sInvalidStreamOperation); }

}  // namespace animgraph
