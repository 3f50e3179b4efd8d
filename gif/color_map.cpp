#include "gif/color_map.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "gif/header.h"
#include "errors/messages.h"
#include "gif/stream_io.h"
#include "gif/subimage.h"
#include "platform/base/stream.h"

namespace animgraph {

namespace {

constexpr int kFirstReserve = 16;
constexpr int kReserveStep = 32;
constexpr std::uint16_t kLogicalPaletteVersion = 0x300;

// Largest use first. This exact quicksort decides the order of colors used
// equally often, and with it the indices a sorted table hands out.
void SortUsage(TColorUsageArray& usage, int lo, int hi) {
  int i;
  do {
    i = lo;
    int j = hi;
    const std::int64_t pivot = usage[static_cast<std::size_t>((lo + hi) / 2)].Uses;
    do {
      while (usage[static_cast<std::size_t>(i)].Uses > pivot) ++i;
      while (usage[static_cast<std::size_t>(j)].Uses < pivot) --j;
      if (i <= j) {
        std::swap(usage[static_cast<std::size_t>(i)], usage[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j > lo) SortUsage(usage, lo, j);
    lo = i;
  } while (i < hi);
}

void CountFramePixels(const TGIFSubImage& frame, TColorUsageArray& usage) {
  const std::uint8_t* pixels = frame.Pixels();
  if (pixels == nullptr) return;
  // Four counts per index, summed at the end: a run of one index would
  // otherwise wait on its own count's last store at every pixel.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  const std::size_t n = frame.PixelCount();
  std::size_t k = 0;
  auto add = [&] {
    for (std::size_t i = 0; i < 256; ++i) {
      usage[i].Uses += std::int64_t{counts[0][i]} + counts[1][i] + counts[2][i] + counts[3][i];
      counts[0][i] = counts[1][i] = counts[2][i] = counts[3][i] = 0;
    }
  };
  // In stretches that no 32-bit count can overflow.
  constexpr std::size_t kStretch = std::size_t{1} << 30;
  while (k < n) {
    const std::size_t end = std::min(n, k + kStretch);
    for (; k + 4 <= end; k += 4) {
      ++counts[0][pixels[k]];
      ++counts[1][pixels[k + 1]];
      ++counts[2][pixels[k + 2]];
      ++counts[3][pixels[k + 3]];
    }
    for (; k < end; ++k) ++counts[0][pixels[k]];
    // 256 records: an index beyond the table is counted where the sort never looks.
    add();
  }
}

// A frame's transparent index is drawn as no color, yet must keep a table
// entry: a sort that dropped it would leave the index past the table.
void KeepTransparentColor(const TGIFSubImage& frame, int used, TColorUsageArray& usage) {
  if (!frame.HasTransparency() || frame.ControlExt() == nullptr) return;
  const int transparent = frame.ControlExt()->TransparentIndex();
  if (transparent < used && usage[static_cast<std::size_t>(transparent)].Uses == 0) {
    usage[static_cast<std::size_t>(transparent)].Uses = 1;
  }
}

void RemapFrame(TGIFSubImage& frame, const TColorIndexMap& map) {
  std::uint8_t* pixels = frame.Pixels();
  if (pixels != nullptr) {
    // A copy of the map: a store through pixels may alias the caller's.
    const TColorIndexMap to = map;
    const std::size_t n = frame.PixelCount();
    std::size_t k = 0;
    // Eight pixels read and written as one word: the look-ups are left.
    for (; k + 8 <= n; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, pixels + k, 8);
      std::uint64_t mapped = 0;
      for (int b = 0; b < 64; b += 8) mapped |= std::uint64_t{to[(word >> b) & 0xFF]} << b;
      std::memcpy(pixels + k, &mapped, 8);
    }
    for (; k < n; ++k) pixels[k] = to[pixels[k]];
  }
  if (frame.HasTransparency() && frame.ControlExt() != nullptr) {
    TGIFGraphicControlExtension& control = *frame.ControlExt();
    // An index past the table maps to itself, like the pixels that carry it;
    // the checked setter would turn it into 0 and make entry 0 transparent.
    control.ControlBlock().TransparentIndex = map[control.TransparentIndex()];
  }
}

}  // namespace

// ---- base table ----

void TGIFColorMap::Assign(const TPersistent* source) {
  if (auto other = dynamic_cast<const TGIFColorMap*>(source)) {
    // Built before RemoveAll, so assigning a table to itself keeps its colors.
    std::vector<TGIFColor> triples(static_cast<std::size_t>(other->FReserved));
    std::copy_n(other->FTriples.begin(), other->FUsed, triples.begin());
    const int used = other->FUsed;
    const int reserved = other->FReserved;
    const bool sorted = other->FUsageSorted;
    RemoveAll();
    FTriples = std::move(triples);
    FUsed = used;
    FReserved = reserved;
    FUsageSorted = sorted;
    ColorsChanged();
  } else {
    TPersistent::Assign(source);
  }
}

void TGIFColorMap::RemoveAll() {
  std::vector<TGIFColor>().swap(FTriples);
  FUsed = 0;
  FReserved = 0;
  FUsageSorted = false;
}

void TGIFColorMap::ReleaseOnDestroy() {
  RemoveAll();
  ColorsChanged();
}

void TGIFColorMap::Reserve(int count) {
  if (count < FReserved) return;
  if (count <= kFirstReserve) {
    FReserved = kFirstReserve;
  } else {
    FReserved = (count + kReserveStep - 1) / kReserveStep * kReserveStep;
  }
  FReserved = std::min(FReserved, kMaxColors);
  FTriples.resize(static_cast<std::size_t>(FReserved));
}

int TGIFColorMap::FindColor(TColor color) const {
  const TGIFColor wanted = ColorToTriple(color);
  if (FUsageSorted) {
    // Most used first: the first match is the most used duplicate.
    for (int i = 0; i < FUsed; ++i) {
      if (Entry(i) == wanted) return i;
    }
  } else {
    for (int i = FUsed - 1; i >= 0; --i) {
      if (Entry(i) == wanted) return i;
    }
  }
  return -1;
}

int TGIFColorMap::AppendColor(TColor color) {
  if (FUsed >= kMaxColors) RaiseGIFError(sColorTableOverflow);
  if (FUsed >= FReserved) Reserve(FUsed + 1);
  const int index = FUsed;
  Entry(index) = ColorToTriple(color);
  ++FUsed;
  FUsageSorted = false;
  ColorsChanged();
  return index;
}

int TGIFColorMap::AppendIfMissing(TColor color) {
  const int index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::RemoveAt(int index) {
  if (index < 0 || index >= FUsed) RaiseGIFError(sInvalidColorIndex);
  std::copy(FTriples.begin() + index + 1, FTriples.begin() + FUsed, FTriples.begin() + index);
  --FUsed;
  FUsageSorted = false;
  ColorsChanged();
}

TColor TGIFColorMap::ColorAt(int index) {
  if (index < 0 || index >= FUsed) {
    ReportWarning(kWarningSeverity, sInvalidColorIndex);
    if (FUsed == 0) RaiseGIFError(sColorTableEmpty);
    index = 0;
  }
  return TripleToColor(Entry(index));
}

int TGIFColorMap::ColorDepth() const {
  if (FUsed == 0) return 0;
  int depth = 1;
  while ((1 << depth) < FUsed) ++depth;
  return depth;
}

TGIFColor TGIFColorMap::ColorToTriple(TColor color) {
  TGIFColor entry;
  entry.Red = static_cast<std::uint8_t>(color);
  entry.Green = static_cast<std::uint8_t>(color >> 8);
  entry.Blue = static_cast<std::uint8_t>(color >> 16);
  return entry;
}

TColor TGIFColorMap::TripleToColor(const TGIFColor& entry) {
  return static_cast<TColor>(entry.Red) | static_cast<TColor>(entry.Green) << 8 |
         static_cast<TColor>(entry.Blue) << 16;
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
  RemoveAll();
  // The buffer never holds more than 256 entries; a larger count would
  // overrun it.
  if (count < 0 || count > kMaxColors) RaiseGIFError(sColorTableOverflow);
  Reserve(count);
  std::uint8_t bytes[kMaxColors * 3];
  ReadExact(stream, bytes, static_cast<std::size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    TGIFColor& entry = Entry(i);
    entry.Red = bytes[i * 3];
    entry.Green = bytes[i * 3 + 1];
    entry.Blue = bytes[i * 3 + 2];
  }
  FUsed = count;
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (FUsed == 0) return;
  // The descriptor's size field can only say 2^depth entries: pad with black.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(3) << ColorDepth(), 0);
  for (int i = 0; i < FUsed; ++i) {
    const TGIFColor& entry = Entry(i);
    bytes[static_cast<std::size_t>(i) * 3] = entry.Red;
    bytes[static_cast<std::size_t>(i) * 3 + 1] = entry.Green;
    bytes[static_cast<std::size_t>(i) * 3 + 2] = entry.Blue;
  }
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void TGIFColorMap::LoadFromPaletteHandle(const TPalette* palette) {
  RemoveAll();
  const int count = palette != nullptr ? std::min(palette->EntryCount(), kMaxColors) : 0;
  if (count <= 0) return;
  Reserve(count);
  const std::vector<TPaletteEntry>& entries = palette->Entries();
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& from = entries[static_cast<std::size_t>(i)];
    TGIFColor& entry = Entry(i);
    entry.Red = from.peRed;
    entry.Green = from.peGreen;
    entry.Blue = from.peBlue;
  }
  FUsed = count;
  ColorsChanged();
}

void TGIFColorMap::LoadFromQuadTable(const TRGBQuad* quads, int count) {
  RemoveAll();
  count = std::min(count, kMaxColors);
  if (quads == nullptr || count <= 0) return;
  Reserve(count);
  for (int i = 0; i < count; ++i) {
    const TRGBQuad& from = quads[i];
    TGIFColor& entry = Entry(i);
    entry.Red = from.rgbRed;
    entry.Green = from.rgbGreen;
    entry.Blue = from.rgbBlue;
  }
  FUsed = count;
  ColorsChanged();
}

void TGIFColorMap::LoadFromDIBContext(HDC dc) {
  RemoveAll();
  std::array<TRGBQuad, kMaxColors> block{};
  int count = 0;
  // A context that no longer exists reads like one without a bitmap.
  const int type = dc != nullptr ? GetObjectType(dc) : OBJ_NONE;
  if ((type == OBJ_DC || type == OBJ_MEMDC) && dc->Bitmap() != nullptr) {
    const std::vector<TRGBQuad>& table = dc->Bitmap()->ColorTable;
    count = static_cast<int>(std::min(table.size(), block.size()));
    std::copy_n(table.begin(), count, block.begin());
  }
  LoadFromQuadTable(block.data(), count);
  ColorsChanged();
}

TPaletteHandle TGIFColorMap::MakePaletteHandle() const {
  if (FUsed == 0) return nullptr;
  std::vector<TPaletteEntry> entries(static_cast<std::size_t>(FUsed));
  for (int i = 0; i < FUsed; ++i) {
    const TGIFColor& from = Entry(i);
    TPaletteEntry& entry = entries[static_cast<std::size_t>(i)];
    entry.peRed = from.Red;
    entry.peGreen = from.Green;
    entry.peBlue = from.Blue;
    // Keeps the entries apart when the palette is realized.
    entry.peFlags = PC_NOCOLLAPSE;
  }
  return std::make_unique<TPalette>(std::move(entries), kLogicalPaletteVersion);
}

bool TGIFColorMap::SortByUsage() {
  TColorIndexMap same;
  for (std::size_t k = 0; k < same.size(); ++k) same[k] = static_cast<std::uint8_t>(k);
  return SortByUsage(same);
}

bool TGIFColorMap::SortByUsage(const TColorIndexMap& merged) {
  bool moved = false;
  for (std::size_t k = 0; k < merged.size() && !moved; ++k) moved = merged[k] != k;
  if (FUsed <= 1) {
    if (moved) RemapPixels(merged);
    return false;
  }
  FUsageSorted = true;

  TColorUsageArray usage{};
  CountUsage(usage);
  // The uses of a merged entry go to the one it merges into. A transparent
  // entry is never merged, nor merged into, so its kept use stays right.
  if (moved) {
    for (int k = 0; k < FUsed; ++k) {
      const std::size_t to = merged[static_cast<std::size_t>(k)];
      if (to == static_cast<std::size_t>(k)) continue;
      usage[to].Uses += usage[static_cast<std::size_t>(k)].Uses;
      usage[static_cast<std::size_t>(k)].Uses = 0;
    }
  }
  SortUsage(usage, 0, FUsed - 1);

  bool inOrder = true;
  for (int k = 0; k < FUsed && inOrder; ++k) inOrder = usage[static_cast<std::size_t>(k)].OldIndex == k;
  // Nothing moves, so nothing is dropped either: unused trailing colors stay.
  if (inOrder) {
    if (moved) RemapPixels(merged);
    return true;
  }

  // Indices beyond the table (stray pixels) keep their value.
  TColorIndexMap map;
  for (std::size_t k = 0; k < map.size(); ++k) map[k] = static_cast<std::uint8_t>(k);
  for (int k = 0; k < FUsed; ++k) {
    map[static_cast<std::size_t>(usage[static_cast<std::size_t>(k)].OldIndex)] = static_cast<std::uint8_t>(k);
  }
  TColorIndexMap through;
  for (std::size_t k = 0; k < map.size(); ++k) through[k] = map[merged[k]];
  RemapPixels(through);

  const std::vector<TGIFColor> old(FTriples.begin(), FTriples.begin() + FUsed);
  for (int k = 0; k < FUsed; ++k) Entry(map[static_cast<std::size_t>(k)]) = old[static_cast<std::size_t>(k)];

  // Sorted by use, so the first unused record ends the colors worth keeping.
  int used = FUsed;
  for (int k = 0; k < FUsed; ++k) {
    if (usage[static_cast<std::size_t>(k)].Uses == 0) {
      used = k;
      break;
    }
  }
  // A table no pixel reads (every pixel past it, black) keeps one entry:
  // emptied, a local table would hand its frame to the global one, and a
  // global one would leave its frames without colors.
  FUsed = std::max(used, 1);

  ColorsChanged();
  return true;
}

// ---- global table ----

void TGIFGlobalColorMap::ReportWarning(int severity, const std::string& message) {
  if (FOwnerHeader == nullptr || FOwnerHeader->OwnerImage() == nullptr) return;
  FOwnerHeader->OwnerImage()->ReportWarning(this, severity, message);
}

template <typename Action>
void TGIFGlobalColorMap::ForEachUsingFrame(Action action) {
  TAnimgraph* image = FOwnerHeader != nullptr ? FOwnerHeader->OwnerImage() : nullptr;
  if (image == nullptr) return;
  TAnimgraphList& frames = image->Frames();
  for (int i = 0; i < frames.ItemCount(); ++i) {
    TGIFSubImage& frame = *frames.FrameAt(i);
    if (&frame.EffectiveColors() == this) action(frame);
  }
}

void TGIFGlobalColorMap::CountUsage(TColorUsageArray& usage) {
  for (int i = 0; i < FUsed; ++i) usage[static_cast<std::size_t>(i)] = TColorUsage{0, i};
  if (FOwnerHeader == nullptr) return;
  ForEachUsingFrame([&usage](TGIFSubImage& frame) { CountFramePixels(frame, usage); });
  // After every frame is counted: one frame's unused transparent color may
  // be another frame's pixel.
  ForEachUsingFrame([this, &usage](TGIFSubImage& frame) { KeepTransparentColor(frame, FUsed, usage); });
  // The background color paints the screen even when no pixel uses it, so
  // it must survive the sort: one use keeps it out of the dropped colors.
  const int background = FOwnerHeader->Screen().BackgroundIndex;
  if (background < FUsed && usage[static_cast<std::size_t>(background)].Uses == 0) {
    usage[static_cast<std::size_t>(background)].Uses = 1;
  }
}

void TGIFGlobalColorMap::RemapPixels(const TColorIndexMap& map) {
  if (FOwnerHeader == nullptr) return;
  ForEachUsingFrame([&map](TGIFSubImage& frame) { RemapFrame(frame, map); });
  // The background index points into this table too. An index beyond the
  // table maps to itself and so stays as it was.
  std::uint8_t& background = FOwnerHeader->Screen().BackgroundIndex;
  background = map[background];
}

bool TGIFGlobalColorMap::OptimizeOrder() {
  if (FOwnerHeader == nullptr || FOwnerHeader->OwnerImage() == nullptr ||
      FOwnerHeader->OwnerImage()->Frames().ItemCount() == 0) {
    return false;
  }
  return SortByUsage();
}

void TGIFGlobalColorMap::ColorsChanged() {
  TAnimgraph* image = FOwnerHeader != nullptr ? FOwnerHeader->OwnerImage() : nullptr;
  if (image != nullptr) image->SetPalette(nullptr);
}

// ---- local table ----

void TGIFLocalColorMap::ReportWarning(int severity, const std::string& message) {
  if (FOwnerFrame == nullptr || FOwnerFrame->OwnerImage() == nullptr) return;
  FOwnerFrame->OwnerImage()->ReportWarning(this, severity, message);
}

void TGIFLocalColorMap::CountUsage(TColorUsageArray& usage) {
  for (int i = 0; i < FUsed; ++i) usage[static_cast<std::size_t>(i)] = TColorUsage{0, i};
  if (FOwnerFrame == nullptr) return;
  CountFramePixels(*FOwnerFrame, usage);
  KeepTransparentColor(*FOwnerFrame, FUsed, usage);
}

void TGIFLocalColorMap::RemapPixels(const TColorIndexMap& map) {
  if (FOwnerFrame != nullptr) RemapFrame(*FOwnerFrame, map);
}

bool TGIFLocalColorMap::OptimizeOrder() { return SortByUsage(); }

void TGIFLocalColorMap::ColorsChanged() {
  if (FOwnerFrame != nullptr) FOwnerFrame->SetFramePalette(nullptr);
}

}  // namespace animgraph
