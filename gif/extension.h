#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/item.h"

namespace animgraph {

class TGIFExtension;
class TGIFSubImage;

// Extension labels.
inline constexpr std::uint8_t kPlainTextLabel = 0x01;
inline constexpr std::uint8_t kGraphicControlLabel = 0xF9;
inline constexpr std::uint8_t kCommentLabel = 0xFE;
inline constexpr std::uint8_t kApplicationLabel = 0xFF;

// A class reference for extensions: what the registries hold and what the
// reader creates objects from.
struct TGIFExtensionClassRec;
using TGIFExtensionClass = const TGIFExtensionClassRec*;
struct TGIFExtensionClassRec {
  const char* Name;
  // Null for an abstract class.
  std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* frame);
  // The class that is to read the block, the stream standing after the
  // label; answers self when it reads the block itself, null when none can.
  TGIFExtensionClass (*ResolveClass)(TGIFExtensionClass self, TStream& stream);
};

// A block 0x21 <label> ... in front of a frame.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override;
  const char* ClassName() const override { return "TGIFExtension"; }

  TStreamVersion RequiredVersion() const override { return sv89a; }
  virtual std::uint8_t ExtensionLabel() const = 0;
  // Writes the introducer and the label.
  void SaveToStream(TStream& stream) override;
  // Reads and checks the introducer and the label.
  void LoadFromStream(TStream& stream) override;

  // The class to read the extension whose label stands next in the stream
  // (the introducer already consumed). Leaves the stream where it was.
  static TGIFExtensionClass ClassForStream(TStream& stream);
  static TGIFExtensionClass ResolveSelf(TGIFExtensionClass self, TStream& stream);

  TGIFSubImage* OwnerFrame() const { return FOwnerFrame; }

 protected:
  TGIFSubImage* const FOwnerFrame;
};

// The extensions of one frame, in stream order.
class TGIFExtensionList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TGIFExtensionList"; }

  // Reads the extensions in front of one frame (parent: the TGIFSubImage).
  void LoadFromStream(TStream& stream, TObject* parent) override;
  TGIFExtension* ExtensionAt(int index) const;
};

// Reads a block of fixed-size fields by its length byte: the first
// min(length, size) bytes into fields, which must come zero-filled so that
// fields a short block lacks read as 0; a longer block's surplus is skipped.
// Answers false when the stream ends first (fields keep what arrived).
bool ReadSizedBlock(TStream& stream, std::uint8_t* fields, std::size_t size);
// Skips data sub-blocks through their terminator; false when the stream ends
// first.
bool SkipSubBlocks(TStream& stream);

// One raw data sub-block.
struct TGIFBlock {
  explicit TGIFBlock(std::uint8_t length) : FLength(length), FBytes(length, 0) {}
  std::uint8_t FLength;
  std::vector<std::uint8_t> FBytes;
};
using TGIFDataBlocks = std::vector<std::unique_ptr<TGIFBlock>>;

// Replaces blocks with the sub-blocks up to a 0 length or the end of the
// stream; a sub-block shorter than its length raises "Premature end of data".
void ReadDataBlocks(TStream& stream, TGIFDataBlocks& blocks);
// Every block as its length and bytes, then the terminator.
void WriteDataBlocks(TStream& stream, const TGIFDataBlocks& blocks);

// An extension whose label no class knows. Decoders are to skip such blocks;
// this one keeps the label and the sub-blocks as read and writes them back
// unchanged, so a file passes through without losing what it carried.
class TGIFUnknownExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  const char* ClassName() const override { return "TGIFUnknownExtension"; }
  static const TGIFExtensionClassRec Class;

  std::uint8_t ExtensionLabel() const override { return FLabel; }
  void SaveToStream(TStream& stream) override;
  // Takes any label, with the warning "Unknown extension type".
  void LoadFromStream(TStream& stream) override;

  TGIFDataBlocks& DataBlocks() { return FDataBlocks; }
  const TGIFDataBlocks& DataBlocks() const { return FDataBlocks; }

 private:
  std::uint8_t FLabel = 0;
  TGIFDataBlocks FDataBlocks;
};

// Label -> class registry; later entries override earlier ones, and a label
// without an entry answers the fallback class.
class TExtensionList {
 public:
  void AddEntry(std::uint8_t label, TGIFExtensionClass cls) { FEntries.emplace_back(label, cls); }
  void SetFallback(TGIFExtensionClass cls) { FFallback = cls; }
  TGIFExtensionClass ClassForLabel(std::uint8_t label) const;

 private:
  std::vector<std::pair<std::uint8_t, TGIFExtensionClass>> FEntries;
  TGIFExtensionClass FFallback = nullptr;
};

using TAppIdent = std::array<std::uint8_t, 11>;  // 8-byte identifier, 3-byte authentication code

// Application identifier -> class registry, compared over all 11 bytes.
class TAppExtensionList {
 public:
  void AddEntry(const TAppIdent& ident, TGIFExtensionClass cls) { FEntries.emplace_back(ident, cls); }
  TGIFExtensionClass ClassForIdent(const TAppIdent& ident) const;

 private:
  std::vector<std::pair<TAppIdent, TGIFExtensionClass>> FEntries;
};

TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();
TAppIdent MakeAppIdent(const char* elevenChars);

}  // namespace animgraph
