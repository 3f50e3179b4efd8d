#pragma once

#include <cstdint>

#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/gdi.h"
#include "platform/graphics/graphic.h"
#include "platform/base/persistent.h"

namespace animgraph {

enum TBrushStyle { bsSolid, bsClear };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

// Drawing operations on a device context. A canvas without a context draws
// nothing. Every operation that changes pixels sends OnChange once after.
class TCanvas : public TPersistent {
 public:
  TCanvas() = default;
  explicit TCanvas(HDC handle) : FHandle(handle) {}
  const char* ClassName() const override { return "TCanvas"; }

  // The device context; none for a canvas without one. Before answering it
  // takes the canvas's font, font color and brush (background color, and
  // TRANSPARENT mode for bsClear) into the context where they changed since
  // the last time, so text drawn on the handle uses them.
  HDC Handle();
  void SetHandle(HDC handle) {
    FHandle = handle;
    FSyncedDC = nullptr;  // a new context starts with its own defaults
  }

  TBrush Brush;
  TPen Pen;
  TFont Font;
  std::uint32_t CopyMode = SRCCOPY;

  // The area drawing reaches: the context's clip box (the bitmap's bounds
  // unless clipped), in canvas coordinates; empty without a context.
  TRect ClipRect();

  void FillRect(const TRect& rect);                            // brush
  void Rectangle(int left, int top, int right, int bottom);    // pen outline, brush inside
  // StretchBlt from source's src area into dest with CopyMode.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
  void Draw(int x, int y, TGraphic& graphic);                  // at natural size
  void StretchDraw(const TRect& rect, TGraphic& graphic);
  TColor Pixel(int x, int y);  // clNone outside the clip box
  void SetPixel(int x, int y, TColor color);
  // Text in Font, over the brush (none with bsClear).
  void TextOut(int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  // A one-pixel outline in the brush color; the dotted focus outline.
  void FrameRect(const TRect& rect);
  void DrawFocusRect(const TRect& rect);

  // Sent after drawing through the canvas, and by code that drew on Handle()
  // directly, so owners (a bitmap, a window) learn of it.
  virtual void Changed();
  TNotifyEvent OnChange;

 protected:
  // The context itself, unsynchronized.
  virtual HDC GetHandle() { return FHandle; }

 private:
  HDC FHandle = nullptr;
  // What was last taken into which context.
  HDC FSyncedDC = nullptr;
  TLogFont FSyncedFont;
  TColor FSyncedTextColor = clNone;
  TColor FSyncedBkColor = clNone;
  int FSyncedBkMode = 0;
};

}  // namespace animgraph
