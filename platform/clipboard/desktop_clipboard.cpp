/*
 * Forwards requests for a desktop clipboard to an opener installed at run time, so this code needs
 * no link to the desktop library.
 */
#include "platform/clipboard/desktop_clipboard.h"

#include <atomic>
#include <utility>

namespace animgraph {
namespace {

std::atomic<TDesktopClipboardOpener> gOpener{nullptr};

}  // namespace

void SetDesktopClipboardOpener(TDesktopClipboardOpener opener) { gOpener.store(opener); }

std::unique_ptr<TDesktopClipboard> OpenDesktopClipboard(const std::string& displayName,
                                                        std::vector<TDesktopClipboardFormat> formats) {
  // Loaded once, so a concurrent removal cannot slip in between check and call.
  TDesktopClipboardOpener opener = gOpener.load();
  if (opener == nullptr)
    throw EClipboardException("No desktop clipboard: the program does not link animgraph-desktop");
  return opener(displayName, std::move(formats));
}

}  // namespace animgraph
