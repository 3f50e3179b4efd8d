#pragma once

// The desktop clipboard for images: the X server's CLIPBOARD selection,
// with "GIF Image" offered as the targets image/gif and "GIF Image" and the
// bitmap as image/png and image/bmp.

#include <memory>
#include <string>

#include "platform/clipboard/x11/x11_clipboard.h"

namespace animgraph {

// Needs the library started (the "GIF Image" number). displayName "":
// $DISPLAY. EClipboardException when the display cannot be opened.
std::unique_ptr<TX11Clipboard> MakeDesktopClipboard(const std::string& displayName = "");

}  // namespace animgraph
