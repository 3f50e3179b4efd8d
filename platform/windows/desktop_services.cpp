/*
 * Connects the core to FreeType text and the X11 clipboard by registering a text service table and
 * a function that opens the clipboard. A constant at namespace scope runs the registration during
 * static initialization.
 */
#include "platform/windows/desktop_services.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/desktop_clipboard.h"
#include "platform/clipboard/x11/x11_clipboard.h"
#include "platform/graphics/text_service.h"
#include "platform/windows/text/text.h"

namespace animgraph {
namespace {

void FreeTypeTextOut(HDC dc, int x, int y, const std::string& text) { TextOutA(dc, x, y, text); }

void FreeTypeExtent(HDC dc, const std::string& text, int& cx, int& cy) {
  const TSize size = GetTextExtent(dc, text);
  cx = size.cx;
  cy = size.cy;
}

// Registered by address, so the table needs static lifetime.
const TTextService kFreeTypeText{FreeTypeTextOut, FreeTypeExtent};

std::unique_ptr<TDesktopClipboard> OpenX11Clipboard(const std::string& displayName,
                                                    std::vector<TDesktopClipboardFormat> formats) {
  return std::make_unique<TX11Clipboard>(displayName, std::move(formats));
}

// Returns a value so that the call can initialize DesktopServicesInstalled.
bool Install() {
  InstallDesktopServices();
  return true;
}

}  // namespace

void InstallDesktopServices() {
  SetTextService(&kFreeTypeText);
  SetDesktopClipboardOpener(OpenX11Clipboard);
}

const bool DesktopServicesInstalled = Install();

}  // namespace animgraph
