/*
 * Loads an image and saves it again with the chosen encoding, answering 0 on success and 1 on
 * failure.
 */
#include <string>

#include "cli/cli.h"
#include "gif/document.h"
#include "platform/base/stream.h"

namespace animgraph::cli {

int RunRecode(const std::string& inName, const std::string& outName, bool rle) {
  TAnimgraph image;
  image.OnParseWarning = [&inName](TObject*, int, const std::string& message) {
    PrintWarning(inName, message);
  };
  if (!LoadImage(image, inName)) return 1;

  image.EncodingKind = rle ? enRLE : enLZW;
  // Encoded in memory first, so a save that throws leaves the output untouched.
  TMemoryStream encoded;
  try {
    image.SaveToStream(encoded);
  } catch (...) {
    PrintError(outName, CurrentExceptionMessage());
    return 1;
  }

  return WriteOutput(outName, encoded.Bytes(), {inName}) ? 0 : 1;
}

}  // namespace animgraph::cli
