#pragma once

// The desktop's clipboard, shared with other programs (on X11: the CLIPBOARD
// selection). Reaching it is the desktop library's job; it installs an opener
// at start-up. A program that links the core alone gets EClipboardException
// from OpenDesktopClipboard, and keeps the in-process clipboard.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"

namespace animgraph {

// A memory-block format and the names other programs know it by, the first
// preferred when pasting.
struct TDesktopClipboardFormat {
  std::uint16_t Format = 0;
  std::vector<std::string> Targets;
};

class TDesktopClipboard : public TClipboardBackend {
 public:
  // Whether what this process put on is still what the desktop offers.
  virtual bool OwnsSelection() const = 0;
  // Waits until another program takes the clipboard over (true) or seconds
  // pass (false; none: no limit).
  virtual bool WaitUntilTaken(std::optional<double> seconds) = 0;
  // An overall time limit for taking another program's content, from the
  // next open on.
  virtual void LimitFetching(double seconds) = 0;
  // Why taking another program's content failed since the last open ("" when
  // it did not): the owner stalled, took too long, or offered too much.
  virtual const std::string& FetchFailure() const = 0;
};

// displayName "" means the default display.
using TDesktopClipboardOpener = std::unique_ptr<TDesktopClipboard> (*)(const std::string& displayName,
                                                                        std::vector<TDesktopClipboardFormat> formats);

// Installs the opener (null removes it).
void SetDesktopClipboardOpener(TDesktopClipboardOpener opener);
// A new connection to the desktop's clipboard, offering formats besides the
// bitmap. EClipboardException without an opener or without a desktop.
std::unique_ptr<TDesktopClipboard> OpenDesktopClipboard(const std::string& displayName,
                                                        std::vector<TDesktopClipboardFormat> formats);

}  // namespace animgraph
