#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/notify_event.h"
#include "platform/graphics/clipboard_data.h"
#include "platform/graphics/palette.h"
#include "platform/base/persistent.h"

namespace animgraph {

class TCanvas;
class TStream;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
  bool operator==(const TRect& o) const {
    return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
  }
  // The smallest rectangle holding both; an empty side does not count.
  TRect Union(const TRect& o) const {
    if (o.IsEmpty()) return *this;
    if (IsEmpty()) return o;
    return TRect{Left < o.Left ? Left : o.Left, Top < o.Top ? Top : o.Top, Right > o.Right ? Right : o.Right,
                 Bottom > o.Bottom ? Bottom : o.Bottom};
  }
  TRect Offset(int dx, int dy) const { return TRect{Left + dx, Top + dy, Right + dx, Bottom + dy}; }
};

enum TProgressStage { psStarting = 0, psRunning = 1, psEnding = 2 };

using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, std::uint8_t percentDone,
                                          bool redrawNow, const TRect& rect, const std::string& message)>;

// A picture: size, change and progress notification, load and save through
// streams and files, and the binary form data of stored pictures.
class TGraphic : public TPersistent {
 public:
  const char* ClassName() const override { return "TGraphic"; }

  int Width() const { return GetWidth(); }
  int Height() const { return GetHeight(); }
  bool Empty() const { return GetEmpty(); }

  virtual bool GetEmpty() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetWidth() const = 0;
  virtual void SetHeight(int value) = 0;
  virtual void SetWidth(int value) = 0;

  // Draws the picture into rect on canvas (the canvas's StretchDraw and
  // Draw call this).
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  // The graphic keeps ownership of the palette it answers; SetPalette takes
  // ownership of the one it is given.
  virtual const TPalette* GetPalette() { return nullptr; }
  virtual void SetPalette(TPaletteHandle) {}
  virtual bool GetTransparent() const { return false; }
  virtual void SetTransparent(bool) {}

  bool Modified() const { return FModified; }
  // Set when a palette change made a cached picture stale; a renderer asks
  // for a redraw then.
  std::atomic<bool> PaletteModified{false};

  virtual void Changed(TObject* sender);
  virtual bool Equals(const TGraphic* graphic) const;
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName);
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;

  // Clipboard exchange. Saving fills the three outputs with the graphic's
  // own representation (format 0: none) and may put further formats on the
  // open clipboard itself; the caller puts the representation on. Loading
  // takes a handle the clipboard keeps.
  virtual void LoadFromClipboardFormat(std::uint16_t format, HANDLE data, const TPalette* palette);
  virtual void SaveToClipboardFormat(std::uint16_t& format, TClipboardData& data, TPaletteHandle& palette);

  // Form data: a 4-byte little-endian length, then that many bytes, which
  // ReadData/WriteData hand to LoadFromStream/SaveToStream.
  void ReadFormData(TStream& stream);
  void WriteFormData(TStream& stream);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

 protected:
  virtual void ReadData(TStream& stream);
  virtual void WriteData(TStream& stream);

  void Progress(TObject* sender, TProgressStage stage, std::uint8_t percentDone, bool redrawNow,
                const TRect& rect, const std::string& message);

 private:
  std::atomic<bool> FModified{false};
};

}  // namespace animgraph
