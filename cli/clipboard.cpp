#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "edit/clipboard.h"
#include "gif/document.h"
#include "gif/startup.h"
#include "platform/clipboard/clipboard.h"
#include "platform/base/stream.h"

namespace animgraph::cli {
namespace {

// Where errors about the clipboard's content point.
constexpr const char* kClipboardName = "clipboard";

// The desktop clipboard installed for the command, and the in-process one
// back on the way out.
class TDesktopClipboard {
 public:
  // Prints the error against fileName and answers none when there is no X
  // display to reach.
  static std::optional<TDesktopClipboard> Open(const std::string& fileName) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      PrintError(fileName, "no desktop clipboard: DISPLAY is not set");
      return std::nullopt;
    }
    try {
      return TDesktopClipboard(MakeDesktopClipboard());
    } catch (...) {
      PrintError(fileName, CurrentExceptionMessage());
      return std::nullopt;
    }
  }
  TDesktopClipboard(TDesktopClipboard&& other) noexcept : FBackend(other.FBackend) { other.FBackend = nullptr; }
  ~TDesktopClipboard() {
    if (FBackend != nullptr) SetClipboardBackend(nullptr);
  }
  animgraph::TDesktopClipboard& Backend() { return *FBackend; }

 private:
  explicit TDesktopClipboard(std::unique_ptr<animgraph::TDesktopClipboard> backend) : FBackend(backend.get()) {
    SetClipboardBackend(std::move(backend));
  }
  animgraph::TDesktopClipboard* FBackend;  // owned by the clipboard while installed
};

}  // namespace

int RunCopy(const std::string& fileName, std::optional<double> seconds) {
  TAnimgraphLibrary library;
  TAnimgraph image;
  if (!LoadImage(image, fileName)) return 1;
  if (image.Empty()) {
    PrintError(fileName, "no frames to copy");
    return 1;
  }
  std::optional<TDesktopClipboard> desktop = TDesktopClipboard::Open(fileName);
  if (!desktop) return 1;
  try {
    TClipboard().Assign(image);
  } catch (...) {
    PrintError(fileName, CurrentExceptionMessage());
    return 1;
  }
  if (!desktop->Backend().OwnsSelection()) {
    PrintError(fileName, "the X server did not give us the clipboard");
    return 1;
  }
  std::cout << "animgraph: " << fileName << ": on the clipboard as image/gif, GIF Image, image/png, image/bmp"
            << std::endl;
  const bool taken = desktop->Backend().WaitUntilTaken(seconds);
  std::cout << "animgraph: " << fileName << ": " << (taken ? "taken over by another program" : "time is up")
            << std::endl;
  return 0;
}

int RunPaste(const std::string& outName, double seconds) {
  TAnimgraphLibrary library;
  std::optional<TDesktopClipboard> desktop = TDesktopClipboard::Open(outName);
  if (!desktop) return 1;
  desktop->Backend().LimitFetching(seconds);
  // What goes wrong with the clipboard's content is told against the
  // clipboard, not against OUT, which nothing has touched then.
  TAnimgraph image;
  bool pasted = false;
  const char* kind = "GIF Image";
  try {
    TClipboard clipboard;
    clipboard.Open();  // one look at the owner's offer, and one time limit, for both
    pasted = clipboard.Paste(image, {GifClipboardFormat});
    if (!pasted && desktop->Backend().FetchFailure().empty()) {
      kind = "bitmap";
      pasted = clipboard.Paste(image, {CF_BITMAP});
    }
  } catch (...) {
    PrintError(kClipboardName, std::string("its ") + kind + " does not load: " + CurrentExceptionMessage());
    return 1;
  }
  if (!pasted) {
    const std::string& failure = desktop->Backend().FetchFailure();
    PrintError(kClipboardName, failure.empty() ? "holds neither a GIF Image nor a bitmap" : failure);
    return 1;
  }
  TMemoryStream encoded;
  try {
    image.SaveToStream(encoded);
  } catch (...) {
    PrintError(outName, CurrentExceptionMessage());
    return 1;
  }
  return WriteOutput(outName, encoded.Bytes()) ? 0 : 1;
}

}  // namespace animgraph::cli
