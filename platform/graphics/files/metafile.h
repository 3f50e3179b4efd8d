#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"

namespace animgraph {

// A recorded vector picture: the canvas operations drawn on it, kept in order
// and replayed onto any canvas, scaled from the picture's own width and
// height to the rectangle it is drawn into. What it never drew stays as the
// target canvas had it. It lives in memory only: it has no stream form.
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  const char* ClassName() const override { return "TMetafile"; }

  // From another TMetafile: its size and a copy of its records.
  void Assign(const TPersistent* source) override;
  void Draw(TCanvas& canvas, const TRect& rect) override;

  bool GetEmpty() const override { return FWidth <= 0 || FHeight <= 0; }
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;

  // EInvalidGraphicOperation: there is no file format for this picture.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;

  int RecordCount() const { return static_cast<int>(FRecords.size()); }
  void Clear();

 private:
  friend class TMetafileCanvas;
  enum TRecordKind { mrFillRect, mrRectangle, mrPixel, mrStretchDraw };
  struct TRecord {
    TRecordKind Kind;
    TRect Rect;  // picture coordinates; a pixel is a 1 x 1 rectangle
    TBrush Brush;
    TPen Pen;
    std::shared_ptr<const TBitmap> Picture;  // mrStretchDraw; records never change it
  };
  void Record(TRecord record);

  int FWidth = 0, FHeight = 0;
  std::vector<TRecord> FRecords;
};

// Draws onto a metafile by recording: each call appends one record with the
// brush and pen as they are at the call.
class TMetafileCanvas {
 public:
  explicit TMetafileCanvas(TMetafile& metafile) : FMetafile(metafile) {}

  TBrush Brush;
  TPen Pen;

  void FillRect(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom);
  void SetPixel(int x, int y, TColor color);
  // Keeps a copy of bitmap as it is now.
  void StretchDraw(const TRect& rect, const TBitmap& bitmap);
  void Draw(int x, int y, const TBitmap& bitmap);

 private:
  TMetafile& FMetafile;
};

}  // namespace animgraph
