#pragma once

#include <cstdint>

#include "gif/extension.h"
#include "gif/stream_io.h"

namespace animgraph {

// The 13 bytes after the label of a well-formed plain text extension. A
// header of another length is read by its length and kept in this form.
struct TTextHeaderRec {
  std::uint8_t HeaderLength = 12;
  std::uint16_t GridLeft = 0;
  std::uint16_t GridTop = 0;
  std::uint16_t GridWidth = 0;
  std::uint16_t GridHeight = 0;
  std::uint8_t CharCellWidth = 0;
  std::uint8_t CharCellHeight = 0;
  std::uint8_t TextColorIndex = 0;
  std::uint8_t BackColorIndex = 0;
};
inline constexpr std::size_t kTextHeaderSize = 13;
inline constexpr std::uint8_t kTextHeaderLength = 12;

// Text to be drawn over the image.
class TGIFTextExtension : public TGIFExtension {
 public:
  explicit TGIFTextExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  const char* ClassName() const override { return "TGIFTextExtension"; }
  static const TGIFExtensionClassRec Class;

  std::uint8_t ExtensionLabel() const override { return kPlainTextLabel; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  TTextHeaderRec& TextHeader() { return FTextHeader; }
  TTextLines& TextLines() { return FTextLines; }
  const TTextLines& TextLines() const { return FTextLines; }

 private:
  TTextLines FTextLines;
  TTextHeaderRec FTextHeader;
};

// Free comment text.
class TGIFCommentExtension : public TGIFExtension {
 public:
  explicit TGIFCommentExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  const char* ClassName() const override { return "TGIFCommentExtension"; }
  static const TGIFExtensionClassRec Class;

  std::uint8_t ExtensionLabel() const override { return kCommentLabel; }
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  TTextLines& TextLines() { return FTextLines; }
  const TTextLines& TextLines() const { return FTextLines; }

 private:
  TTextLines FTextLines;
};

}  // namespace animgraph
