/*
 * Default picture behavior built on the stream methods a subclass supplies. File and form data
 * pass through a memory stream in both directions. The form data methods add or strip the length
 * and reach the subclass through the virtual ReadData and WriteData.
 */
#include "platform/graphics/graphic.h"

#include <limits>

#include "platform/base/exception.h"
#include "platform/base/stream.h"

namespace animgraph {

void TGraphic::Changed(TObject*) {
  // Set before the event, so a handler already sees Modified() true.
  FModified = true;
  if (OnChange) OnChange(this);
}

bool TGraphic::Equals(const TGraphic* graphic) const { return graphic == this; }

void TGraphic::LoadFromClipboardFormat(std::uint16_t, HANDLE, const TPalette*) {
  throw EInvalidGraphic(std::string(ClassName()) + " cannot be loaded from the clipboard");
}

// No representation of its own: nothing goes on.
void TGraphic::SaveToClipboardFormat(std::uint16_t&, TClipboardData&, TPaletteHandle&) {}

void TGraphic::LoadFromFile(const std::string& fileName) {
  // The whole file is read first: parsing runs on memory, and the file is
  // closed before any parse error travels.
  TMemoryStream bytes;
  bytes.LoadFromFile(fileName);
  LoadFromStream(bytes);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TMemoryStream bytes;
  // Runs before the file is touched: if it throws, nothing has been written there.
  SaveToStream(bytes);
  bytes.SaveToFile(fileName);
}

void TGraphic::ReadData(TStream& stream) { LoadFromStream(stream); }

void TGraphic::WriteData(TStream& stream) { SaveToStream(stream); }

void TGraphic::ReadFormData(TStream& stream) {
  std::uint8_t length[4];
  stream.ReadBuffer(length, 4);
  // The top byte is widened first because shifting it as an int could reach the sign bit. Bytes 2C
  // 01 00 00 give 300.
  std::uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | static_cast<std::uint32_t>(length[3]) << 24;
  // Checked before the resize, so a damaged length cannot demand up to 4 GB.
  if (static_cast<std::int64_t>(n) > stream.BytesLeft()) throw EReadError("Stream read error");
  TMemoryStream data;
  data.Bytes().resize(n);
  stream.ReadBuffer(data.Bytes().data(), n);
  // Parsing sees just this block, and stream already stands behind it however much is consumed.
  ReadData(data);
}

void TGraphic::WriteFormData(TStream& stream) {
  // The length goes out first but is known only after writing, hence the buffer.
  TMemoryStream data;
  WriteData(data);
  if (data.Size() > std::numeric_limits<std::uint32_t>::max()) throw EWriteError("Stream write error");
  std::uint32_t n = static_cast<std::uint32_t>(data.Size());
  std::uint8_t length[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                            static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  stream.WriteBuffer(length, 4);
  stream.WriteBuffer(data.Bytes().data(), n);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

}  // namespace animgraph
