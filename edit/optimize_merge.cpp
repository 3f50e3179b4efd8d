// Merging table entries of one color: the pixels of every frame drawn with
// the table move to the first entry of that color, so the later entries go
// unused and packing drops them.

#include <array>
#include <unordered_map>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {
namespace {

// A transparent index draws nothing, and the opaque pixels of its color
// must not become transparent: such an entry neither takes nor gives pixels.
void MergeTable(TAnimgraph& image, TGIFColorMap& table) {
  const int count = table.Count();
  if (count < 2) return;
  std::array<bool, kMaxColors> keep{};
  const TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (&frame.EffectiveColors() != &table || !frame.HasTransparency()) continue;
    keep[frame.ControlExt()->TransparentIndex()] = true;
  }

  TColorIndexMap map;
  for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k);
  std::unordered_map<std::uint32_t, int> first;
  bool merged = false;
  for (int k = 0; k < count; ++k) {
    if (keep[static_cast<std::size_t>(k)]) continue;
    auto [at, added] = first.emplace(ColorKey(table.Entry(k)), k);
    if (!added) {
      map[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(at->second);
      merged = true;
    }
  }
  if (merged) table.RemapPixels(map);
}

}  // namespace

void MergeDuplicateColors(TAnimgraph& image) {
  if (image.GlobalColors().Count() > 0) MergeTable(image, image.GlobalColors());
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    TGIFSubImage& frame = *image.Frames().FrameAt(f);
    if (frame.LocalColors().Count() > 0) MergeTable(image, frame.LocalColors());
  }
}

}  // namespace animgraph::optimize
