/*
 * Keeps a list of drawing calls and plays them back at any size. TMetafileCanvas turns a call into
 * a record of its rectangle, brush and pen, and Record appends it to the metafile. Draw goes
 * through the records in that order, since later ones cover earlier ones, and scales them by the
 * metafile's width and height. Both have to be above 0 by the time it is drawn, or nothing
 * appears.
 */
#include "platform/graphics/files/metafile.h"

#include <algorithm>

#include "platform/base/exception.h"
#include "platform/base/muldiv.h"

namespace animgraph {

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() = default;

void TMetafile::Assign(const TPersistent* source) {
  if (source == this) return;
  const auto* metafile = dynamic_cast<const TMetafile*>(source);
  if (metafile == nullptr) {
    TGraphic::Assign(source);
    return;
  }
  FWidth = metafile->FWidth;
  FHeight = metafile->FHeight;
  FRecords = metafile->FRecords;  // the pictures inside are shared, never changed
  Changed(this);
}

void TMetafile::SetWidth(int value) {
  // Negative sizes become 0, which makes the picture empty. The records stay as they are, so a new
  // size changes only the scale at replay.
  value = std::max(value, 0);
  if (value == FWidth) return;
  FWidth = value;
  Changed(this);
}

void TMetafile::SetHeight(int value) {
  value = std::max(value, 0);
  if (value == FHeight) return;
  FHeight = value;
  Changed(this);
}

void TMetafile::Clear() {
  // The size is kept, so a cleared picture with a size does not count as empty.
  FRecords.clear();
  Changed(this);
}

void TMetafile::Record(TRecord record) {
  FRecords.push_back(std::move(record));
  Changed(this);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
  if (GetEmpty() || canvas.Handle() == nullptr) return;
  // Edges are mapped, not sizes, so rectangles that touch still touch after scaling: 40 of 100
  // lands at 60 of 150. The test for an empty picture keeps the divisor above 0.
  auto mapX = [&](int x) { return rect.Left + MulDiv(x, rect.Width(), FWidth); };
  auto mapY = [&](int y) { return rect.Top + MulDiv(y, rect.Height(), FHeight); };
  auto map = [&](const TRect& r) { return TRect{mapX(r.Left), mapY(r.Top), mapX(r.Right), mapY(r.Bottom)}; };
  // Replay leaves the canvas's brush and pen as it found them.
  const TBrush brush = canvas.Brush;
  const TPen pen = canvas.Pen;
  for (const TRecord& r : FRecords) {
    const TRect target = map(r.Rect);
    canvas.Brush = r.Brush;
    canvas.Pen = r.Pen;
    switch (r.Kind) {
      case mrFillRect:
        canvas.FillRect(target);
        break;
      case mrRectangle:
        canvas.Rectangle(target.Left, target.Top, target.Right, target.Bottom);
        break;
      case mrPixel:
        // A pixel's color travels in the pen. It is filled as a rectangle so that it grows with
        // the scale.
        canvas.Brush = TBrush{r.Pen.Color, bsSolid};
        canvas.FillRect(target);
        break;
      case mrStretchDraw:
        // Other records lists may share this picture, so the call must leave it unchanged despite
        // the cast.
        canvas.StretchDraw(target, const_cast<TBitmap&>(*r.Picture));
        break;
    }
  }
  canvas.Brush = brush;
  canvas.Pen = pen;
}

void TMetafile::LoadFromStream(TStream&) {
  throw EInvalidGraphicOperation("Metafiles have no stream form");
}

void TMetafile::SaveToStream(TStream&) {
  throw EInvalidGraphicOperation("Metafiles have no stream form");
}

void TMetafileCanvas::FillRect(const TRect& rect) {
  // A clear brush would fill nothing, so no record is made. Rectangle has no such test, as its pen
  // may still draw.
  if (Brush.Style == bsClear) return;
  FMetafile.Record({TMetafile::mrFillRect, rect, Brush, Pen, nullptr});
}

void TMetafileCanvas::Rectangle(int left, int top, int right, int bottom) {
  FMetafile.Record({TMetafile::mrRectangle, TRect{left, top, right, bottom}, Brush, Pen, nullptr});
}

void TMetafileCanvas::SetPixel(int x, int y, TColor color) {
  TPen pen = Pen;
  pen.Color = color;
  FMetafile.Record({TMetafile::mrPixel, TRect{x, y, x + 1, y + 1}, Brush, pen, nullptr});
}

void TMetafileCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(&bitmap);
  FMetafile.Record({TMetafile::mrStretchDraw, rect, Brush, Pen, std::move(copy)});
}

void TMetafileCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  StretchDraw(TRect{x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

}  // namespace animgraph
