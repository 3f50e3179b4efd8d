// A global table ordered for the code size: with each frame's code size
// following the largest index it shows, a frame of few colors codes with
// fewer bits when its colors come first. Sorting by use puts the colors of
// the busiest frames first; sorting by how many frames show a color suits
// the frames of few colors. The order kept is the one that codes smaller.

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::optimize {
namespace {

// The largest index a frame that shows the colors in used shows through
// map, once its transparent index (when it has one) is the lowest free.
int LargestIndex(const std::array<bool, 256>& used, bool transparent, const TColorIndexMap& map) {
  std::array<bool, 256> mapped{};
  int largest = 0;
  for (int c = 0; c < 256; ++c) {
    if (!used[static_cast<std::size_t>(c)]) continue;
    mapped[map[static_cast<std::size_t>(c)]] = true;
    largest = std::max<int>(largest, map[static_cast<std::size_t>(c)]);
  }
  if (transparent) {
    int free = 0;
    while (free < 256 && mapped[static_cast<std::size_t>(free)]) ++free;
    largest = std::max(largest, free);
  }
  return largest;
}

// The frame's image data bytes with its indices read through map.
std::size_t MappedBytes(const TGIFSubImage& frame, const TColorIndexMap& map) {
  std::vector<std::uint8_t> pixels(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  const int t = frame.HasTransparency() ? frame.ControlExt()->TransparentIndex() : -1;
  std::array<bool, 256> used{};
  for (std::uint8_t& p : pixels) {
    if (p != t) used[p = map[p]] = true;
  }
  if (t >= 0) {
    int free = 0;
    while (used[free]) ++free;  // a frame showing all 256 colors has no transparent pixel left
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (frame.Pixels()[i] == t) pixels[i] = static_cast<std::uint8_t>(free);
  }
  return LZWBytes(pixels.data(), frame.Width(), frame.Height(), frame.IsInterlaced());
}

}  // namespace

void OrderForCodeSize(TAnimgraph& image) {
  TGIFColorMap& table = image.GlobalColors();
  const int count = table.Count();
  // Two bits at least: four colors or fewer gain nothing.
  if (count <= 4) return;
  std::vector<TGIFSubImage*> frames;
  for (int f = 0; f < image.Frames().ItemCount(); ++f) {
    TGIFSubImage* frame = image.Frames().FrameAt(f);
    if (!frame->IsEmpty() && &frame->EffectiveColors() == &table) frames.push_back(frame);
  }
  std::vector<long> shownBy(static_cast<std::size_t>(count)), uses(static_cast<std::size_t>(count));
  std::vector<std::vector<int>> shown;  // each frame's colors
  std::vector<std::array<bool, 256>> usedBy;
  for (const TGIFSubImage* frame : frames) {
    std::array<bool, 256>& used = usedBy.emplace_back();
    const int t = frame->HasTransparency() ? frame->ControlExt()->TransparentIndex() : -1;
    const std::uint8_t* pixels = frame->Pixels();
    // Counted in four interleaved histograms: in a run of one index each
    // count would wait on the store before it.
    std::array<std::array<std::uint32_t, 256>, 4> lanes{};
    const std::size_t n = frame->PixelCount();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++lanes[0][pixels[i]];
      ++lanes[1][pixels[i + 1]];
      ++lanes[2][pixels[i + 2]];
      ++lanes[3][pixels[i + 3]];
    }
    for (; i < n; ++i) ++lanes[0][pixels[i]];
    for (int c = 0; c < count; ++c) {
      const auto k = static_cast<std::size_t>(c);
      const long seen = long{lanes[0][k]} + lanes[1][k] + lanes[2][k] + lanes[3][k];
      if (c == t || seen == 0) continue;
      used[k] = true;
      uses[k] += seen;
    }
    shown.emplace_back();
    for (int c = 0; c < count; ++c) {
      if (!used[static_cast<std::size_t>(c)]) continue;
      ++shownBy[static_cast<std::size_t>(c)];
      shown.back().push_back(c);
    }
  }
  auto byUse = [&](int a, int b) { return uses[static_cast<std::size_t>(a)] > uses[static_cast<std::size_t>(b)]; };

  // Colors that more frames show first.
  std::vector<int> byFrames(static_cast<std::size_t>(count));
  std::iota(byFrames.begin(), byFrames.end(), 0);
  std::stable_sort(byFrames.begin(), byFrames.end(), [&](int a, int b) {
    const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
    return shownBy[i] != shownBy[j] ? shownBy[i] > shownBy[j] : uses[i] > uses[j];
  });
  // The colors of the frames of fewest colors first, frame by frame.
  std::vector<std::size_t> fewest(frames.size());
  std::iota(fewest.begin(), fewest.end(), std::size_t{0});
  std::stable_sort(fewest.begin(), fewest.end(),
                   [&](std::size_t a, std::size_t b) { return shown[a].size() < shown[b].size(); });
  std::vector<int> byFrameColors;
  std::vector<bool> placed(static_cast<std::size_t>(count));
  for (std::size_t f : fewest) {
    std::vector<int> added;
    for (int c : shown[f])
      if (!placed[static_cast<std::size_t>(c)]) added.push_back(c);
    std::stable_sort(added.begin(), added.end(), byUse);
    for (int c : added) placed[static_cast<std::size_t>(c)] = true;
    byFrameColors.insert(byFrameColors.end(), added.begin(), added.end());
  }
  for (int c = 0; c < count; ++c)
    if (!placed[static_cast<std::size_t>(c)]) byFrameColors.push_back(c);

  TColorIndexMap identity, map;
  std::iota(identity.begin(), identity.end(), 0);
  long bestGain = 0;
  for (const std::vector<int>* order : {&byFrames, &byFrameColors}) {
    TColorIndexMap candidate = identity;
    for (int k = 0; k < count; ++k)
      candidate[static_cast<std::size_t>((*order)[static_cast<std::size_t>(k)])] = static_cast<std::uint8_t>(k);
    // Indices are only renamed, so a frame codes to the same bytes unless
    // its code size changes: only those are coded both ways.
    long gain = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const TGIFSubImage& frame = *frames[f];
      if (CodeSizeFor(LargestIndex(usedBy[f], frame.HasTransparency(), identity)) ==
          CodeSizeFor(LargestIndex(usedBy[f], frame.HasTransparency(), candidate))) {
        continue;
      }
      gain += static_cast<long>(MappedBytes(frame, identity)) - static_cast<long>(MappedBytes(frame, candidate));
    }
    if (gain > bestGain) {
      bestGain = gain;
      map = candidate;
    }
  }
  if (bestGain <= 0) return;
  table.RemapPixels(map);
  const std::vector<TGIFColor> old = [&] {
    std::vector<TGIFColor> entries;
    for (int c = 0; c < count; ++c) entries.push_back(table.Entry(c));
    return entries;
  }();
  for (int c = 0; c < count; ++c) table.Entry(map[static_cast<std::size_t>(c)]) = old[static_cast<std::size_t>(c)];
  table.ColorsChanged();
  for (TGIFSubImage* frame : frames) frame->DropCachedBitmap();
}

}  // namespace animgraph::optimize
