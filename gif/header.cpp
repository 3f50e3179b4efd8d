/*
 * Reads and writes the opening of a GIF stream: the signature, the 7-byte logical screen
 * descriptor and the global color table if there is one. Loading decodes the descriptor first,
 * because its flags byte tells whether a table follows and how many colors it holds. Saving runs
 * the other way: the flags are rebuilt from the color table and the image's depth before encoding,
 * so flags set by hand do not survive a save.
 */
#include "gif/header.h"

#include <cctype>
#include <cstring>

#include "gif/document.h"
#include "errors/error.h"
#include "errors/messages.h"
#include "gif/stream_io.h"

namespace animgraph {

namespace {

constexpr std::size_t kSignatureSize = 6;
// Some containers carry a 4-byte value, such as a length, in front of the signature.
constexpr std::int64_t kSignatureOffsetTolerance = 4;

// Compares three letters in either case; the version digits after them are not checked.
bool HasGIFSignature(const std::uint8_t* bytes) {
  return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' && std::toupper(bytes[2]) == 'F';
}

// Gives "89a" for every value but sv87a, so the caller must rule out svUnknown first.
const char* VersionString(TStreamVersion version) { return version == sv87a ? "87a" : "89a"; }

void DecodeScreen(const std::uint8_t* b, TScreenDescriptorRec& screen) {
  screen.LogicalWidth = GetLE16(b);
  screen.LogicalHeight = GetLE16(b + 2);
  screen.ScreenFlags = b[4];
  screen.BackgroundIndex = b[5];
  screen.AspectByte = b[6];
}

void EncodeScreen(const TScreenDescriptorRec& screen, std::uint8_t* b) {
  PutLE16(b, screen.LogicalWidth);
  PutLE16(b + 2, screen.LogicalHeight);
  b[4] = screen.ScreenFlags;
  b[5] = screen.BackgroundIndex;
  b[6] = screen.AspectByte;
}

}  // namespace

TGIFHeader::TGIFHeader(TAnimgraph* ownerImage) : TGIFItem(ownerImage) { Reset(); }

void TGIFHeader::Reset() {
  FGlobalColors.RemoveAll();
  FScreen = TScreenDescriptorRec{};
}

void TGIFHeader::Assign(const TPersistent* source) {
  if (auto header = dynamic_cast<const TGIFHeader*>(source)) {
    FGlobalColors.Assign(&header->FGlobalColors);
    FScreen = header->FScreen;
  } else if (auto colors = dynamic_cast<const TGIFColorMap*>(source)) {
    // A bare color map replaces the whole header: screen size, background index and aspect return
    // to 0.
    Reset();
    FGlobalColors.Assign(colors);
  } else {
    TGIFItem::Assign(source);
  }
}

TStreamVersion TGIFHeader::RequiredVersion() const {
  return FGlobalColors.UsageSorted() || FScreen.AspectByte != 0 ? sv89a : sv87a;
}

TColor TGIFHeader::ScreenBackground() { return FGlobalColors.ColorAt(FScreen.BackgroundIndex); }

void TGIFHeader::UpdateScreenFlags() {
  // With no table anywhere MaxColorDepth is 0 and the resolution -1; the
  // bits are taken in two's complement (7 and 7) without shifting a negative.
  int maxDepth = FOwnerImage != nullptr ? FOwnerImage->MaxColorDepth() : ColorDepth();
  unsigned resolution = static_cast<unsigned>(maxDepth - 1) & 7u;
  // A depth of 8 gives resolution 7, stored as 0x70.
  std::uint8_t flags = static_cast<std::uint8_t>(resolution << 4);
  if (FGlobalColors.Count() > 0) {
    flags |= 0x80;
    if (FGlobalColors.UsageSorted()) flags |= 0x08;
    flags |= static_cast<std::uint8_t>((FGlobalColors.ColorDepth() - 1) & 7);
  } else {
    // Without a table the size bits repeat the resolution; bit 7 stays clear, so loading ignores
    // them.
    flags |= static_cast<std::uint8_t>(resolution);
  }
  FScreen.ScreenFlags = flags;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  TStreamVersion version = FOwnerImage != nullptr ? FOwnerImage->StreamVersion() : svUnknown;
  // Raised before the first write, so a refused save adds nothing to the stream; a header without
  // an owner image always ends here.
  if (version == svUnknown) RaiseGIFError(sUnsupportedVersion);
  UpdateScreenFlags();
  std::uint8_t bytes[kSignatureSize + kScreenDescriptorSize];
  std::memcpy(bytes, "GIF", 3);
  std::memcpy(bytes + 3, VersionString(version), 3);
  EncodeScreen(FScreen, bytes + kSignatureSize);
  stream.WriteBuffer(bytes, sizeof bytes);
  if (FScreen.ScreenFlags & 0x80) FGlobalColors.SaveToStream(stream);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  std::int64_t start = stream.Position();
  std::uint8_t signature[kSignatureSize];
  ReadExact(stream, signature, kSignatureSize);
  if (!HasGIFSignature(signature)) {
    // The failed try consumed six bytes, so the second look must first return to the start to land
    // exactly 4 bytes in.
    stream.SetPosition(start);
    SkipBytes(stream, kSignatureOffsetTolerance);
    ReadExact(stream, signature, kSignatureSize);
    if (!HasGIFSignature(signature)) RaiseGIFError(sInvalidSignature);
  }
  std::uint8_t screen[kScreenDescriptorSize];
  ReadExact(stream, screen, kScreenDescriptorSize);
  DecodeScreen(screen, FScreen);
  if (FScreen.ScreenFlags & 0x80) {
    // Size bits 0 give 2 colors, 2 give 8 and 7 give 256.
    FGlobalColors.LoadFromStream(stream, 2 << (FScreen.ScreenFlags & 7));
  } else {
    // Drops colors left from an earlier load or assignment.
    FGlobalColors.RemoveAll();
  }
}

}  // namespace animgraph
