// Merging table entries of one color: the pixels of every frame drawn with
// the table move to the first entry of that color, so the later entries go
// unused and packing drops them.

#include <array>
#include <unordered_map>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {
namespace {

// A transparent index draws nothing, and the opaque pixels of its color
// must not become transparent: such an entry neither takes nor gives pixels.
bool MergeMap(const TAnimgraph& image, const TGIFColorMap& table, TColorIndexMap& map) {
  for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k);
  const int count = table.Count();
  if (count < 2) return false;
  std::array<bool, kMaxColors> keep{};
  const TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (&frame.EffectiveColors() != &table || !frame.HasTransparency()) continue;
    keep[frame.ControlExt()->TransparentIndex()] = true;
  }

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
  return merged;
}

}  // namespace

void MergeDuplicateColors(TAnimgraph& image, const std::vector<bool>& sortedAfter) {
  TColorIndexMap map;
  if (image.GlobalColors().Count() > 0 && MergeMap(image, image.GlobalColors(), map)) {
    image.GlobalColors().RemapPixels(map);
  }
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    TGIFColorMap& table = image.Frames().FrameAt(f)->LocalColors();
    if (table.Count() == 0) continue;
    const bool merged = MergeMap(image, table, map);
    if (static_cast<std::size_t>(f) < sortedAfter.size() && sortedAfter[static_cast<std::size_t>(f)]) {
      table.SortByUsage(map);
    } else if (merged) {
      table.RemapPixels(map);
    }
  }
}

}  // namespace animgraph::optimize
