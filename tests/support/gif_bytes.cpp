/*
 * Turns pixels and byte buffers into GIF data and back through memory streams. WatchedImage hooks
 * the warning callback when built, so a load's warnings collect in Warnings while a raised
 * Exception becomes Load's return value. Nothing here clears Warnings, so repeated loads add to
 * the same list.
 */
#include "tests/support/gif_bytes.h"

#include "lzw/encoder.h"
#include "platform/base/exception.h"

namespace animgraph::test {

GifBytes& GifBytes::ImageData(int bitsPerPixel, const Bytes& pixels, int width, int height, bool interlaced) {
  TMemoryStream out;
  EncodeLZWData(out, enLZW, bitsPerPixel, 1 << bitsPerPixel, pixels.data(), interlaced, width, height);
  return Raw(out.Bytes());
}

WatchedImage::WatchedImage() {
  // The handler holds this object's address, so it goes on filling this object's Warnings wherever
  // the handler itself is copied.
  Image.OnParseWarning = [this](TObject* sender, int severity, const std::string& message) {
    Warnings.push_back({message, sender, severity});
  };
}

std::string WatchedImage::Load(const Bytes& bytes) {
  TMemoryStream stream(bytes);
  try {
    Image.LoadFromStream(stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

std::vector<std::string> WatchedImage::Messages() const {
  std::vector<std::string> messages;
  for (const Warning& w : Warnings) messages.push_back(w.Message);
  return messages;
}

Bytes WatchedImage::Save() {
  TMemoryStream stream;
  Image.SaveToStream(stream);
  return stream.Bytes();
}

Bytes ReadFileBytes(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  return stream.Bytes();
}

std::string DataPath(const std::string& name) { return std::string(ANIMGRAPH_TEST_DATA) + "/" + name; }

}  // namespace animgraph::test
