// Cropping and resizing for animgraph edit: frames and screen change
// together. Resizing takes the nearest pixel's index, or with the smooth
// method averages the colors each new pixel covers and maps the average back
// to the frame's own table.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/edit.h"
#include "gif/document.h"
#include "gif/color_map.h"
#include "gif/graphic_control_extension.h"

namespace animgraph::cli {
namespace {

constexpr int kMaxSide = 65535;  // the screen's fields are 16 bits wide

bool ParseSide(const std::string& text, int& value, bool allowKeep) {
  if (allowKeep && text == "_") {
    value = 0;
    return true;
  }
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  value = std::stoi(text);
  return value >= 1 && value <= kMaxSide;
}

std::vector<std::uint8_t> PixelsOf(TGIFSubImage& frame) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(frame.Width()) * frame.Height());
  for (int y = 0; y < frame.Height(); ++y) {
    const std::uint8_t* row = frame.RowPointer(y);
    pixels.insert(pixels.end(), row, row + frame.Width());
  }
  return pixels;
}

// The screen at least width x height, so frames may be placed anywhere
// inside the final size before the screen is set to it.
void GrowScreenTo(TAnimgraph& image, int width, int height) {
  if (width > image.GetWidth()) image.SetWidth(width);
  if (height > image.GetHeight()) image.SetHeight(height);
}

// The source pixels a new pixel covers along one axis, and how much of
// each: in units where a source pixel is `to` long and a new one `from`.
struct TSpan {
  int First = 0;
  std::vector<std::uint32_t> Weights;
};

std::vector<TSpan> SpansOf(int from, int to) {
  std::vector<TSpan> spans(static_cast<std::size_t>(to));
  for (int t = 0; t < to; ++t) {
    const long long begin = static_cast<long long>(t) * from, end = begin + from;
    TSpan& span = spans[static_cast<std::size_t>(t)];
    span.First = static_cast<int>(begin / to);
    for (int s = span.First; static_cast<long long>(s) * to < end; ++s) {
      const long long lo = std::max<long long>(begin, static_cast<long long>(s) * to);
      const long long hi = std::min<long long>(end, static_cast<long long>(s + 1) * to);
      span.Weights.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  return spans;
}

// Nearest entry by the sum of absolute differences, lowest index on ties.
// The transparent entry is never chosen for a pixel that shows, unless the
// table has nothing else.
class TNearestEntry {
 public:
  TNearestEntry(const TGIFColorMap& colors, int transparent) : FColors(colors), FTransparent(transparent) {}
  std::uint8_t operator()(int red, int green, int blue) {
    const std::uint32_t key = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
    if (const auto found = FKnown.find(key); found != FKnown.end()) return found->second;
    int best = -1, bestDistance = 0;
    for (int pass = 0; pass < 2 && best < 0; ++pass)
      for (int i = 0; i < FColors.Count(); ++i) {
        if (pass == 0 && i == FTransparent) continue;
        const TGIFColor& e = FColors.Entry(i);
        const int distance = std::abs(e.Red - red) + std::abs(e.Green - green) + std::abs(e.Blue - blue);
        if (best < 0 || distance < bestDistance) best = i, bestDistance = distance;
      }
    return FKnown[key] = static_cast<std::uint8_t>(best);
  }

 private:
  const TGIFColorMap& FColors;
  int FTransparent;
  std::unordered_map<std::uint32_t, std::uint8_t> FKnown;
};

// The frame's old pixels (fw x fh) box-filtered into its new, already sized
// pixels. Transparent pixels stay out of the average; a new pixel more than
// half of whose area is transparent is transparent.
void SmoothScale(TGIFSubImage& frame, const std::vector<std::uint8_t>& pixels, int fw, int fh) {
  const TGIFColorMap& colors = frame.EffectiveColors();
  const int transparent =
      frame.HasTransparency() && frame.ControlExt() ? frame.ControlExt()->TransparentIndex() : -1;
  const int nw = frame.Width(), nh = frame.Height();
  const std::vector<TSpan> across = SpansOf(fw, nw), down = SpansOf(fh, nh);
  TNearestEntry nearest(colors, transparent);
  // An index past the table reads as its first entry, as drawing does.
  auto entry = [&](std::uint8_t index) -> const TGIFColor& { return colors.Entry(index < colors.Count() ? index : 0); };
  for (int y = 0; y < nh; ++y) {
    const TSpan& rows = down[static_cast<std::size_t>(y)];
    std::uint8_t* out = frame.RowPointer(y);
    for (int x = 0; x < nw; ++x) {
      const TSpan& columns = across[static_cast<std::size_t>(x)];
      std::uint64_t red = 0, green = 0, blue = 0, shown = 0, hidden = 0;
      for (std::size_t j = 0; j < rows.Weights.size(); ++j) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(rows.First + static_cast<int>(j)) * fw;
        for (std::size_t i = 0; i < columns.Weights.size(); ++i) {
          const std::uint64_t area = static_cast<std::uint64_t>(rows.Weights[j]) * columns.Weights[i];
          const std::uint8_t index = row[static_cast<std::size_t>(columns.First) + i];
          if (index == transparent) {
            hidden += area;
            continue;
          }
          const TGIFColor& c = entry(index);
          red += area * c.Red;
          green += area * c.Green;
          blue += area * c.Blue;
          shown += area;
        }
      }
      if (hidden > shown) {
        out[x] = static_cast<std::uint8_t>(transparent);
        continue;
      }
      auto mean = [shown](std::uint64_t sum) { return static_cast<int>((sum + shown / 2) / shown); };
      out[x] = nearest(mean(red), mean(green), mean(blue));
    }
  }
}

}  // namespace

std::optional<TResizeMethod> ResizeMethodNamed(const std::string& name) {
  if (name == "sample") return TResizeMethod::Sample;
  if (name == "smooth" || name == "mix") return TResizeMethod::Smooth;
  return std::nullopt;
}

std::optional<TCropRect> ParseCrop(const std::string& text) {
  const std::size_t x = text.find('x'), plus = text.find('+'), plus2 = text.find('+', plus + 1);
  if (x == std::string::npos || plus == std::string::npos || plus2 == std::string::npos || x > plus) return std::nullopt;
  TCropRect rect;
  if (!ParseSide(text.substr(0, x), rect.Width, false) || !ParseSide(text.substr(x + 1, plus - x - 1), rect.Height, false))
    return std::nullopt;
  const std::string left = text.substr(plus + 1, plus2 - plus - 1), top = text.substr(plus2 + 1);
  // 0 is a place, not a size.
  if (left == "0") rect.X = 0;
  else if (!ParseSide(left, rect.X, false)) return std::nullopt;
  if (top == "0") rect.Y = 0;
  else if (!ParseSide(top, rect.Y, false)) return std::nullopt;
  return rect;
}

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  const std::size_t x = text.find('x');
  int width, height;
  if (x == std::string::npos || !ParseSide(text.substr(0, x), width, true) ||
      !ParseSide(text.substr(x + 1), height, true) || (width == 0 && height == 0))
    return std::nullopt;
  return std::make_pair(width, height);
}

std::optional<int> ParseDisposal(const std::string& text) {
  const std::pair<const char*, int> names[] = {{"none", dsUnspecified},
                                               {"asis", dsKeep},
                                               {"keep", dsKeep},
                                               {"background", dsRestoreBackground},
                                               {"bg", dsRestoreBackground},
                                               {"previous", dsRestorePrevious}};
  for (const auto& [name, kind] : names)
    if (text == name) return kind;
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
  return std::nullopt;
}

bool CropImage(TAnimgraph& image, const TCropRect& wanted, const std::string& fileName) {
  // Only what lies on the screen can be kept.
  const int x0 = wanted.X, y0 = wanted.Y;
  const int x1 = std::min(wanted.X + wanted.Width, image.GetWidth());
  const int y1 = std::min(wanted.Y + wanted.Height, image.GetHeight());
  if (x1 <= x0 || y1 <= y0) {
    PrintError(fileName, "the crop lies outside the " + std::to_string(image.GetWidth()) + "x" +
                             std::to_string(image.GetHeight()) + " screen");
    return false;
  }
  // The looping extension leaves with the first frame when that goes.
  const std::optional<unsigned> loop = LoopCount(image);
  TAnimgraphList& frames = image.Frames();
  for (int f = 0; f < frames.ItemCount();) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.IsEmpty()) {
      ++f;
      continue;
    }
    const int left = std::max<int>(frame.Left(), x0), top = std::max<int>(frame.Top(), y0);
    const int right = std::min(frame.Left() + frame.Width(), x1), bottom = std::min(frame.Top() + frame.Height(), y1);
    if (right <= left || bottom <= top) {
      // Nothing of it shows: its time on screen goes to the frame before.
      if (f > 0 && frame.ControlExt()) {
        TGIFGraphicControlExtension& before = ControlOf(*frames.FrameAt(f - 1));
        before.SetFrameDelay(static_cast<std::uint16_t>(
            std::min(65535, before.FrameDelay() + frame.ControlExt()->FrameDelay())));
      }
      frames.DeleteAt(f);
      continue;
    }
    const std::vector<std::uint8_t> pixels = PixelsOf(frame);
    const int oldWidth = frame.Width();
    const int dx = left - frame.Left(), dy = top - frame.Top();
    frame.SetFrameBounds(static_cast<std::uint16_t>(left - x0), static_cast<std::uint16_t>(top - y0),
                         static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top));
    for (int y = 0; y < frame.Height(); ++y) {
      const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(y + dy) * oldWidth + dx;
      std::copy(from, from + frame.Width(), frame.RowPointer(y));
    }
    ++f;
  }
  bool anyImage = false;
  for (int f = 0; f < frames.ItemCount(); ++f) anyImage = anyImage || !frames.FrameAt(f)->IsEmpty();
  if (!anyImage) {
    PrintError(fileName, "no frame shows inside the crop");
    return false;
  }
  SetLoopCount(image, loop);
  image.SetWidth(x1 - x0);
  image.SetHeight(y1 - y0);
  return true;
}

void ResizeImage(TAnimgraph& image, int width, int height, TResizeMethod method) {
  const int oldWidth = std::max(1, image.GetWidth()), oldHeight = std::max(1, image.GetHeight());
  if (width == 0) width = std::max(1, static_cast<int>((static_cast<long long>(height) * oldWidth + oldHeight / 2) / oldHeight));
  if (height == 0) height = std::max(1, static_cast<int>((static_cast<long long>(width) * oldHeight + oldWidth / 2) / oldWidth));
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  auto scale = [](int v, int to, int from) { return static_cast<int>((static_cast<long long>(v) * to + from / 2) / from); };
  TAnimgraphList& frames = image.Frames();
  // The same bound as a load: a resize may not make more pixels than one
  // load of a file would be allowed.
  std::uint64_t total = 0;
  for (int f = 0; f < frames.ItemCount(); ++f) {
    const TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.IsEmpty()) continue;
    total += static_cast<std::uint64_t>(std::max(1, scale(frame.Width(), width, oldWidth) + 1)) *
             static_cast<std::uint64_t>(std::max(1, scale(frame.Height(), height, oldHeight) + 1));
  }
  if (total > image.MaxLoadPixels) throw std::runtime_error("Image too large: the resized frames pass the pixel limit");
  GrowScreenTo(image, width, height);
  for (int f = 0; f < frames.ItemCount(); ++f) {
    TGIFSubImage& frame = *frames.FrameAt(f);
    if (frame.IsEmpty()) continue;
    const int fw = frame.Width(), fh = frame.Height();
    const int left = std::min(scale(frame.Left(), width, oldWidth), width - 1);
    const int top = std::min(scale(frame.Top(), height, oldHeight), height - 1);
    const int right = std::max(left + 1, std::min(scale(frame.Left() + fw, width, oldWidth), width));
    const int bottom = std::max(top + 1, std::min(scale(frame.Top() + fh, height, oldHeight), height));
    const std::vector<std::uint8_t> pixels = PixelsOf(frame);
    frame.SetFrameBounds(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top),
                         static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top));
    // Without a table there are no colors to average.
    if (method == TResizeMethod::Smooth && frame.EffectiveColors().Count() > 0) {
      SmoothScale(frame, pixels, fw, fh);
      continue;
    }
    const int nw = frame.Width(), nh = frame.Height();
    for (int y = 0; y < nh; ++y) {
      // The source pixel under the middle of each new one.
      const int sy = static_cast<int>((2LL * y + 1) * fh / (2LL * nh));
      std::uint8_t* row = frame.RowPointer(y);
      for (int x = 0; x < nw; ++x) row[x] = pixels[static_cast<std::size_t>(sy) * fw + static_cast<std::size_t>((2LL * x + 1) * fw / (2LL * nw))];
    }
  }
  image.SetWidth(width);
  image.SetHeight(height);
}

}  // namespace animgraph::cli
