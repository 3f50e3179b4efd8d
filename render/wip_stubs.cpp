// Temporary definitions while the rendering code is written.
#include "gif/document.h"
#include "render/painter.h"
#include "platform/bitmap.h"

namespace animgraph {
void TAnimgraph::Draw(TCanvas&, const TRect&) {}
const TPalette* TAnimgraph::GetPalette() { return nullptr; }
void TAnimgraph::SetPalette(TPaletteHandle) {}
// Stores the flags and nothing more: no painter is restarted and no bitmap dropped, so a change
// reaches code that reads FPaintFlags afterwards.
void TAnimgraph::SetPaintFlags(TPaintFlags f) { FPaintFlags = f; }
bool TAnimgraph::ShouldDither() const { return false; }
TBitmap* TAnimgraph::ImageBitmap() { return nullptr; }
TBitmap* TAnimgraph::EnsureImageBitmap() { return nullptr; }
void TAnimgraph::DropCachedBitmap() {}
void TAnimgraph::FlushRenderCaches() {}
TGIFPainter* TAnimgraph::StartPainter(TGIFPainter**, TCanvas&, TPaintFlags, const TRect&) { return nullptr; }
void TAnimgraph::StopActivePainter() {}
void TAnimgraph::StopAllPainters() {}
TGIFPainter* TAnimgraph::ActivePainter() { return nullptr; }
int TAnimgraph::PainterCount() { return 0; }
// Copying in both directions goes straight to TGraphic, so which sources and targets are accepted
// is decided there and not here.
void TAnimgraph::Assign(const TPersistent* s) { TGraphic::Assign(s); }
void TAnimgraph::AssignTo(TPersistent* d) const { TGraphic::AssignTo(d); }
}  // namespace animgraph
