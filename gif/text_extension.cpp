/*
 * Saves and loads the plain text and comment extensions, whose text lives in data sub-blocks. Each
 * method first lets TGIFExtension handle its part of the stream and goes on from the position that
 * leaves, so loading must keep the order of saving. The plain text kind has a header between the
 * two parts, while a comment goes straight to its text.
 */
#include "gif/text_extension.h"

#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"

namespace animgraph {

namespace {

// Written in the well-formed size whatever length the header was read with.
void EncodeTextHeader(const TTextHeaderRec& h, std::uint8_t* b) {
  // The length byte does not count itself: 12 here, with 13 bytes written in all.
  b[0] = kTextHeaderLength;
  PutLE16(b + 1, h.GridLeft);
  PutLE16(b + 3, h.GridTop);
  PutLE16(b + 5, h.GridWidth);
  PutLE16(b + 7, h.GridHeight);
  b[9] = h.CharCellWidth;
  b[10] = h.CharCellHeight;
  b[11] = h.TextColorIndex;
  b[12] = h.BackColorIndex;
}

// f starts after the length byte, so each offset is one less than in EncodeTextHeader: GridLeft is
// at 0 here and at 1 there.
void DecodeTextFields(const std::uint8_t* f, TTextHeaderRec& h) {
  h.HeaderLength = kTextHeaderLength;
  h.GridLeft = GetLE16(f);
  h.GridTop = GetLE16(f + 2);
  h.GridWidth = GetLE16(f + 4);
  h.GridHeight = GetLE16(f + 6);
  h.CharCellWidth = f[8];
  h.CharCellHeight = f[9];
  h.TextColorIndex = f[10];
  h.BackColorIndex = f[11];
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
  // Read by its length byte, so that the text begins where the header ends.
  std::uint8_t fields[kTextHeaderLength] = {};
  if (!ReadSizedBlock(stream, fields, sizeof fields)) RaiseGIFError(sPrematureEnd);
  DecodeTextFields(fields, FTextHeader);
  ReadTextSubBlocks(stream, FTextLines);
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteTextSubBlocks(stream, FTextLines);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // This clears the old lines first, so loading into a used object replaces its text instead of
  // adding to it.
  ReadTextSubBlocks(stream, FTextLines);
}

}  // namespace animgraph
