#pragma once

// Text on a canvas needs glyphs, and rasterizing them is the desktop
// library's job (FreeType, fonts found through fontconfig). The desktop
// library installs its service at start-up; a program that links the core
// alone gets EInvalidGraphicOperation from TCanvas::TextOut, TextWidth and
// TextHeight instead.

#include <string>

#include "platform/graphics/gdi.h"

namespace animgraph {

struct TTextService {
  // Draws one line with its top-left at (x, y) in the context's font.
  void (*TextOut)(HDC dc, int x, int y, const std::string& text);
  // The width and height one line takes.
  void (*Extent)(HDC dc, const std::string& text, int& cx, int& cy);
};

// Installs the service (null removes it); the service must outlive its use.
void SetTextService(const TTextService* service);
// The installed service; EInvalidGraphicOperation when there is none.
const TTextService& TextService();

}  // namespace animgraph
