#pragma once

// Text on device contexts, rendered with FreeType from a metric-compatible
// substitute of the face asked for (Liberation Sans for Arial, found through
// fontconfig or its Debian path; DejaVu Sans when that is missing). Glyphs are
// gray-scale antialiased and blended over the destination in the context's
// text color; with OPAQUE background mode the text cells are first filled
// with the background color. Without any font file text draws nothing and
// measures zero wide.

#include <cstdint>
#include <string>

#include "platform/graphics/font.h"
#include "platform/graphics/gdi.h"

namespace animgraph {

inline constexpr std::uint32_t DT_TOP = 0x0000;
inline constexpr std::uint32_t DT_LEFT = 0x0000;
inline constexpr std::uint32_t DT_CENTER = 0x0001;
inline constexpr std::uint32_t DT_RIGHT = 0x0002;
inline constexpr std::uint32_t DT_VCENTER = 0x0004;  // with DT_SINGLELINE only
inline constexpr std::uint32_t DT_BOTTOM = 0x0008;   // with DT_SINGLELINE only
inline constexpr std::uint32_t DT_WORDBREAK = 0x0010;
inline constexpr std::uint32_t DT_SINGLELINE = 0x0020;
inline constexpr std::uint32_t DT_EXPANDTABS = 0x0040;
inline constexpr std::uint32_t DT_NOCLIP = 0x0100;
inline constexpr std::uint32_t DT_CALCRECT = 0x0400;
inline constexpr std::uint32_t DT_NOPREFIX = 0x0800;

struct TSize {
  int cx = 0, cy = 0;
  bool operator==(const TSize& o) const { return cx == o.cx && cy == o.cy; }
};

struct TTextMetric {
  int tmHeight = 0;   // ascent + descent: the line height
  int tmAscent = 0;
  int tmDescent = 0;
  int tmAveCharWidth = 0;
};

// Draws text into rect with the context's font, text color and background
// mode; lines break at '\n' (unless DT_SINGLELINE) and, with DT_WORDBREAK,
// between words where a line would pass the rect's width. An '&' underlines
// the next character and is not drawn ("&&" draws one) unless DT_NOPREFIX.
// Drawing is clipped to rect unless DT_NOCLIP. With DT_CALCRECT nothing is
// drawn: rect's right and bottom become left + the widest line and top +
// lines x line height. Answers the height of the text (0 when dc is null).
int DrawTextA(HDC dc, const std::string& text, TRect& rect, std::uint32_t format);

// Draws one line with its top-left at (x, y).
void TextOutA(HDC dc, int x, int y, const std::string& text);
TSize GetTextExtent(HDC dc, const std::string& text);
bool GetTextMetrics(HDC dc, TTextMetric& metric);

// FreeType (libfreetype.so.6) and fontconfig (libfontconfig.so.1) are loaded
// with dlopen by the first text drawn or font asked for. Without FreeType
// text draws nothing, as without a font file; without fontconfig the faces
// come from Debian's font paths. This loads file as that does, for the
// library named: "" when it serves, else why not, naming the file.
enum class TTextLibrary { FreeType, Fontconfig };
std::string TextLibraryFault(TTextLibrary library, const char* file);

// The font file a face resolves to; empty when there is none.
std::string FontFileFor(const TLogFont& font);

}  // namespace animgraph
