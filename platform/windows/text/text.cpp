// FreeType and fontconfig are opened with dlopen by the first text drawn or
// font asked for, not linked: they and what they pull in (brotli, expat)
// would be mapped by every command at start-up, most of which draw no text.
// Their headers give only the types and constants here.

#include "platform/windows/text/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "platform/dynamic/dynamic_library.h"

namespace animgraph {
namespace {

// The functions text calls, looked up by name.
#define ANIMGRAPH_FREETYPE_FUNCTIONS(F)                                                          \
  F(FT_Init_FreeType) F(FT_New_Face) F(FT_Done_Face) F(FT_Get_Sfnt_Table) F(FT_Set_Pixel_Sizes) \
  F(FT_Load_Char) F(FT_Render_Glyph)
// Each name listed gets a field in TFontconfig and a look-up in LoadFontconfig, so a newly needed
// function is added here and nowhere else.
#define ANIMGRAPH_FONTCONFIG_FUNCTIONS(F)                                                          \
  F(FcInitLoadConfigAndFonts) F(FcConfigDestroy) F(FcPatternCreate) F(FcPatternDestroy)            \
  F(FcPatternAddString) F(FcPatternAddInteger) F(FcPatternAddBool) F(FcConfigSubstitute)           \
  F(FcDefaultSubstitute) F(FcFontMatch) F(FcPatternGetString)
// The pointer's type is taken from the library's own header, so a call through the table is
// checked like a direct call.
#define ANIMGRAPH_TEXT_POINTER(name) decltype(&::name) name = nullptr;
struct TFreeType {
  ANIMGRAPH_FREETYPE_FUNCTIONS(ANIMGRAPH_TEXT_POINTER)
};
struct TFontconfig {
  ANIMGRAPH_FONTCONFIG_FUNCTIONS(ANIMGRAPH_TEXT_POINTER)
};
#undef ANIMGRAPH_TEXT_POINTER

// Filled by the first text drawn or font asked for, under the font cache's
// lock. A library that loaded stays loaded to the end of the process: faces
// of it may be in use during exit.
TFreeType FT;
TFontconfig Fc;

// Expands inside the two loaders below and relies on their locals being named table, library and
// missing.
#define ANIMGRAPH_TEXT_LOOKUP(name) ANIMGRAPH_DYNAMIC_LOOKUP(table, library, missing, name)

// Fills the table it is given rather than FT itself, which lets TextLibraryFault try a library
// without touching the pointers text is drawn with.
bool LoadFreeType(const char* file, TFreeType& table, std::string& whyNot) {
  void* library = OpenDynamicLibrary(file, "text", whyNot);
  if (library == nullptr) return false;
  const char* missing = nullptr;
  ANIMGRAPH_FREETYPE_FUNCTIONS(ANIMGRAPH_TEXT_LOOKUP)
  return CheckDynamicLibrary(library, file, missing, "text needs", whyNot);
}

bool LoadFontconfig(const char* file, TFontconfig& table, std::string& whyNot) {
  void* library = OpenDynamicLibrary(file, "text", whyNot);
  if (library == nullptr) return false;
  const char* missing = nullptr;
  ANIMGRAPH_FONTCONFIG_FUNCTIONS(ANIMGRAPH_TEXT_LOOKUP)
  return CheckDynamicLibrary(library, file, missing, "text needs", whyNot);
}
#undef ANIMGRAPH_TEXT_LOOKUP

// Directories and other non-regular files are refused. An empty path answers false, which
// FontconfigMatch relies on when nothing was matched.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where Debian keeps the substitutes when fontconfig has nothing to say.
std::string DebianFallback(TFontStyles style) {
  const bool bold = style & fsBold, italic = style & fsItalic;
  const char* liberation = bold && italic ? "BoldItalic" : bold ? "Bold" : italic ? "Italic" : "Regular";
  // Tried in order, family before weight: for bold text without LiberationSans-Bold.ttf, the
  // regular Liberation face is taken before DejaVuSans-Bold.ttf is looked at.
  const std::string candidates[] = {
      std::string("/usr/share/fonts/truetype/liberation/LiberationSans-") + liberation + ".ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  for (const std::string& path : candidates)
    if (FileExists(path)) return path;
  // Empty means no candidate exists; TFontCache::Face then answers null and the text is neither
  // drawn nor measured.
  return {};
}

// A configuration of its own for each (cached) look-up, freed after it:
// fontconfig's process-wide one is never freed.
std::string FontconfigMatch(const TFontconfig& fc, const TLogFont& font) {
  FcConfig* config = fc.FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  FcPattern* pattern = fc.FcPatternCreate();
  std::string file;
  if (pattern != nullptr) {
    fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.FaceName.c_str()));
    fc.FcPatternAddInteger(pattern, FC_WEIGHT, (font.Style & fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.FcPatternAddInteger(pattern, FC_SLANT, (font.Style & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // rules, such as aliases for a missing family, the second fills in what the pattern still
    // leaves open.
    fc.FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc.FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc.FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
      FcChar8* name = nullptr;
      // The string belongs to match, so it is copied into file before the pattern is destroyed.
      if (fc.FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name != nullptr)
        file = reinterpret_cast<const char*>(name);
      fc.FcPatternDestroy(match);
    }
    fc.FcPatternDestroy(pattern);
  }
  fc.FcConfigDestroy(config);
  // A match whose file is not on disk counts as no match, so that FileFor goes on to the Debian
  // paths.
  return FileExists(file) ? file : std::string();
}

// One rendered character. Coverage holds Rows x Width bytes, top row first and without padding, 0
// for untouched and 255 for fully covered. A character that could not be rendered keeps all fields
// zero and so takes no space.
struct TGlyph {
  int Advance = 0;
  int Left = 0, Top = 0;  // bitmap offset from the pen on the baseline
  int Width = 0, Rows = 0;
  std::vector<std::uint8_t> Coverage;
};

// A face at one em size with its glyphs.
struct TSizedFace {
  FT_Face Face = nullptr;
  int Ascent = 0, Descent = 0, AveCharWidth = 0;
  std::map<std::uint32_t, TGlyph> Glyphs;
  // Face must be null if it was never opened, and FT must still hold its pointers when this runs.
  ~TSizedFace() {
    if (Face != nullptr) FT.FT_Done_Face(Face);
  }
};

// Resolves fonts in two steps, each with its own map: FileFor turns name and style into a file,
// Face turns file and height into a sized face, which then collects glyphs as they are asked for.
// Nothing is evicted, so the pointers handed out stay valid, and failures are remembered as well
// as successes.
class TFontCache {
 public:
  // Taken by the public text functions, not by the methods here. It is not recursive, so code
  // holding it must not call those functions, and it must be held as long as a face or its glyphs
  // are in use, since drawing adds glyphs.
  std::mutex Lock;

  // Under Lock. None when no font file loads.
  TSizedFace* Face(const TLogFont& font) {
    const std::string file = FileFor(font);
    if (file.empty() || !Library()) return nullptr;
    // Bold and italic are already expressed by the file. Underline and strike-out are drawn by
    // DrawLine, so they need no face of their own.
    auto key = std::make_tuple(file, font.Height);
    auto it = FFaces.find(key);
    if (it != FFaces.end()) return it->second.get();
    auto sized = std::make_unique<TSizedFace>();
    // A file that does not open is stored as a null entry, so later calls return null from the
    // look-up above instead of trying again. Face is cleared first so that the destructor closes
    // nothing.
    if (FT.FT_New_Face(FLibrary, file.c_str(), 0, &sized->Face) != 0) {
      sized->Face = nullptr;
      FFaces[key] = nullptr;
      return nullptr;
    }
    FT_Face face = sized->Face;
    // The table belongs to the face and is not freed here.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT.FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    // The ascent and descent the classic platform measures with: the
    // font's Windows metrics when it has them.
    const double ascent = os2 != nullptr && os2->usWinAscent > 0 ? os2->usWinAscent : face->ascender;
    // Taken from the same source as the ascent, so that the two belong together. FreeType gives
    // descender as a negative number below the baseline, hence the sign.
    const double descent = os2 != nullptr && os2->usWinAscent > 0 ? os2->usWinDescent : -face->descender;
    int em;
    // A negative height is the em size itself, a positive one the whole line height, converted by
    // the font's proportions. With 2048 units per em, ascent 1854 and descent 434, height 16 gives
    // 16 * 2048 / 2288 = 14.3, so em 14, while height -16 gives em 16. Zero takes a default of 11.
    if (font.Height < 0)
      em = -font.Height;
    else if (font.Height > 0)
      em = std::max(1, static_cast<int>(std::lround(font.Height * upem / (ascent + descent))));
    else
      em = 11;
    em = std::min(em, 1024);
    // Must come before the first Glyph call, because glyphs are rendered at the face's current
    // size and then kept. Width 0 means the same as the height.
    FT.FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    // Rounded up so that no part of a pixel row is lost; the 0.01 keeps a value a hair above a
    // whole number from gaining a row. For em 14 in the example above, 12.67 becomes 13 and 2.97
    // becomes 3, which adds up to the 16 asked for.
    sized->Ascent = static_cast<int>(std::ceil(ascent * em / upem - 0.01));
    sized->Descent = static_cast<int>(std::ceil(descent * em / upem - 0.01));
    // The map owns the face from the next line on; the plain pointer stays good because the object
    // itself does not move.
    TSizedFace* result = sized.get();
    FFaces[key] = std::move(sized);
    // The advance of 'x' stands in for the average width. WidthOf derives its tab stops from it.
    result->AveCharWidth = Glyph(*result, 'x') != nullptr ? Glyph(*result, 'x')->Advance : em / 2;
    return result;
  }

  // Answers the cached glyph or renders it on first use. The pointer survives later insertions,
  // since a std::map does not move its nodes.
  const TGlyph* Glyph(TSizedFace& face, std::uint32_t code) {
    auto it = face.Glyphs.find(code);
    if (it != face.Glyphs.end()) return &it->second;
    TGlyph glyph;
    if (FT.FT_Load_Char(face.Face, code, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0 &&
        FT.FT_Render_Glyph(face.Face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      FT_GlyphSlot slot = face.Face->glyph;
      // The advance is in 1/64 pixel; adding 32 before the shift rounds to the nearest pixel, so
      // 420 (6.56 pixels) gives 452 >> 6 = 7.
      glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
      glyph.Left = slot->bitmap_left;
      glyph.Top = slot->bitmap_top;
      const FT_Bitmap& bm = slot->bitmap;
      // A bitmap in another format is not copied: the character then moves the pen but draws
      // nothing.
      if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        glyph.Width = static_cast<int>(bm.width);
        glyph.Rows = static_cast<int>(bm.rows);
        glyph.Coverage.resize(static_cast<std::size_t>(glyph.Width) * glyph.Rows);
        // Copied row by row because pitch, the distance between rows in FreeType's buffer, can
        // differ from the width. The copy is needed at all because the next character loaded
        // reuses the slot.
        for (int y = 0; y < glyph.Rows; ++y)
          std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, glyph.Width,
                      glyph.Coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.Width);
      }
    }
    // A failed load is stored too, as an empty glyph of zero advance, so it is not attempted again
    // for every occurrence.
    return &face.Glyphs.emplace(code, std::move(glyph)).first->second;
  }

  std::string FileFor(const TLogFont& font) {
    // Just bold and italic influence the choice of file, so an underlined font shares the entry of
    // the plain one.
    auto key = std::make_tuple(font.FaceName, font.Style & (fsBold | fsItalic));
    auto it = FFiles.find(key);
    if (it != FFiles.end()) return it->second;
    std::string file = Fontconfig() ? FontconfigMatch(Fc, font) : std::string();
    if (file.empty()) file = DebianFallback(font.Style);
    // An empty result is kept as well: a font file installed later is not noticed for a face
    // already asked for.
    FFiles[key] = file;
    return file;
  }

 private:
  // Without FreeType no face loads: text draws nothing and measures zero.
  bool Library() {
    if (FLibrary == nullptr && !FLibraryFailed) {
      std::string whyNot;
      // FT_Init_FreeType is itself reached through the table, so it may be called only once
      // LoadFreeType has succeeded. Either failure is final for the process.
      FLibraryFailed = !LoadFreeType(ANIMGRAPH_FREETYPE_LIBRARY, FT, whyNot) || FT.FT_Init_FreeType(&FLibrary) != 0;
    }
    return FLibrary != nullptr && !FLibraryFailed;
  }
  // Without fontconfig the faces come from where Debian keeps them.
  bool Fontconfig() {
    if (!FFontconfigTried) {
      // Set before loading, so that a failed load is not repeated for each new face.
      FFontconfigTried = true;
      std::string whyNot;
      FFontconfigLoaded = LoadFontconfig(ANIMGRAPH_FONTCONFIG_LIBRARY, Fc, whyNot);
    }
    return FFontconfigLoaded;
  }
  FT_Library FLibrary = nullptr;
  bool FLibraryFailed = false;
  bool FFontconfigTried = false, FFontconfigLoaded = false;
  std::map<std::tuple<std::string, int>, std::unique_ptr<TSizedFace>> FFaces;
  std::map<std::tuple<std::string, int>, std::string> FFiles;
};

// Lives as long as the process: text may be drawn during exit.
TFontCache& Cache() {
  static TFontCache* const cache = new TFontCache;
  return *cache;
}

// Strings are ANSI (Latin-1) bytes, one character each.
std::uint32_t CodeOf(char c) { return static_cast<unsigned char>(c); }

// A character after '&' handling: the marker itself is gone and survives as Underline on the
// character it preceded.
struct TChar {
  std::uint32_t Code;
  bool Underline;
};
using TLine = std::vector<TChar>;

// Width of the characters from up to but not including to. Tab stops are counted from the
// character at from, so a line must be measured from its start for its tabs to come out right.
int WidthOf(TFontCache& cache, TSizedFace& face, const TLine& line, int from, int to) {
  int w = 0;
  for (int i = from; i < to; ++i) {
    const TChar& c = line[static_cast<std::size_t>(i)];
    if (c.Code == '\t') {
      const int stop = std::max(1, face.AveCharWidth * 8);
      // Moves to the next stop strictly beyond w. With an average width of 6 the stops are 48
      // apart: 50 goes to 96, and 48 also goes to 96. The minimum of 1 avoids dividing by zero.
      w = (w / stop + 1) * stop;
    } else if (const TGlyph* g = cache.Glyph(face, c.Code)) {
      w += g->Advance;
    }
  }
  return w;
}

// Lines of the text: '&' handling, hard breaks, then word breaks.
std::vector<TLine> LayOut(TFontCache& cache, TSizedFace& face, const std::string& text, std::uint32_t format,
                          int width) {
  // Starts with one line, so hard.back() is valid from the first character. Text ending in a break
  // gets an empty last line, which counts towards the height.
  std::vector<TLine> hard(1);
  const bool prefix = (format & DT_NOPREFIX) == 0;
  const bool single = (format & DT_SINGLELINE) != 0;
  bool underlineNext = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (single) {
        hard.back().push_back({' ', false});
      } else {
        // "\r\n" is one break; either character alone is a break too.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        hard.emplace_back();
      }
      continue;
    }
    if (prefix && c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        hard.back().push_back({'&', underlineNext});
        underlineNext = false;
        ++i;
      } else {
        // The marker is dropped here and takes effect on the next character stored. At the very
        // end of the text it simply disappears.
        underlineNext = true;
      }
      continue;
    }
    hard.back().push_back({CodeOf(c), underlineNext});
    underlineNext = false;
  }
  if (single || (format & DT_WORDBREAK) == 0) return hard;

  std::vector<TLine> lines;
  for (const TLine& line : hard) {
    const int n = static_cast<int>(line.size());
    int start = 0;
    if (n == 0) {
      // An empty line has no words for the loop below to place, but must still take up its height.
      lines.emplace_back();
      continue;
    }
    while (start < n) {
      // The longest run of whole words from start that fits.
      int end = start, fit = -1;
      while (end < n) {
        int wordEnd = end;
        while (wordEnd < n && line[static_cast<std::size_t>(wordEnd)].Code == ' ') ++wordEnd;
        while (wordEnd < n && line[static_cast<std::size_t>(wordEnd)].Code != ' ') ++wordEnd;
        // The first word is accepted whatever its width, so each round makes progress. With
        // letters 6 wide, blanks 3 and a width of 30, "aa bb cc" measures 12, 27, then 42: the
        // line ends after "bb" and the next begins at "cc".
        if (WidthOf(cache, face, line, start, wordEnd) > width && fit >= 0) break;
        fit = end = wordEnd;
      }
      if (fit < 0) fit = n;  // a word wider than the rectangle keeps its line
      lines.emplace_back(line.begin() + start, line.begin() + fit);
      start = fit;
      while (start < n && line[static_cast<std::size_t>(start)].Code == ' ') ++start;  // the break eats blanks
    }
  }
  return lines;
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

// Mixes color over the pixel in proportion to alpha, from 0 to 255, each of the three channels on
// its own. The 127 rounds to nearest: 100 under 200 at alpha 128 gives 38427 / 255 = 150.
// Coordinates are not checked here; DrawLine passes those inside its clip.
void Blend(TPixelMap& map, int x, int y, TColor color, int alpha) {
  if (alpha <= 0) return;
  if (alpha >= 255) {
    map.SetPixelColor(x, y, color);
    return;
  }
  const TColor old = map.PixelColor(x, y);
  auto mix = [&](int shift) {
    const int a = static_cast<int>((old >> shift) & 0xFF), b = static_cast<int>((color >> shift) & 0xFF);
    return static_cast<TColor>((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  };
  map.SetPixelColor(x, y, mix(0) | mix(8) | mix(16));
}

// One line with its top-left at (x, y), inside clip.
void DrawLine(TFontCache& cache, TSizedFace& face, HDC dc, const TLine& line, int x, int y, const TRect& clip,
              bool underlineAll, bool strikeOut) {
  TPixelMap* map = dc->Bitmap();
  if (map == nullptr || clip.IsEmpty()) return;
  const TColor color = dc->TextColor();
  const int width = WidthOf(cache, face, line, 0, static_cast<int>(line.size()));
  const int lineHeight = face.Ascent + face.Descent;
  // Filled before any glyph, since it would otherwise cover them. It spans the advances, so
  // strokes that overhang the line's ends fall outside it.
  if (dc->BkMode() == OPAQUE) FillSolidRect(dc, Intersect({x, y, x + width, y + lineHeight}, clip), dc->BkColor());
  const int baseline = y + face.Ascent;
  int pen = x;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const TChar& c = line[i];
    int advance;
    if (c.Code == '\t') {
      // A tab's advance depends on where it stands, so it is the width up to and including the
      // tab, less what the pen has already covered.
      advance = WidthOf(cache, face, line, 0, static_cast<int>(i) + 1) - (pen - x);
    } else {
      const TGlyph* g = cache.Glyph(face, c.Code);
      advance = g != nullptr ? g->Advance : 0;
      if (g != nullptr)
        for (int gy = 0; gy < g->Rows; ++gy) {
          // Top counts upwards from the baseline to the bitmap's first row: baseline 113 and Top 9
          // put that row at 104.
          const int py = baseline - g->Top + gy;
          if (py < clip.Top || py >= clip.Bottom) continue;
          for (int gx = 0; gx < g->Width; ++gx) {
            const int px = pen + g->Left + gx;
            if (px < clip.Left || px >= clip.Right) continue;
            Blend(*map, px, py, color, g->Coverage[static_cast<std::size_t>(gy) * g->Width + gx]);
          }
        }
    }
    // Drawn per character over its advance, so neighbouring pieces join into one line, blanks and
    // tabs included.
    if (c.Underline || underlineAll)
      FillSolidRect(dc, Intersect({pen, baseline + 1, pen + advance, baseline + 2}, clip), color);
    if (strikeOut) {
      const int mid = baseline - face.Ascent / 3;
      FillSolidRect(dc, Intersect({pen, mid, pen + advance, mid + 1}, clip), color);
    }
    pen += advance;
  }
}

}  // namespace

int DrawTextA(HDC dc, const std::string& text, TRect& rect, std::uint32_t format) {
  if (dc == nullptr) return 0;
  TFontCache& cache = Cache();
  // Held until the text is drawn, because LayOut, WidthOf and DrawLine all read and extend the
  // shared glyph map.
  std::lock_guard<std::mutex> hold(cache.Lock);
  TSizedFace* face = cache.Face(dc->Font());
  if (face == nullptr || text.empty()) {
    if (format & DT_CALCRECT) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }
  // The rect's width on entry is the limit for word breaks, also with DT_CALCRECT, so a caller
  // that wants wrapped text measured must set it first.
  const std::vector<TLine> lines = LayOut(cache, *face, text, format, rect.Width());
  const int lineHeight = face->Ascent + face->Descent;
  const int height = static_cast<int>(lines.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TLine& line : lines) widest = std::max(widest, WidthOf(cache, *face, line, 0, static_cast<int>(line.size())));
    rect.Right = rect.Left + widest;
    rect.Bottom = rect.Top + height;
    return height;
  }
  int y = rect.Top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect.Top + (rect.Height() - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect.Bottom - lineHeight;
  }
  const TRect clip = (format & DT_NOCLIP) ? dc->ClipBox() : Intersect(dc->ClipBox(), rect);
  const TFontStyles style = dc->Font().Style;
  for (const TLine& line : lines) {
    // Measured line by line, so that centered and right-aligned lines each find their own start.
    const int w = WidthOf(cache, *face, line, 0, static_cast<int>(line.size()));
    int x = rect.Left;
    if (format & DT_CENTER)
      x = rect.Left + (rect.Width() - w) / 2;
    else if (format & DT_RIGHT)
      x = rect.Right - w;
    DrawLine(cache, *face, dc, line, x, y, clip, style & fsUnderline, style & fsStrikeOut);
    y += lineHeight;
  }
  return height;
}

void TextOutA(HDC dc, int x, int y, const std::string& text) {
  if (dc == nullptr) return;
  TFontCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.Lock);
  TSizedFace* face = cache.Face(dc->Font());
  if (face == nullptr) return;
  TLine line;
  // No LayOut here: '&' is drawn as it is and line breaks do not start a new line. GetTextExtent
  // builds its line the same way, so the two agree.
  for (char c : text) line.push_back({CodeOf(c), false});
  const TFontStyles style = dc->Font().Style;
  DrawLine(cache, *face, dc, line, x, y, dc->ClipBox(), style & fsUnderline, style & fsStrikeOut);
}

TSize GetTextExtent(HDC dc, const std::string& text) {
  if (dc == nullptr) return {};
  TFontCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.Lock);
  TSizedFace* face = cache.Face(dc->Font());
  if (face == nullptr) return {};
  TLine line;
  for (char c : text) line.push_back({CodeOf(c), false});
  // Empty text is 0 wide but still one line high, unlike in DrawTextA, which answers 0 for it.
  return {WidthOf(cache, *face, line, 0, static_cast<int>(line.size())), face->Ascent + face->Descent};
}

bool GetTextMetrics(HDC dc, TTextMetric& metric) {
  // Cleared before the checks, so a caller that ignores a false answer reads zeros.
  metric = {};
  if (dc == nullptr) return false;
  TFontCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.Lock);
  TSizedFace* face = cache.Face(dc->Font());
  if (face == nullptr) return false;
  metric.tmAscent = face->Ascent;
  metric.tmDescent = face->Descent;
  metric.tmHeight = face->Ascent + face->Descent;
  metric.tmAveCharWidth = face->AveCharWidth;
  return true;
}

std::string TextLibraryFault(TTextLibrary library, const char* file) {
  std::string whyNot;
  if (library == TTextLibrary::FreeType) {
    // A table of its own, discarded afterwards: the answer concerns the file named and leaves the
    // cache, its lock and the pointers in use alone.
    TFreeType table;
    LoadFreeType(file, table, whyNot);
  } else {
    TFontconfig table;
    LoadFontconfig(file, table, whyNot);
  }
  return whyNot;
}

std::string FontFileFor(const TLogFont& font) {
  TFontCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.Lock);
  // Goes no further than the file name: the face is not opened and FreeType is not loaded for it.
  return cache.FileFor(font);
}

}  // namespace animgraph
