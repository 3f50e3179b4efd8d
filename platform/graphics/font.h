#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/graphic.h"
#include "platform/base/persistent.h"

namespace animgraph {

using TFontStyles = std::uint8_t;
inline constexpr TFontStyles fsBold = 0x01;
inline constexpr TFontStyles fsItalic = 0x02;
inline constexpr TFontStyles fsUnderline = 0x04;
inline constexpr TFontStyles fsStrikeOut = 0x08;

inline constexpr std::uint8_t ANSI_CHARSET = 0;
inline constexpr std::uint8_t DEFAULT_CHARSET = 1;

// Screen resolution for converting point sizes.
inline constexpr int kPixelsPerInch = 96;

// What a device context needs to know of a font. Height < 0 is the em height
// in pixels (the character height without internal leading); Height > 0 the
// cell height (ascent + descent).
struct TLogFont {
  std::string FaceName = "Arial";
  int Height = -11;
  TFontStyles Style = 0;
  std::uint8_t Charset = DEFAULT_CHARSET;
  bool operator==(const TLogFont& o) const {
    return FaceName == o.FaceName && Height == o.Height && Style == o.Style && Charset == o.Charset;
  }
  bool operator!=(const TLogFont& o) const { return !(*this == o); }
};

// A font as controls and canvases hold it. Setters that change a value send
// OnChange once.
class TFont : public TPersistent {
 public:
  const char* ClassName() const override { return "TFont"; }
  // From another TFont: every attribute, one OnChange.
  void Assign(const TPersistent* source) override;

  const std::string& Name() const { return FLog.FaceName; }
  void SetName(const std::string& value);
  int Height() const { return FLog.Height; }
  void SetHeight(int value);
  // Points at kPixelsPerInch; a size sets Height to minus its em pixels.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  std::uint8_t Charset() const { return FLog.Charset; }
  void SetCharset(std::uint8_t value);
  TFontStyles Style() const { return FLog.Style; }
  void SetStyle(TFontStyles value);

  const TLogFont& LogFont() const { return FLog; }
  bool operator==(const TFont& o) const { return FLog == o.FLog && FColor == o.FColor; }

  TNotifyEvent OnChange;

 private:
  void Changed();
  TLogFont FLog;
  TColor FColor = clWindowText;
};

}  // namespace animgraph
