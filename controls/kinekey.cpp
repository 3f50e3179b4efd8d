#include "controls/kinekey.h"

#include "platform/graphics/bitmap.h"
#include "platform/graphics/system_draw.h"
#include "platform/windows/text/text.h"
#include "render/painter.h"

namespace animgraph {

namespace {

// Default flags without pfPaintDirect and with pfRepeatForever: the glyphs
// play into their own bitmaps and repeat whatever their loop counts say.
TPaintFlags GlyphPaintFlags() {
  return static_cast<TPaintFlags>((DefaultPaintFlags & ~PaintFlagBit(pfPaintDirect)) | PaintFlagBit(pfRepeatForever));
}

TPaintFlags WithFlag(TPaintFlags flags, TPaintFlag flag, bool on) {
  return static_cast<TPaintFlags>(on ? flags | PaintFlagBit(flag) : flags & ~PaintFlagBit(flag));
}

TRect Shrunk(const TRect& r, int by) { return TRect{r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

// Binds a canvas to a device context for one paint, and unbinds it on every
// way out.
class TCanvasBinding {
 public:
  TCanvasBinding(TCanvas& canvas, HDC dc) : FCanvas(canvas) { FCanvas.SetHandle(dc); }
  ~TCanvasBinding() { FCanvas.SetHandle(nullptr); }
  TCanvasBinding(const TCanvasBinding&) = delete;
  TCanvasBinding& operator=(const TCanvasBinding&) = delete;

 private:
  TCanvas& FCanvas;
};

constexpr std::uint32_t kCaptionFormat = DT_CENTER | DT_VCENTER;

}  // namespace

TKinekey::TKinekey(TComponent* owner)
    : TButton(owner),
      FGlyphImage(std::make_unique<TAnimgraph>()),
      FHoverImage(std::make_unique<TAnimgraph>()),
      FShownImage(FGlyphImage.get()),
      FDrawCanvas(std::make_unique<TCanvas>()) {
  FGlyphImage->SetPaintFlags(WithFlag(GlyphPaintFlags(), pfPlay, !Designing()));
  FHoverImage->SetPaintFlags(GlyphPaintFlags());
  FGlyphImage->OnChange = [this](TObject* sender) { GlyphChanged(sender); };
  FHoverImage->OnChange = [this](TObject* sender) { GlyphChanged(sender); };
  ControlStyle |= csReflector;
}

TKinekey::~TKinekey() {
  FShownImage->StopActivePainter();
  // The images may still report changes while they are taken apart.
  FGlyphImage->OnChange = nullptr;
  FHoverImage->OnChange = nullptr;
}

void TKinekey::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  params.Style |= BS_OWNERDRAW;
}

void TKinekey::SetButtonStyle(bool isDefault) {
  if (isDefault == FDefaultLook) return;
  FDefaultLook = isDefault;
  Repaint();
}

// ---- properties ----

void TKinekey::AssignGlyph(int which, const TAnimgraph* picture) {
  TAnimgraph& image = which == 1 ? *FGlyphImage : *FHoverImage;
  // The copy would also take the source's paint flags: a glyph that stops
  // after its loop count, or plays while the button is disabled. The
  // button's own flags stay.
  const TPaintFlags flags = image.PaintFlags();
  image.Assign(picture);
  image.SetPaintFlags(flags);
  FRepaintAll = true;
  FGlyphOnlyPending = false;
  Invalidate();
}

void TKinekey::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TKinekey::SetMargin(int value) {
  if (value == FMargin || value < -1) return;
  FMargin = value;
  Invalidate();
}

void TKinekey::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  Invalidate();
}

void TKinekey::SetStyle(TButtonStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Invalidate();
}

const TPalette* TKinekey::GetPalette() { return FShownImage->GetPalette(); }

// ---- messages ----

void TKinekey::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CN_MEASUREITEM: {
      auto& item = *reinterpret_cast<TMeasureItemStruct*>(message.LParam);
      item.itemWidth = static_cast<std::uint32_t>(Width());
      item.itemHeight = static_cast<std::uint32_t>(Height());
      message.Result = 1;
      return;
    }
    case CN_DRAWITEM:
      PaintButton(*reinterpret_cast<const TDrawItemStruct*>(message.LParam));
      message.Result = 1;
      return;
    case CM_FONTCHANGED:
      TButton::WndProc(message);
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      TButton::WndProc(message);
      // A disabled button's glyph stands still; enabling it plays from the
      // start (the flag change drops the image's bitmap and painter).
      FGlyphImage->SetPaintFlags(WithFlag(FGlyphImage->PaintFlags(), pfPlay, Enabled()));
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      TButton::WndProc(message);
      if (!Visible() || Parent() == nullptr) FShownImage->StopActivePainter();
      return;
    case WM_LBUTTONDBLCLK:
      // A double click is a second press, so it clicks a second time.
      Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
      return;
    case CM_MOUSEENTER:
      TButton::WndProc(message);
      MouseEntered();
      return;
    case CM_MOUSELEAVE:
      TButton::WndProc(message);
      MouseLeft();
      return;
    default:
      TButton::WndProc(message);
  }
}

void TKinekey::MouseEntered() {
  if (FMouseInside) return;
  FMouseInside = true;
  if (OnMouseEnter) OnMouseEnter(this);
  // Also drops the image's bitmap, so it starts from frame 0 when shown again.
  FShownImage->StopActivePainter();
  FRepaintAll = true;
  FShownImage = FHoverImage.get();
  Invalidate();
}

void TKinekey::MouseLeft() {
  if (!FMouseInside) return;
  FMouseInside = false;
  if (OnMouseExit) OnMouseExit(this);
  FShownImage->StopActivePainter();
  FRepaintAll = true;
  FShownImage = FGlyphImage.get();
  Invalidate();
}

void TKinekey::GlyphChanged(TObject*) {
  if (!Visible() || Parent() == nullptr) return;
  FGlyphOnlyPending = true;
  if (FRepaintAll) {
    Invalidate();
  } else {
    InvalidateRect(FGlyphRect, false);
  }
}

// ---- drawing ----

void TKinekey::PaintButton(const TDrawItemStruct& item) {
  TCanvasBinding bound(*FDrawCanvas, item.hDC);
  TCanvas& canvas = *FDrawCanvas;
  const TRect clip = canvas.ClipRect();

  // A frame of the glyph's animation: only the glyph is repainted, over
  // the face already there.
  if (FGlyphOnlyPending) FGlyphOnlyPending = clip == FGlyphRect;
  if (FGlyphOnlyPending) {
    DrawGlyph(FGlyphRect);
    FGlyphOnlyPending = false;
  } else {
    TRect rect = ClientRect();
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const TFaceState state = !Enabled() ? fsDisabled : down ? fsDown : fsUp;
    std::uint32_t frameFlags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (down) frameFlags |= DFCS_PUSHED;
    if ((item.itemState & ODS_DISABLED) != 0) frameFlags |= DFCS_INACTIVE;

    if (FDefaultLook || focused) {
      canvas.Pen.Color = clWindowFrame;
      canvas.Pen.Width = 1;
      canvas.Brush.Style = bsClear;
      canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
      rect = Shrunk(rect, 1);
    }
    if (down) {
      // Pressed: a flat frame in the shadow color instead of the 3-D one.
      canvas.Pen.Color = clBtnShadow;
      canvas.Pen.Width = 1;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBtnFace;
      canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
      rect = Shrunk(rect, 1);
    } else {
      DrawFrameControl(canvas.Handle(), rect, DFC_BUTTON, frameFlags);
    }
    if (FDefaultLook) rect = Shrunk(ClientRect(), 1);
    canvas.Font.Assign(&Font());
    if (down) rect = rect.Offset(1, 1);
    DrawContent(rect, state);
    if (FDefaultLook && focused) {
      canvas.Pen.Color = clWindowFrame;
      canvas.Brush.Style = bsSolid;
      canvas.Brush.Color = clBtnFace;
      DrawFocusRect(canvas.Handle(), Shrunk(ClientRect(), 4));
    }
  }
  if (Designing()) DrawFocusRect(canvas.Handle(), FGlyphRect);
}

void TKinekey::DrawContent(const TRect& rect, TFaceState state) {
  TSize text;
  if (!Caption().empty()) {
    TRect measured{0, 0, rect.Width(), 0};
    DrawTextA(FDrawCanvas->Handle(), Caption(), measured, DT_CALCRECT);
    text = TSize{measured.Width(), measured.Height()};
  }
  const bool empty = FShownImage->Empty();
  TContentRects placed = LayoutContent(rect, empty ? 0 : FShownImage->Width(), empty ? 0 : FShownImage->Height(),
                                       text.cx, text.cy, FLayout, FMargin, FSpacing);
  FGlyphRect = placed.Glyph;
  FCaptionRect = placed.Text;
  RefreshGlyphBackground();
  DrawGlyph(FGlyphRect);
  DrawCaption(FCaptionRect, state);
}

// A playing glyph keeps the face it was started over and restores it
// between frames; the glyph may overlap the frame and focus marks (the hover
// picture is as high as the button), so once the face has changed under it
// (pressed, released, focus) the play takes the face drawn now, and goes on
// from the frame it has reached.
void TKinekey::RefreshGlyphBackground() {
  if (FShownImage->Empty() || FShownImage->HasPaintFlag(pfPaintDirect)) return;
  TGIFPainter* painter = FShownImage->ActivePainter();
  if (painter == nullptr) return;
  const int w = FShownImage->Width(), h = FShownImage->Height();
  TBitmap face;
  face.SetSize(w, h);
  face.Canvas().CopyRect(TRect{0, 0, w, h}, *FDrawCanvas,
                         TRect{FGlyphRect.Left, FGlyphRect.Top, FGlyphRect.Left + w, FGlyphRect.Top + h});
  painter->ReplaceBackground(face);
}

void TKinekey::DrawGlyph(const TRect& rect) {
  if (!FShownImage->Empty()) FDrawCanvas->Draw(rect.Left, rect.Top, *FShownImage);
  FRepaintAll = false;
}

void TKinekey::DrawCaption(const TRect& rect, TFaceState state) {
  TCanvas& canvas = *FDrawCanvas;
  canvas.Brush.Style = bsClear;
  TRect r = rect;
  if (state == fsDisabled) {
    // Embossed: a highlight copy one pixel right and down, the shadow on top.
    TRect lower = rect.Offset(1, 1);
    canvas.Font.SetColor(clBtnHighlight);
    DrawTextA(canvas.Handle(), Caption(), lower, kCaptionFormat);
    canvas.Font.SetColor(clBtnShadow);
    DrawTextA(canvas.Handle(), Caption(), r, kCaptionFormat);
  } else {
    canvas.Font.SetColor(Font().Color());
    DrawTextA(canvas.Handle(), Caption(), r, kCaptionFormat);
  }
}

}  // namespace animgraph
