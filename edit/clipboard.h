#pragma once

// The desktop clipboard for images: the X server's CLIPBOARD selection,
// with "GIF Image" offered as the targets image/gif and "GIF Image" and the
// bitmap as image/png and image/bmp.

#include <memory>
#include <string>

#include "platform/clipboard/desktop_clipboard.h"

namespace animgraph {

// Needs the library started (the "GIF Image" number). displayName "":
// $DISPLAY. EClipboardException when the display cannot be opened, or
// when the program does not link animgraph-desktop.
std::unique_ptr<TDesktopClipboard> MakeDesktopClipboard(const std::string& displayName = "");

}  // namespace animgraph
