// The extension and text sub-block readers on arbitrary bytes. Whatever they
// read must write back, read again to the same extensions and write the same
// bytes a second time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gif/document.h"
#include "gif/extension.h"
#include "gif/stream_io.h"
#include "gif/subimage.h"
#include "platform/base/exception.h"
#include "platform/base/stream.h"

using namespace animgraph;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "extension_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

std::vector<std::uint8_t> SaveExtensions(TGIFSubImage& frame, const char* when) {
  TMemoryStream out;
  try {
    frame.Extensions().SaveToStream(out);
  } catch (const Exception& e) {
    Fail(when, std::string("save failed: ") + e.what());
  }
  return out.Bytes();
}

std::string ClassNames(const TGIFExtensionList& list) {
  std::string names;
  for (int i = 0; i < list.ItemCount(); ++i) names += std::string(list.ItemAt(i)->ClassName()) + " ";
  return names;
}

void ExtensionRoundTrip(const std::uint8_t* data, std::size_t size) {
  TAnimgraph image;
  image.OnParseWarning = [](TObject*, int, const std::string&) {};
  TGIFSubImage frame(&image);
  TBytesViewStream input(data, size);
  try {
    frame.Extensions().LoadFromStream(input, &frame);
  } catch (const Exception&) {
    // The extensions read before the failure stay and are written below.
  }
  if (input.Position() > input.Size()) Fail("read", "position beyond the end");
  std::vector<std::uint8_t> saved = SaveExtensions(frame, "first");

  TGIFSubImage again(&image);
  TMemoryStream reread(saved);
  reread.SetPosition(0);
  try {
    again.Extensions().LoadFromStream(reread, &again);
  } catch (const Exception& e) {
    Fail("reread", std::string("failed: ") + e.what());
  }
  if (reread.Position() != reread.Size()) Fail("reread", "stopped before the end");
  // The first save may normalise what was read (a fixed-size header of an
  // odd length is written in its standard size); the bytes must settle
  // after that one save.
  if (SaveExtensions(again, "second") != saved) {
    Fail("second", "save differs from the first; classes " + ClassNames(frame.Extensions()) + "became " +
                       ClassNames(again.Extensions()));
  }
}

void TextRoundTrip(const std::uint8_t* data, std::size_t size) {
  TBytesViewStream input(data, size);
  TTextLines lines;
  try {
    ReadTextSubBlocks(input, lines);
  } catch (const Exception&) {
    return;
  }
  for (const std::string& line : lines) {
    if (line.size() > 255 || line.find('\0') != std::string::npos) Fail("text", "line longer than a sub-block");
  }
  TMemoryStream out;
  WriteTextSubBlocks(out, lines);
  out.SetPosition(0);
  TTextLines back;
  ReadTextSubBlocks(out, back);
  if (out.Position() != out.Size()) Fail("text", "reread stopped before the end");
  // Empty lines write nothing; every other line comes back as it was.
  TTextLines expected;
  for (const std::string& line : lines) {
    if (!line.empty()) expected.push_back(line);
  }
  if (back != expected) Fail("text", "lines changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ExtensionRoundTrip(data, size);
  TextRoundTrip(data, size);
  return 0;
}
