#pragma once

// The picture registry: which graphic class reads files of an extension,
// and which one takes a clipboard format. Graphic classes register at
// start-up and unregister at shut-down.
//
//   TPicture::RegisterFileFormat("GIF", "GIF Image", &kAnimgraphClass);
//   TGraphicClass cls = TPicture::FileFormatClass("gif");   // any letter case
//   std::unique_ptr<TGraphic> picture = cls->Create();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphic.h"

namespace animgraph {

struct TGraphicClassRec {
  const char* Name;
  std::unique_ptr<TGraphic> (*Create)();
};
using TGraphicClass = const TGraphicClassRec*;

struct TFileFormat {
  std::string Extension;  // without the dot
  std::string Description;
  TGraphicClass Class;
};

class TPicture {
 public:
  // A later registration of the same extension takes precedence.
  static void RegisterFileFormat(const std::string& extension, const std::string& description, TGraphicClass cls);
  static void RegisterClipboardFormat(std::uint16_t format, TGraphicClass cls);
  // Removes every file and clipboard format of cls.
  static void UnregisterGraphicClass(TGraphicClass cls);

  // None when no class is registered for it.
  static TGraphicClass FileFormatClass(const std::string& extension);
  static std::string FileFormatDescription(const std::string& extension);
  static TGraphicClass ClipboardFormatClass(std::uint16_t format);
  static std::vector<TFileFormat> FileFormats();
};

}  // namespace animgraph
