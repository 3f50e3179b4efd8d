// Gathering local tables into the global table: when every color the frames
// show fits one table and that table is smaller than the ones it replaces,
// the frames are remapped into it and lose their own.

#include <array>
#include <unordered_map>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {
void GatherLocalTables(TAnimgraph& image) {
  TAnimgraphList& frames = image.Frames();
  TGIFColorMap& global = image.GlobalColors();
  // Without a global table the painter's background is the system's; with
  // one it is the background entry, which must then be known.
  const int background = image.Header().Screen().BackgroundIndex;
  if (global.Count() == 0 || background >= global.Count()) return;

  std::vector<TGIFColor> colors;
  std::unordered_map<std::uint32_t, int> indexOf;
  auto add = [&](const TGIFColor& c) {
    auto [at, added] = indexOf.emplace(ColorKey(c), static_cast<int>(colors.size()));
    if (added) colors.push_back(c);
    return at->second;
  };
  add(global.Entry(background));

  int before = TableBytes(global.Count());
  // Without a local table there is nothing to gather: no pixel need be read.
  bool anyLocal = false;
  for (int f = 0; f < frames.ItemCount() && !anyLocal; ++f) anyLocal = frames.FrameAt(f)->LocalColors().Count() > 0;
  if (!anyLocal) return;
  // Per frame: which of its indices its pixels show, transparency aside.
  std::vector<std::array<bool, kMaxColors>> shown(static_cast<std::size_t>(frames.ItemCount()));
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.LocalColors().Count() > 0) {
      before += TableBytes(frame.LocalColors().Count());
    }
    if (frame.IsEmpty()) continue;
    const TGIFColorMap& table = frame.EffectiveColors();
    const int transparent = frame.HasTransparency() ? frame.ControlExt()->TransparentIndex() : -1;
    std::array<bool, kMaxColors>& used = shown[static_cast<std::size_t>(f)];
    used.fill(false);
    const std::uint8_t* pixels = frame.Pixels();
    for (std::size_t k = 0; k < frame.PixelCount(); ++k) used[pixels[k]] = true;
    for (int k = 0; k < kMaxColors; ++k) {
      if (!used[static_cast<std::size_t>(k)] || k == transparent) continue;
      // A stray index has no color to carry over.
      if (k >= table.Count()) return;
      add(table.Entry(k));
      if (colors.size() > static_cast<std::size_t>(kMaxColors)) return;
    }
  }

  // Each transparent frame takes an entry none of its own pixels shows; one
  // more entry serves those that show every color.
  std::vector<int> transparentOf(static_cast<std::size_t>(frames.ItemCount()), -1);
  int spare = -1;
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.IsEmpty() || !frame.HasTransparency()) continue;
    const TGIFColorMap& table = frame.EffectiveColors();
    std::array<bool, kMaxColors> taken{};
    const std::array<bool, kMaxColors>& used = shown[static_cast<std::size_t>(f)];
    const int transparent = frame.ControlExt()->TransparentIndex();
    for (int k = 0; k < table.Count(); ++k) {
      if (used[static_cast<std::size_t>(k)] && k != transparent) taken[static_cast<std::size_t>(indexOf[ColorKey(table.Entry(k))])] = true;
    }
    int free = -1;
    for (int n = 0; n < static_cast<int>(colors.size()) && free < 0; ++n)
      if (!taken[static_cast<std::size_t>(n)]) free = n;
    if (free < 0) {
      if (spare < 0) {
        if (colors.size() >= static_cast<std::size_t>(kMaxColors)) return;
        spare = static_cast<int>(colors.size());
        colors.push_back(TGIFColor{});
      }
      free = spare;
    }
    transparentOf[static_cast<std::size_t>(f)] = free;
  }
  if (TableBytes(static_cast<int>(colors.size())) >= before) return;

  // Every map is made from the old tables before any table changes.
  std::vector<TColorIndexMap> maps(static_cast<std::size_t>(frames.ItemCount()));
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.IsEmpty()) continue;
    const TGIFColorMap& table = frame.EffectiveColors();
    TColorIndexMap& map = maps[static_cast<std::size_t>(f)];
    map.fill(0);
    const std::array<bool, kMaxColors>& used = shown[static_cast<std::size_t>(f)];
    for (int k = 0; k < table.Count(); ++k) {
      if (used[static_cast<std::size_t>(k)]) map[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(indexOf[ColorKey(table.Entry(k))]);
    }
    if (frame.HasTransparency()) {
      map[frame.ControlExt()->TransparentIndex()] = static_cast<std::uint8_t>(transparentOf[static_cast<std::size_t>(f)]);
    }
  }

  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (!frame.IsEmpty()) {
      const TColorIndexMap& map = maps[static_cast<std::size_t>(f)];
      std::uint8_t* pixels = frame.Pixels();
      // Count and map in locals: a byte stored through pixels may alias them.
      const TColorIndexMap to = map;
      for (std::size_t k = 0, n = frame.PixelCount(); k < n; ++k) pixels[k] = to[pixels[k]];
      if (frame.HasTransparency()) {
        frame.ControlExt()->ControlBlock().TransparentIndex = map[frame.ControlExt()->TransparentIndex()];
      }
    }
    // An empty frame's transparent index names nothing drawn; it stays valid
    // as long as it lies inside the new table.
    if (frame.IsEmpty() && frame.HasTransparency() &&
        frame.ControlExt()->TransparentIndex() >= static_cast<int>(colors.size())) {
      frame.ControlExt()->ControlBlock().TransparentIndex = 0;
    }
    if (frame.LocalColors().Count() > 0) frame.LocalColors().RemoveAll();
    frame.SetFramePalette(nullptr);
    frame.DropCachedBitmap();
  }
  global.RemoveAll();
  for (const TGIFColor& c : colors) global.AppendColor(TGIFColorMap::TripleToColor(c));
  image.Header().Screen().BackgroundIndex = 0;
}

}  // namespace animgraph::optimize
