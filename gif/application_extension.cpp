#include "gif/application_extension.h"

#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"

namespace animgraph {

namespace {

constexpr std::uint8_t kAppBlockSize = 11;
constexpr std::uint8_t kShortAppBlockSize = 10;  // identifier without its last byte
constexpr std::uint8_t kLoopSubBlock = 1;
constexpr std::uint8_t kBufferSubBlock = 2;

// Skips bytes that a sub-block claims to hold; they must be there.
void SkipExact(TStream& stream, std::size_t count) {
  if (static_cast<std::int64_t>(count) > stream.BytesLeft()) RaiseGIFError(sPrematureEnd);
  SkipBytes(stream, count);
}

}  // namespace

const TGIFExtensionClassRec TGIFApplicationExtension::Class = {"TGIFApplicationExtension", nullptr,
                                                               &TGIFApplicationExtension::ResolveByIdent};

const TGIFExtensionClassRec TGIFUnknownAppExtension::Class = {
    "TGIFUnknownAppExtension",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
      return std::make_unique<TGIFUnknownAppExtension>(frame);
    },
    &TGIFExtension::ResolveSelf};

const TGIFExtensionClassRec TGIFAppExtNSLoop::Class = {
    "TGIFAppExtNSLoop",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<TGIFAppExtNSLoop>(frame); },
    &TGIFExtension::ResolveSelf};

// Only the family's base resolves by identifier; the classes it answers read
// the block themselves. Asking them again would take the length of the first
// data sub-block for another block size, and its data for an identifier.
TGIFExtensionClass TGIFApplicationExtension::ResolveByIdent(TGIFExtensionClass self, TStream& stream) {
  std::int64_t start = stream.Position();
  std::uint8_t size;
  if (!ReadByte(stream, size)) return nullptr;
  if (size == kShortAppBlockSize) {
    std::uint8_t bytes[kShortAppBlockSize];
    return stream.Read(bytes, sizeof bytes) == sizeof bytes ? &TGIFUnknownAppExtension::Class : nullptr;
  }
  if (size >= kAppBlockSize) {
    // A longer block is identified by its first 11 bytes, as it is read.
    TAppIdent ident;
    if (stream.Read(ident.data(), ident.size()) == ident.size()) {
      SkipBytes(stream, size - kAppBlockSize);
      TGIFExtensionClass cls = AppExtensionRegistry().ClassForIdent(ident);
      return cls != nullptr ? cls : &TGIFUnknownAppExtension::Class;
    }
  }
  stream.SetPosition(start);
  return self;
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteByte(stream, kAppBlockSize);
  stream.WriteBuffer(FAppIdent.data(), FAppIdent.size());
  SaveAppData(stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t size;
  ReadExact(stream, &size, 1);
  if (size == kShortAppBlockSize) {
    FAppIdent.fill(0);
    ReadExact(stream, FAppIdent.data(), kShortAppBlockSize);
  } else if (size < kAppBlockSize) {
    RaiseGIFError(sBadAppBlockSize);
  } else {
    ReadExact(stream, FAppIdent.data(), kAppBlockSize);
    SkipBytes(stream, size - kAppBlockSize);
  }
  LoadAppData(stream);
}

void TGIFUnknownAppExtension::SaveAppData(TStream& stream) { WriteDataBlocks(stream, FDataBlocks); }

void TGIFUnknownAppExtension::LoadAppData(TStream& stream) { ReadDataBlocks(stream, FDataBlocks); }

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {
  FAppIdent = MakeAppIdent("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::LoadAppData(TStream& stream) {
  std::uint8_t length;
  // A stream cut right after the identifier holds no loop count: keeping
  // the block would make up one of 0, which plays forever.
  if (!ReadByte(stream, length)) RaiseGIFError(sPrematureEnd);
  while (length != 0) {
    std::uint8_t id;
    ReadExact(stream, &id, 1);
    std::uint8_t bytes[4];
    switch (id & 7) {
      case kLoopSubBlock:
        if (length < 3) RaiseGIFError(sInvalidData);
        ReadExact(stream, bytes, 2);
        FLoopCount = GetLE16(bytes);
        SkipExact(stream, length - 3u);
        break;
      case kBufferSubBlock:
        if (length < 5) RaiseGIFError(sInvalidData);
        ReadExact(stream, bytes, 4);
        FBufferHint = GetLE32(bytes);
        SkipExact(stream, length - 5u);
        break;
      default:
        SkipExact(stream, length - 1u);
        break;
    }
    // Past the first sub-block the end of the stream ends the data, as
    // with a missing terminator.
    if (!ReadByte(stream, length)) break;
  }
}

void TGIFAppExtNSLoop::SaveAppData(TStream& stream) {
  std::uint8_t loop[4] = {3, kLoopSubBlock, 0, 0};
  PutLE16(loop + 2, FLoopCount);
  stream.WriteBuffer(loop, sizeof loop);
  if (FBufferHint != 0) {
    std::uint8_t buffer[6] = {5, kBufferSubBlock, 0, 0, 0, 0};
    PutLE32(buffer + 2, FBufferHint);
    stream.WriteBuffer(buffer, sizeof buffer);
  }
  WriteByte(stream, kBlockTerminator);
}

}  // namespace animgraph
