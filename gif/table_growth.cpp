// Frames may carry color indices past the table they are drawn with: the
// decoder keeps what the data says, and a transparent index past the table
// fills what the data never reached. Players show such pixels (black, or
// transparent for the transparent index), so the file is kept as it is; the
// encoder cannot write them. Before a save, a table too small for its
// frames grows to the next size that holds them, with black entries, and
// the saved file reloads to the same indices.

#include <algorithm>
#include <utility>
#include <vector>

#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"

namespace animgraph {

namespace {

struct TIndexRange {
  int LargestPixel = -1;
  int Largest = -1;  // the transparent index too
};

TIndexRange IndicesOf(const TGIFSubImage& frame) {
  const std::uint8_t* pixels = frame.Pixels();
  TIndexRange range;
  range.LargestPixel = *std::max_element(pixels, pixels + frame.PixelCount());
  range.Largest = range.LargestPixel;
  if (frame.HasTransparency() && frame.ControlExt() != nullptr) {
    range.Largest = std::max<int>(range.Largest, frame.ControlExt()->TransparentIndex());
  }
  return range;
}

// A table is written with a power of two entries (at least 2).
int DepthHolding(int largestIndex) {
  int depth = 1;
  while ((1 << depth) <= largestIndex) ++depth;
  return depth;
}

void GrowTo(TGIFColorMap& table, int depth) {
  while (table.Count() < (1 << depth)) table.AppendColor(0);
  table.ReportWarning(kWarningSeverity, sColorTableGrown);
}

}  // namespace

void TAnimgraph::GrowTablesToHoldIndices() {
  std::vector<std::pair<TGIFColorMap*, int>> locals;
  TIndexRange global;  // over the frames drawn with the global table
  for (int i = 0; i < FFrames.ItemCount(); ++i) {
    TGIFSubImage& frame = *FFrames.FrameAt(i);
    if (frame.IsEmpty()) continue;  // written without pixels and table
    const TIndexRange range = IndicesOf(frame);
    TGIFColorMap& local = frame.LocalColors();
    if (local.Count() > 0) {
      if (range.LargestPixel >= local.Count()) locals.emplace_back(&local, DepthHolding(range.Largest));
    } else {
      global.LargestPixel = std::max(global.LargestPixel, range.LargestPixel);
      global.Largest = std::max(global.Largest, range.Largest);
    }
  }
  // Frames without a table of their own are coded for every index below
  // 2 to the document's depth, which the grown local tables may raise.
  int depth = MaxColorDepth();
  for (const auto& grown : locals) depth = std::max(depth, grown.second);
  const bool growGlobal = GlobalColors().Count() > 0 && global.LargestPixel >= (1 << depth);
  if (locals.empty() && !growGlobal) return;

  // Painter threads read the tables while they render.
  StopAllPainters();
  for (const auto& grown : locals) GrowTo(*grown.first, grown.second);
  if (growGlobal) GrowTo(GlobalColors(), DepthHolding(global.Largest));
}

}  // namespace animgraph
