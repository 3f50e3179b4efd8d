/*
 * Reads and writes the extension blocks that stand in front of a frame. For each block the list
 * has ClassForStream pick a class by label, peeking ahead and restoring the position, then creates
 * the object and lets it read the block from the introducer on. Labels without an entry go to a
 * class that keeps the raw sub-blocks and writes them back. Helper functions walk the
 * length-prefixed sub-blocks, and the two registries are built on first use.
 */
#include "gif/extension.h"

#include <algorithm>
#include <cstring>

#include "gif/application_extension.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "gif/subimage.h"
#include "gif/text_extension.h"

namespace animgraph {

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->OwnerImage() : nullptr), FOwnerFrame(frame) {}

// Takes itself out of the frame's list, so the frame must still be alive when an extension is
// destroyed.
TGIFExtension::~TGIFExtension() {
  if (FOwnerFrame != nullptr) FOwnerFrame->Extensions().Detach(this);
}

void TGIFExtension::SaveToStream(TStream& stream) {
  std::uint8_t bytes[2] = {kExtensionIntroducer, ExtensionLabel()};
  stream.WriteBuffer(bytes, 2);
}

void TGIFExtension::LoadFromStream(TStream& stream) {
  std::uint8_t bytes[2];
  ReadExact(stream, bytes, 2);
  if (bytes[0] != kExtensionIntroducer) RaiseGIFError(sInvalidExtensionIntroducer);
  if (bytes[1] != ExtensionLabel()) RaiseGIFError(sExtensionLabelMismatch);
}

TGIFExtensionClass TGIFExtension::ResolveSelf(TGIFExtensionClass self, TStream&) { return self; }

TGIFExtensionClass TGIFExtension::ClassForStream(TStream& stream) {
  std::int64_t start = stream.Position();
  std::uint8_t label;
  if (!ReadByte(stream, label)) return nullptr;
  TGIFExtensionClass cls = ExtensionRegistry().ClassForLabel(label);
  // Each step either answers the class itself or moves on through the
  // stream, so the walk ends at the latest at the end of the stream.
  while (cls != nullptr) {
    TGIFExtensionClass next = cls->ResolveClass(cls, stream);
    if (next == cls) break;
    cls = next;
  }
  // Resolvers may have read past the label, so the position goes back for the object that reads
  // the block.
  stream.SetPosition(start);
  // The application family's base is abstract: raw sub-blocks read any
  // block it would be left with (and fail on a bad block size).
  if (cls == &TGIFApplicationExtension::Class) cls = &TGIFUnknownAppExtension::Class;
  return cls;
}

void TGIFExtensionList::LoadFromStream(TStream& stream, TObject* parent) {
  auto* frame = static_cast<TGIFSubImage*>(parent);
  std::uint8_t next;
  if (!ReadByte(stream, next)) return;
  while (next != kImageSeparator && next != kTrailer) {
    if (next != kExtensionIntroducer) {
      ReportWarning(kWarningSeverity, sInvalidExtensionIntroducer);
      break;
    }
    TGIFExtensionClass cls = TGIFExtension::ClassForStream(stream);
    // A null class means that the label was missing at the end of the stream or that a resolver
    // found no class.
    if (cls == nullptr || cls->Create == nullptr) RaiseGIFError(sUnknownExtension);
    // The stream stands at the label here. One step back puts it on the introducer, which the
    // extension reads itself.
    StepBack(stream);
    std::unique_ptr<TGIFExtension> extension = cls->Create(frame);
    extension->LoadFromStream(stream);
    Append(std::move(extension));
    if (!ReadByte(stream, next)) return;
  }
  // The byte that ended the list belongs to the caller. The returns at the end of the stream skip
  // this step, as they read no byte.
  StepBack(stream);
}

// With size 4, a length of 6 reads 4 bytes and skips 2, while a length of 2 fills two bytes and
// leaves the rest untouched.
bool ReadSizedBlock(TStream& stream, std::uint8_t* fields, std::size_t size) {
  std::uint8_t length;
  if (!ReadByte(stream, length)) return false;
  std::size_t wanted = std::min<std::size_t>(length, size);
  if (stream.Read(fields, wanted) < wanted) return false;
  std::size_t surplus = length - wanted;
  if (static_cast<std::int64_t>(surplus) > stream.BytesLeft()) return false;
  SkipBytes(stream, surplus);
  return true;
}

bool SkipSubBlocks(TStream& stream) {
  std::uint8_t length;
  // Each turn moves on by at least one byte, so the end of the stream ends it.
  while (ReadByte(stream, length)) {
    if (length == 0) return true;
    if (length > stream.BytesLeft()) return false;
    SkipBytes(stream, length);
  }
  return false;
}

void ReadDataBlocks(TStream& stream, TGIFDataBlocks& blocks) {
  blocks.clear();
  std::uint8_t length;
  while (ReadByte(stream, length) && length != 0) {
    auto block = std::make_unique<TGIFBlock>(length);
    ReadExact(stream, block->FBytes.data(), length);
    blocks.push_back(std::move(block));
  }
}

// FBytes must hold at least FLength bytes, and no block may have length 0, since a reader would
// take that byte as the terminator.
void WriteDataBlocks(TStream& stream, const TGIFDataBlocks& blocks) {
  for (const auto& block : blocks) {
    WriteByte(stream, block->FLength);
    stream.WriteBuffer(block->FBytes.data(), block->FLength);
  }
  WriteByte(stream, kBlockTerminator);
}

const TGIFExtensionClassRec TGIFUnknownExtension::Class = {
    "TGIFUnknownExtension",
    [](TGIFSubImage* frame) -> std::unique_ptr<TGIFExtension> { return std::make_unique<TGIFUnknownExtension>(frame); },
    &TGIFExtension::ResolveSelf};

void TGIFUnknownExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteDataBlocks(stream, FDataBlocks);
}

// Does not call the base method, which compares the label with ExtensionLabel(): that answers
// FLabel, still 0 on a new object until this read sets it.
void TGIFUnknownExtension::LoadFromStream(TStream& stream) {
  std::uint8_t bytes[2];
  ReadExact(stream, bytes, 2);
  if (bytes[0] != kExtensionIntroducer) RaiseGIFError(sInvalidExtensionIntroducer);
  FLabel = bytes[1];
  ReportWarning(kWarningSeverity, sUnknownExtension);
  ReadDataBlocks(stream, FDataBlocks);
}

TGIFExtension* TGIFExtensionList::ExtensionAt(int index) const { return static_cast<TGIFExtension*>(ItemAt(index)); }

TGIFExtensionClass TExtensionList::ClassForLabel(std::uint8_t label) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
    if (it->first == label) return it->second;
  }
  return FFallback;
}

TGIFExtensionClass TAppExtensionList::ClassForIdent(const TAppIdent& ident) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
    if (it->first == ident) return it->second;
  }
  return nullptr;
}

TAppIdent MakeAppIdent(const char* elevenChars) {
  TAppIdent ident{};
  // Copies exactly 11 bytes and no terminator, so the argument must be at least that long.
  // NETSCAPE2.0 fits as 8 plus 3 characters.
  std::memcpy(ident.data(), elevenChars, ident.size());
  return ident;
}

// The static is built once, on the first call, even when threads race for it. Entries added
// afterwards take precedence over these.
TExtensionList& ExtensionRegistry() {
  static TExtensionList registry = [] {
    TExtensionList list;
    list.AddEntry(kPlainTextLabel, &TGIFTextExtension::Class);
    list.AddEntry(kGraphicControlLabel, &TGIFGraphicControlExtension::Class);
    list.AddEntry(kCommentLabel, &TGIFCommentExtension::Class);
    list.AddEntry(kApplicationLabel, &TGIFApplicationExtension::Class);
    list.SetFallback(&TGIFUnknownExtension::Class);
    return list;
  }();
  return registry;
}

TAppExtensionList& AppExtensionRegistry() {
  static TAppExtensionList registry = [] {
    TAppExtensionList list;
    list.AddEntry(MakeAppIdent("NETSCAPE2.0"), &TGIFAppExtNSLoop::Class);
    list.AddEntry(MakeAppIdent("ANIMEXTS1.0"), &TGIFAppExtNSLoop::Class);
    return list;
  }();
  return registry;
}

}  // namespace animgraph
