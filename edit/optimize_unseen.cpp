// Bytes no player shows: the looping extension's buffer-size hint, the
// control blocks of a frame beyond the two the painter reads, transparency
// a frame no longer uses once cropped, and table entries past the last one
// anything names.

#include <algorithm>
#include <array>

#include "edit/optimize_steps.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {

namespace {

bool IsRestore(std::uint8_t disposal) { return disposal == dsRestoreBackground || disposal == dsRestorePrevious; }

// The painter takes a frame's delay and transparency from its first control
// block and its disposal from its last; one block holding both plays the
// same. Which back buffers it keeps it decides by the first blocks' disposals
// over all frames, so a merge that adds or removes the last restoring one
// of a kind is refused.
void MergeControlBlocks(TAnimgraph& image) {
  TAnimgraphList& frames = image.Frames();
  std::array<int, 8> firsts{};
  for (int f = 0; f < frames.ItemCount(); ++f) {
    if (const TGIFGraphicControlExtension* own = frames.FrameAt(f)->ControlExt()) ++firsts[own->FrameDisposal()];
  }
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    TGIFGraphicControlExtension* own = frame.ControlExt();
    TGIFExtensionList& list = frame.Extensions();
    int blocks = 0;
    for (int e = 0; e < list.ItemCount(); ++e)
      blocks += dynamic_cast<const TGIFGraphicControlExtension*>(list.ExtensionAt(e)) != nullptr ? 1 : 0;
    if (own == nullptr || blocks < 2) continue;
    const std::uint8_t before = own->FrameDisposal();
    const std::uint8_t after = PlayedDisposal(frame);
    if (before != after && ((IsRestore(before) && firsts[before] == 1) || (IsRestore(after) && firsts[after] == 0))) {
      continue;
    }
    --firsts[before];
    ++firsts[after];
    own->SetFrameDisposal(static_cast<TDisposalKind>(after));
    for (int e = list.ItemCount() - 1; e >= 0; --e) {
      auto* control = dynamic_cast<TGIFGraphicControlExtension*>(list.ExtensionAt(e));
      if (control != nullptr && control != own) list.DeleteAt(e);
    }
  }
}

// An index no pixel carries is no transparency: playback is the same
// without it, and the control block may then go.
void DropUnusedTransparency(TAnimgraph& image) {
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    TGIFSubImage& frame = *image.Frames().FrameAt(f);
    if (frame.IsEmpty() || !frame.HasTransparency()) continue;
    const std::uint8_t t = frame.ControlExt()->TransparentIndex();
    const std::uint8_t* pixels = frame.Pixels();
    if (std::find(pixels, pixels + frame.PixelCount(), t) == pixels + frame.PixelCount()) {
      frame.ControlExt()->SetHasTransparentIndex(false);
    }
  }
}

void MarkUsed(const TGIFSubImage& frame, std::array<bool, 256>& used) {
  const std::uint8_t* pixels = frame.Pixels();
  for (std::size_t i = 0, n = frame.PixelCount(); i < n; ++i) used[pixels[i]] = true;
  if (frame.HasTransparency()) used[frame.ControlExt()->TransparentIndex()] = true;
}

// Entries past the highest one a pixel, a transparent index or the
// background names go where the table's bytes shrink: no pixel shows them.
void CutTail(TGIFColorMap& table, const std::array<bool, 256>& used) {
  int count = table.Count();
  int needed = count;
  while (needed > 1 && !used[static_cast<std::size_t>(needed - 1)]) --needed;
  if (TableBytes(needed) >= TableBytes(count)) return;
  while (table.Count() > needed) table.RemoveAt(table.Count() - 1);
}

void CutUnusedTails(TAnimgraph& image) {
  TAnimgraphList& frames = image.Frames();
  TGIFColorMap& global = image.GlobalColors();
  if (global.Count() > 0) {
    std::array<bool, 256> used{};
    used[image.Header().Screen().BackgroundIndex] = true;
    for (int f = 0; f < frames.ItemCount(); ++f) {
      const TGIFSubImage& frame = *frames.FrameAt(f);
      if (!frame.IsEmpty() && frame.LocalColors().Count() == 0) MarkUsed(frame, used);
    }
    CutTail(global, used);
  }
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    // Without a global table frame 0's table colors the frames without one.
    if (frame.IsEmpty() || frame.LocalColors().Count() == 0 || (f == 0 && global.Count() == 0)) continue;
    std::array<bool, 256> used{};
    MarkUsed(frame, used);
    CutTail(frame.LocalColors(), used);
  }
  for (int f = 0; f < frames.ItemCount(); ++f) frames.FrameAt(f)->DropCachedBitmap();
}

}  // namespace

void DropBufferHints(TAnimgraph& image) {
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    const TGIFExtensionList& list = image.Frames().FrameAt(f)->Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(list.ExtensionAt(e))) loop->FBufferHint = 0;
    }
  }
}

void DropUnseen(TAnimgraph& image) {
  DropBufferHints(image);
  MergeControlBlocks(image);
  DropUnusedTransparency(image);
  CutUnusedTails(image);
}

}  // namespace animgraph::optimize
