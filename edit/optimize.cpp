// Frame optimization: packed color tables, unchanged pixels made
// transparent, transparent frames cropped, and what playback never needs
// dropped. Every step keeps what the painter shows, picture for picture and
// in the same time; where a step would change that, it leaves the frame be.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/application_extension.h"
#include "gif/document.h"
#include "errors/error.h"
#include "gif/graphic_control_extension.h"
#include "errors/messages.h"
#include "gif/text_extension.h"
#include "render/painter.h"

namespace animgraph {

namespace {

using optimize::FirstLoop;
using optimize::LoopPoint;
using optimize::PlayedDisposal;

std::uint8_t RoundedPercent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 100;
  std::int64_t percent = (part * 200 + whole) / (2 * whole);
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(percent, 0, 100));
}

bool IsKeep(std::uint8_t disposal) { return disposal == dsUnspecified || disposal == dsKeep; }

// The delay the painter waits after the frame, in units.
int PlayedDelay(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* control = frame.ControlExt();
  if (control == nullptr || control->FrameDelay() == 0) return DefaultFrameDelay;
  return std::max<int>(control->FrameDelay(), MinFrameDelay);
}

bool UsesIndex(const TGIFSubImage& frame, std::uint8_t index) {
  const std::uint8_t* pixels = frame.Pixels();
  return pixels != nullptr && std::memchr(pixels, index, frame.PixelCount()) != nullptr;
}

bool Intersect(const TRect& a, const TRect& b, TRect& out) {
  out =
      TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  return !out.IsEmpty();
}

// Every pixel of a transparent frame is its transparent index.
bool IsWhollyTransparent(const TGIFSubImage& frame) {
  const std::uint8_t index = frame.ControlExt()->TransparentIndex();
  const std::uint8_t* pixels = frame.Pixels();
  return std::all_of(pixels, pixels + frame.PixelCount(), [index](std::uint8_t p) { return p == index; });
}

// A wholly transparent frame b shows again the picture before it, unless
// what stands before it is cleared after showing or b clears itself; its
// time then belongs to frame b - 1. Frame 0 shows the background, and the
// frame later passes start at shows after the last frame, so both stay.
bool CanMergeIntoPrevious(const TAnimgraph& image, int b, int& mergedDelay) {
  if (b <= 0 || b == LoopPoint(image)) return false;
  const TGIFSubImage& frame = *image.Frames().FrameAt(b);
  const TGIFSubImage& previous = *image.Frames().FrameAt(b - 1);
  if (!IsKeep(PlayedDisposal(frame)) || previous.IsEmpty() || !IsKeep(PlayedDisposal(previous))) return false;
  mergedDelay = PlayedDelay(previous) + PlayedDelay(frame);
  return mergedDelay <= std::numeric_limits<std::uint16_t>::max();
}

// Frame b's time goes to frame b - 1 and its looping extensions to the
// frame that takes its place; then frame b goes.
void MergeIntoPrevious(TAnimgraph& image, int b, int mergedDelay) {
  TAnimgraphList& frames = image.Frames();
  TGIFSubImage& frame = *frames.FrameAt(b);
  TGIFSubImage& previous = *frames.FrameAt(b - 1);
  if (previous.ControlExt() == nullptr) {
    previous.Extensions().Append(std::make_unique<TGIFGraphicControlExtension>(&previous));
  }
  previous.ControlExt()->SetFrameDelay(static_cast<std::uint16_t>(mergedDelay));

  if (b + 1 < frames.ItemCount()) {
    TGIFSubImage& next = *frames.FrameAt(b + 1);
    int inserted = 0;
    const TGIFExtensionList& list = frame.Extensions();
    for (int e = 0; e < list.ItemCount(); ++e) {
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(list.ExtensionAt(e))) {
        auto moved = std::make_unique<TGIFAppExtNSLoop>(&next);
        moved->AppIdent() = loop->AppIdent();
        moved->FLoopCount = loop->FLoopCount;
        moved->FBufferHint = loop->FBufferHint;
        // In front of the next frame's own: it came first.
        next.Extensions().Insert(inserted++, std::move(moved));
      }
    }
  }
  frames.DeleteAt(b);
}

// Frame i (restoring, overlapping an opaque frame i + 1 in shared) may keep
// what it drew instead: frame i + 1 paints over all of it, unless frame i
// does not lie inside it, or frame i + 1 restores to previous and would
// bring frame i back. A restore-to-previous frame after one of the
// undefined disposals is never drawn; with its disposal cleared it would be.
bool RestoreIsPaintedOver(const TAnimgraphList& frames, int i, const TRect& shared) {
  const TGIFSubImage& frame = *frames.FrameAt(i);
  const TGIFSubImage& next = *frames.FrameAt(i + 1);
  const bool drawn = PlayedDisposal(frame) != dsRestorePrevious || i == 0 ||
                     PlayedDisposal(*frames.FrameAt(i - 1)) <= dsRestorePrevious;
  return drawn && shared == frame.FrameBounds() && !next.IsEmpty() && PlayedDisposal(next) <= dsRestoreBackground;
}

// Without a global table, frames without a table of their own are drawn
// with frame 0's palette: reordering frame 0's table would recolor them.
bool LendsItsTable(TAnimgraph& image, int i) {
  if (i != 0 || image.GlobalColors().Count() > 0) return false;
  for (int f = 1; f < image.Frames().ItemCount(); ++f) {
    const TGIFSubImage* frame = image.Frames().FrameAt(f);
    if (!frame->IsEmpty() && frame->LocalColors().Count() == 0) return true;
  }
  return false;
}

int ControlBlocks(const TGIFSubImage& frame) {
  int blocks = 0;
  const TGIFExtensionList& list = frame.Extensions();
  for (int e = 0; e < list.ItemCount(); ++e) {
    if (dynamic_cast<const TGIFGraphicControlExtension*>(list.ExtensionAt(e)) != nullptr) ++blocks;
  }
  return blocks;
}

bool IsDroppedKind(const TGIFExtension* ext) {
  return dynamic_cast<const TGIFCommentExtension*>(ext) != nullptr ||
         dynamic_cast<const TGIFTextExtension*>(ext) != nullptr ||
         dynamic_cast<const TGIFUnknownAppExtension*>(ext) != nullptr;
}

// The first of count pixels that is not t, or count. Many at a time:
// transparent rows are most of a diffed frame, and this runs over them for
// every candidate.
std::size_t FirstOther(const std::uint8_t* pixels, std::size_t count, std::uint8_t t) {
  const std::uint64_t all = 0x0101010101010101ull * t;
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, pixels + i, 32);
    if (((words[0] ^ all) | (words[1] ^ all) | (words[2] ^ all) | (words[3] ^ all)) != 0) break;
  }
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, pixels + i, 8);
    if (word != all) break;
  }
  while (i < count && pixels[i] == t) ++i;
  return i;
}

// One past the last of count pixels that is not t, or 0.
std::size_t LastOther(const std::uint8_t* pixels, std::size_t count, std::uint8_t t) {
  const std::uint64_t all = 0x0101010101010101ull * t;
  std::size_t i = count;
  for (; i >= 8; i -= 8) {
    std::uint64_t word;
    std::memcpy(&word, pixels + i - 8, 8);
    if (word != all) break;
  }
  while (i > 0 && pixels[i - 1] == t) --i;
  return i;
}

}  // namespace

TRect optimize::ContentBoundsOf(const std::uint8_t* pixels, int width, int height, std::uint8_t t) {
  // Row by row, the way the pixels lie in memory.
  auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * width; };
  const std::size_t w = static_cast<std::size_t>(width);
  int top = 0;
  while (top < height && FirstOther(row(top), w, t) == w) ++top;
  if (top == height) return TRect{};
  int bottom = height - 1;
  while (bottom > top && FirstOther(row(bottom), w, t) == w) --bottom;
  std::size_t left = w, right = 0;  // right: one past the last pixel with content
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* r = row(y);
    left = FirstOther(r, left, t);
    right += LastOther(r + right, w - right, t);
  }
  return TRect{static_cast<int>(left), top, static_cast<int>(right), bottom + 1};
}

// ---- frame operations ----

void TGIFSubImage::TrimToContent() {
  if (IsEmpty() || !FHasTransparency) return;
  // The area a restore-to-background frame clears is its own rectangle:
  // cropping it would leave the rest on screen.
  if (PlayedDisposal(*this) == dsRestoreBackground) return;
  const TRect content = ContentBounds();
  if (content.IsEmpty()) {
    Reset();
    return;
  }
  CropTo(content);
}

TRect TGIFSubImage::ContentBounds() const {
  if (IsEmpty()) return TRect{};
  if (!FHasTransparency) return TRect{0, 0, Width(), Height()};
  return optimize::ContentBoundsOf(FPixels.get(), Width(), Height(), FControlExt->TransparentIndex());
}

void TGIFSubImage::CropTo(const TRect& rect) {
  const int width = Width();
  const int newWidth = rect.Width(), newHeight = rect.Height();
  if (newWidth == width && newHeight == Height()) return;
  const std::size_t count = static_cast<std::size_t>(newWidth) * newHeight;
  auto cropped = std::make_unique<std::uint8_t[]>(count);
  for (int y = 0; y < newHeight; ++y) {
    std::memcpy(cropped.get() + static_cast<std::size_t>(y) * newWidth,
                FPixels.get() + static_cast<std::size_t>(rect.Top + y) * width + rect.Left,
                static_cast<std::size_t>(newWidth));
  }
  FPixels = std::move(cropped);
  FPixelCount = count;
  // Inside the old rectangle, so the logical screen holds it as it is.
  FDescriptor.ImageLeft = static_cast<std::uint16_t>(FDescriptor.ImageLeft + rect.Left);
  FDescriptor.ImageTop = static_cast<std::uint16_t>(FDescriptor.ImageTop + rect.Top);
  FDescriptor.ImageWidth = static_cast<std::uint16_t>(newWidth);
  FDescriptor.ImageHeight = static_cast<std::uint16_t>(newHeight);
  DropCachedBitmap();
  DropMask();
}

bool TGIFSubImage::CanAddTransparency() {
  if (FLocalColors.Count() > 0) return FLocalColors.Count() < kMaxColors;
  if (FOwnerImage == nullptr) return false;
  const int global = FOwnerImage->GlobalColors().Count();
  return global > 0 && global < kMaxColors;
}

namespace {

// The first index from the table's end on that no pixel of the frame
// carries, with the table grown in black entries to hold it: pixels past a
// table read black, so the entries change no picture. -1 when the frame
// uses every index from there on.
int AppendUnusedIndex(const TGIFSubImage& frame, TGIFColorMap& table) {
  const std::uint8_t* pixels = frame.Pixels();
  const std::size_t count = pixels != nullptr ? frame.PixelCount() : 0;
  // Most often every pixel lies inside the table, which one quick pass
  // over the largest index tells.
  if (table.Count() < kMaxColors &&
      (count == 0 || *std::max_element(pixels, pixels + count) < table.Count())) {
    table.AppendColor(0);
    return table.Count() - 1;
  }
  bool used[kMaxColors] = {};
  for (std::size_t i = 0; i < count; ++i) used[pixels[i]] = true;
  int index = table.Count();
  while (index < kMaxColors && used[index]) ++index;
  if (index >= kMaxColors) return -1;
  while (table.Count() <= index) table.AppendColor(0);
  return index;
}

}  // namespace

int TGIFSubImage::ObtainTransparentIndex() {
  if (FLocalColors.Count() > 0) return AppendUnusedIndex(*this, FLocalColors);
  // Another frame's transparent index in the global table serves only when
  // no pixel of this frame shows that color (and the table holds it).
  const TAnimgraphList& frames = FOwnerImage->Frames();
  const int global = FOwnerImage->GlobalColors().Count();
  for (int f = 0; f < frames.ItemCount(); ++f) {
    const TGIFSubImage* other = frames.FrameAt(f);
    if (other == this || !other->FHasTransparency || other->FLocalColors.Count() > 0) continue;
    const std::uint8_t index = other->FControlExt->TransparentIndex();
    if (index < global && !UsesIndex(*this, index)) return index;
  }
  return AppendUnusedIndex(*this, FOwnerImage->GlobalColors());
}

void TGIFSubImage::MaskUnchangedPixels(TGIFSubImage* previous) {
  if (IsEmpty() || previous == nullptr || previous->IsEmpty()) return;
  // Only a frame that stays on screen is what this one is drawn over; one of
  // the undefined disposals 4 to 7 is never drawn at all.
  if (!IsKeep(PlayedDisposal(*previous))) return;
  TRect shared;
  if (!Intersect(FrameBounds(), previous->FrameBounds(), shared)) return;

  bool known = FHasTransparency;
  int destination = known ? FControlExt->TransparentIndex() : -1;
  if (!known && !CanAddTransparency()) return;
  const bool sourceTransparent = previous->FHasTransparency;
  const int source = sourceTransparent ? previous->FControlExt->TransparentIndex() : -1;

  TGIFColorMap& colors = EffectiveColors();
  TGIFColorMap& previousColors = previous->EffectiveColors();
  const bool sameTable = &colors == &previousColors;
  bool fetched = false;
  // Each index's color as one number, looked up once: an index past its
  // table matches nothing (the two sides' marks differ from every color).
  std::array<std::uint32_t, 256> keys, previousKeys;
  // When this frame's table holds each color once, a pixel repeats the one
  // below exactly when its index is the one index of that pixel's color
  // (match; kNoMatch where there is none, or the pixel below is
  // transparent): one look-up a pixel. With one table that index is the
  // pixel below's own, and the pixels compare many at a time.
  constexpr std::uint16_t kNoMatch = 256;
  std::array<std::uint16_t, 256> match{};
  bool distinct = false;
  auto lookUp = [&] {
    for (int i = 0; i < 256; ++i) {
      keys[static_cast<std::size_t>(i)] = i < colors.Count() ? optimize::ColorKey(colors.Entry(i)) : 0x01000000u;
      previousKeys[static_cast<std::size_t>(i)] =
          i < previousColors.Count() ? optimize::ColorKey(previousColors.Entry(i)) : 0x02000000u;
    }
    std::array<std::pair<std::uint32_t, std::uint16_t>, 256> byKey;
    const int count = std::min(colors.Count(), 256);
    for (int i = 0; i < count; ++i) byKey[static_cast<std::size_t>(i)] = {keys[static_cast<std::size_t>(i)], i};
    const auto end = byKey.begin() + count;
    std::sort(byKey.begin(), end);
    distinct = std::adjacent_find(byKey.begin(), end, [](const auto& a, const auto& b) { return a.first == b.first; }) == end;
    if (!distinct) return;
    for (int p = 0; p < 256; ++p) {
      std::uint16_t& m = match[static_cast<std::size_t>(p)];
      if (sameTable) {
        m = static_cast<std::uint16_t>(p);
      } else {
        const std::uint32_t key = previousKeys[static_cast<std::size_t>(p)];
        const auto at = std::lower_bound(byKey.begin(), end, std::make_pair(key, std::uint16_t{0}));
        m = at != end && at->first == key ? at->second : kNoMatch;
      }
    }
    if (source >= 0) match[static_cast<std::size_t>(source)] = kNoMatch;
  };
  lookUp();

  // The loop's inputs in locals: a byte stored through row may alias any
  // member, which would be read again for every pixel.
  std::uint8_t* const pixels = FPixels.get();
  const std::uint8_t* const previousPixels = previous->FPixels.get();
  const int width = Width(), previousWidth = previous->Width();
  const int top = Top(), left = Left(), previousTop = previous->Top(), previousLeft = previous->Left();
  const int count = shared.Width();
  for (int y = shared.Top; y < shared.Bottom; ++y) {
    std::uint8_t* const row = pixels + static_cast<std::size_t>(y - top) * width + (shared.Left - left);
    const std::uint8_t* const previousRow =
        previousPixels + static_cast<std::size_t>(y - previousTop) * previousWidth + (shared.Left - previousLeft);
    int x = 0;
    // Up to the first pixel masked, which fetches the transparent index.
    for (; destination < 0 && x < count; ++x) {
      const std::uint8_t f = row[x], p = previousRow[x];
      if (p == source || !((sameTable && f == p) || keys[f] == previousKeys[p])) continue;
      destination = ObtainTransparentIndex();
      if (destination < 0) return;  // nothing masked yet: the frame stays as it is
      fetched = true;
      lookUp();  // the entry it may have added
      row[x] = static_cast<std::uint8_t>(destination);
    }
    // Then without branches; a pixel that is the transparent index already
    // takes it again.
    const std::uint8_t mark = static_cast<std::uint8_t>(destination);
    if (distinct && sameTable) {
      for (; x < count; ++x) {
        const std::uint8_t f = row[x], p = previousRow[x];
        row[x] = f == p && p != source ? mark : f;
      }
    } else if (distinct) {
      for (; x < count; ++x) {
        const std::uint8_t f = row[x];
        row[x] = f == match[previousRow[x]] ? mark : f;
      }
    }
    for (; x < count; ++x) {
      const std::uint8_t f = row[x], p = previousRow[x];
      const bool same = (sameTable && f == p) || keys[f] == previousKeys[p];
      row[x] = same && p != source ? mark : f;
    }
  }

  if (!known && fetched) {
    if (FControlExt == nullptr) FExtensionList.Append(std::make_unique<TGIFGraphicControlExtension>(this));
    FControlExt->SetHasTransparentIndex(true);
    FControlExt->SetTransparentIndex(static_cast<std::uint8_t>(destination));
  }
  DropCachedBitmap();
  DropMask();
}

// ---- the whole animation ----

void TAnimgraph::OptimizeAnimation(TOptimizeSteps steps, TReductionMethod method, TDitherKind, int) {
  if (FFrames.ItemCount() == 0) return;
  StopAllPainters();
  TThreadListLock<TGIFPainter> hold(FPainterList);

  auto has = [steps](TOptimizeStep step) { return (steps & OptimizeStepBit(step)) != 0; };
  ReportProgress(this, psStarting, 0, false, sProgressOptimizing);
  try {
    const std::int64_t total = 6 * static_cast<std::int64_t>(FFrames.ItemCount());
    std::int64_t counter = 0;
    auto progress = [&] {
      ReportProgress(this, psRunning, RoundedPercent(counter, total), false, sProgressOptimizing);
    };
    auto count = [this] { return FFrames.ItemCount(); };

    // The local tables packing sorts: with merging, merged and sorted in
    // one pass over their pixels.
    std::vector<bool> sorted(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) {
      sorted[static_cast<std::size_t>(i)] = has(opPackColorTables) && has(opMergeColors) &&
                                            FFrames.FrameAt(i)->LocalColors().Count() > 0 && !LendsItsTable(*this, i);
    }
    // Before packing, which then drops the entries merging left unused.
    if (has(opMergeColors)) optimize::MergeDuplicateColors(*this, sorted);

    if (has(opPackColorTables)) {
      if (GlobalColors().Count() > 0) GlobalColors().OptimizeOrder();
      for (int i = 0; i < count(); ++i) {
        ++counter;
        TGIFSubImage* frame = FFrames.FrameAt(i);
        if (frame->LocalColors().Count() > 0 && !LendsItsTable(*this, i)) {
          if (!sorted[static_cast<std::size_t>(i)]) frame->LocalColors().OptimizeOrder();
          progress();
        }
      }
    } else {
      counter += count();
    }

    if (has(opDropRedundant)) {
      for (int i = 0; i + 1 < count(); ++i) {
        ++counter;
        TGIFSubImage* frame = FFrames.FrameAt(i);
        TGIFSubImage* next = FFrames.FrameAt(i + 1);
        const std::uint8_t disposal = PlayedDisposal(*frame);
        TRect shared;
        if (frame->ControlExt() != nullptr && (disposal == dsRestoreBackground || disposal == dsRestorePrevious) &&
            !(next->HasTransparency() && UsesIndex(*next, next->ControlExt()->TransparentIndex())) &&
            Intersect(frame->FrameBounds(), next->FrameBounds(), shared) &&
            RestoreIsPaintedOver(FFrames, i, shared)) {
          TGIFExtensionList& list = frame->Extensions();
          for (int e = 0; e < list.ItemCount(); ++e) {
            if (auto* control = dynamic_cast<TGIFGraphicControlExtension*>(list.ExtensionAt(e))) {
              control->SetFrameDisposal(dsUnspecified);
            }
          }
        }
        progress();
      }
    } else {
      counter += count();
    }

    if (has(opDiffFrames)) {
      // Later passes draw the loop point over the last frame, not over the
      // frame before it.
      const int loopPoint = LoopPoint(*this);
      for (int b = count() - 1; b >= 1; --b) {
        ++counter;
        int p = b - 1;
        while (p > 0 && PlayedDisposal(*FFrames.FrameAt(p)) == dsRestorePrevious) --p;
        // Nor is a frame whose walk back passes the loop point: there the
        // later passes restore to the last frame's picture, not frame p's.
        if (!(p < loopPoint && loopPoint <= b)) {
          if (has(opDiffWherePaying) || has(opEncodeSmallest)) {
            optimize::MaskWherePaying(*FFrames.FrameAt(b), FFrames.FrameAt(p), has(opEncodeSmallest),
                                      has(opDropUnseen));
          } else {
            FFrames.FrameAt(b)->MaskUnchangedPixels(FFrames.FrameAt(p));
          }
        }
        progress();
      }
    } else {
      counter += count();
    }

    // After the diff, which marks unchanged pixels with an unused transparent
    // index where the table has no room for a new one.
    if (has(opDropRedundant)) {
      for (int i = 0; i < count(); ++i) {
        ++counter;
        TGIFSubImage* frame = FFrames.FrameAt(i);
        if (frame->HasTransparency() && !UsesIndex(*frame, frame->ControlExt()->TransparentIndex())) {
          frame->ControlExt()->SetHasTransparentIndex(false);
          progress();
        }
      }
    } else {
      counter += count();
    }

    if (has(opTrimTransparent)) {
      for (int b = count() - 1; b >= 0; --b) {
        ++counter;
        TGIFSubImage* frame = FFrames.FrameAt(b);
        if (frame->IsEmpty() || !frame->HasTransparency()) continue;
        if (IsWhollyTransparent(*frame)) {
          int mergedDelay = 0;
          if (CanMergeIntoPrevious(*this, b, mergedDelay)) MergeIntoPrevious(*this, b, mergedDelay);
        } else if (b > 0) {
          // Frame 0 keeps its size: the painter clears its area when a pass
          // starts over.
          frame->TrimToContent();
        }
        progress();
      }
    } else {
      counter += count();
    }
    if (has(opCropCleared)) optimize::CropClearedFrames(*this);
    if (has(opMergeColors)) {
      // Last of the color work: the frames' transparent indices are settled.
      optimize::GatherLocalTables(*this);
      if (has(opPackColorTables)) GlobalColors().OptimizeOrder();
    }

    if (has(opEncodeSmallest)) {
      if (has(opPackColorTables)) optimize::DropUnusedBackground(*this);
      if (has(opFitCodeSize)) optimize::OrderForCodeSize(*this);
      for (int b = 0; b < count(); ++b) {
        optimize::LowerTransparentIndex(*FFrames.FrameAt(b));
        optimize::ProgressiveWherePaying(*FFrames.FrameAt(b));
      }
    }

    // After cropping, which may leave a frame without transparent pixels.
    if (has(opDropUnseen)) optimize::DropUnseen(*this);

    counter += count();

    if (has(opDropRedundant)) {
      const TGIFAppExtNSLoop* firstLoop = FirstLoop(*this);
      // Frames without image that only carry extensions make an image of
      // one picture an animation; emptied, they are not written, and the
      // still that is left is drawn without a painter, which shows frames
      // of undefined disposal that a painter never draws. They stay.
      int pictures = 0;
      for (int b = 0; b < count(); ++b) pictures += FFrames.FrameAt(b)->IsEmpty() ? 0 : 1;
      const bool keepEmptyFrames = count() > 1 && pictures == 1;
      for (int b = count() - 1; b >= 0; --b) {
        TGIFSubImage* frame = FFrames.FrameAt(b);
        TGIFExtensionList& list = frame->Extensions();
        if (keepEmptyFrames && frame->IsEmpty()) continue;
        for (int e = list.ItemCount() - 1; e >= 0; --e) {
          const TGIFExtension* ext = list.ExtensionAt(e);
          bool laterLoop = dynamic_cast<const TGIFAppExtNSLoop*>(ext) != nullptr && ext != firstLoop;
          if (IsDroppedKind(ext) || laterLoop) list.DeleteAt(e);
        }
        const bool still = count() == 1;
        const TGIFGraphicControlExtension* control = frame->ControlExt();
        // With a second control block in the frame, that one would take the
        // first one's place on the next load: the frame keeps both.
        if (control != nullptr && ControlBlocks(*frame) == 1) {
          if ((control->FrameDelay() == 0 || still) && !control->HasTransparentIndex() && !control->WaitForInput() &&
              (control->FrameDisposal() < dsRestoreBackground || still)) {
            TGIFGraphicControlExtension* own = frame->ControlExt();
            list.Detach(own);
            std::unique_ptr<TGIFExtension> gone(own);  // detached: ours to destroy
          }
        }
        // The last frame stays: a document without frames cannot be saved.
        if (frame->IsEmpty() && list.ItemCount() == 0 && count() > 1) FFrames.DeleteAt(b);
      }
      progress();
    }

    if (has(opFitCodeSize)) CodeSizeByContent = true;
    if (has(opEncodeSmallest)) KeepFullLZWTable = true;

    if (!has(opDropRedundant) && has(opColorReduction) && method == rdCustomPalette) {
      RaiseGIFError(sInvalidReductionMethod);
    }
  } catch (...) {
    ReportProgress(this, psEnding, 0, false, sProgressOptimizing);
    throw;
  }
  ReportProgress(this, psEnding, 100, false, sProgressOptimizing);
}

}  // namespace animgraph
