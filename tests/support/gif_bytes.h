#pragma once

// Small builders for hand-made GIF streams and a loader that collects warnings.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gif/document.h"
#include "platform/base/stream.h"

namespace animgraph::test {

using Bytes = std::vector<std::uint8_t>;

// Appends GIF blocks field by field.
class GifBytes {
 public:
  GifBytes& Raw(std::initializer_list<int> bytes) {
    for (int b : bytes) FBytes.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  GifBytes& Raw(const Bytes& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  GifBytes& Text(const std::string& text) {
    FBytes.insert(FBytes.end(), text.begin(), text.end());
    return *this;
  }
  GifBytes& Word(int value) { return Raw({value & 0xFF, (value >> 8) & 0xFF}); }
  // "GIF89a" and a logical screen descriptor.
  GifBytes& Header(int width, int height, int flags = 0, int background = 0, int aspect = 0,
                   const char* signature = "GIF89a") {
    Text(signature);
    Word(width).Word(height);
    return Raw({flags, background, aspect});
  }
  // count entries of gray levels 0, 1, 2, ...
  GifBytes& Colors(int count) {
    for (int i = 0; i < count; ++i) Raw({i, i, i});
    return *this;
  }
  GifBytes& Descriptor(int left, int top, int width, int height, int flags = 0) {
    Raw({0x2C});
    Word(left).Word(top).Word(width).Word(height);
    return Raw({flags});
  }
  // Graphic control extension: flags, delay, transparent index.
  GifBytes& Control(int flags, int delay = 0, int transparent = 0) {
    Raw({0x21, 0xF9, 4, flags});
    Word(delay);
    return Raw({transparent, 0});
  }
  GifBytes& Comment(const std::string& text) {
    Raw({0x21, 0xFE, static_cast<int>(text.size())});
    Text(text);
    return Raw({0});
  }
  // Image data for pixels coded with the library's own LZW encoder.
  GifBytes& ImageData(int bitsPerPixel, const Bytes& pixels, int width, int height, bool interlaced = false);
  GifBytes& Trailer() { return Raw({0x3B}); }

  const Bytes& Get() const { return FBytes; }

 private:
  Bytes FBytes;
};

struct Warning {
  std::string Message;
  TObject* Sender;
  int Severity;
};

// An image whose warnings are collected.
struct WatchedImage {
  WatchedImage();
  // Loads bytes; answers the failure message, or "" on success.
  std::string Load(const Bytes& bytes);
  std::vector<std::string> Messages() const;
  Bytes Save();

  TAnimgraph Image;
  std::vector<Warning> Warnings;
};

Bytes ReadFileBytes(const std::string& path);
std::string DataPath(const std::string& name);

}  // namespace animgraph::test
