#include "gif/text_extension.h"

#include "gif/stream_io.h"

namespace animgraph {

namespace {

void EncodeTextHeader(const TTextHeaderRec& h, std::uint8_t* b) {
  b[0] = h.HeaderLength;
  PutLE16(b + 1, h.GridLeft);
  PutLE16(b + 3, h.GridTop);
  PutLE16(b + 5, h.GridWidth);
  PutLE16(b + 7, h.GridHeight);
  b[9] = h.CharCellWidth;
  b[10] = h.CharCellHeight;
  b[11] = h.TextColorIndex;
  b[12] = h.BackColorIndex;
}

void DecodeTextHeader(const std::uint8_t* b, TTextHeaderRec& h) {
  h.HeaderLength = b[0];
  h.GridLeft = GetLE16(b + 1);
  h.GridTop = GetLE16(b + 3);
  h.GridWidth = GetLE16(b + 5);
  h.GridHeight = GetLE16(b + 7);
  h.CharCellWidth = b[9];
  h.CharCellHeight = b[10];
  h.TextColorIndex = b[11];
  h.BackColorIndex = b[12];
}

}  // namespace

const TGIFExtensionClassRec TGIFTextExtension::Class = {
    "TGIFTextExtension",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<TGIFTextExtension>(frame); },
    &TGIFExtension::ResolveSelf};

const TGIFExtensionClassRec TGIFCommentExtension::Class = {
    "TGIFCommentExtension",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> {
      return std::make_unique<TGIFCommentExtension>(frame);
    },
    &TGIFExtension::ResolveSelf};

void TGIFTextExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  std::uint8_t bytes[kTextHeaderSize];
  EncodeTextHeader(FTextHeader, bytes);
  stream.WriteBuffer(bytes, kTextHeaderSize);
  WriteTextSubBlocks(stream, FTextLines);
}

void TGIFTextExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  std::uint8_t bytes[kTextHeaderSize];
  ReadExact(stream, bytes, kTextHeaderSize);
  DecodeTextHeader(bytes, FTextHeader);
  ReadTextSubBlocks(stream, FTextLines);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteTextSubBlocks(stream, FTextLines);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadTextSubBlocks(stream, FTextLines);
}

}  // namespace animgraph
