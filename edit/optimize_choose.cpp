// Diffing a frame only where it pays: masking unchanged pixels breaks the
// runs of a noisy frame, so the frame is encoded each way, each cropped to
// what it shows, and keeps the smallest.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "edit/optimize_steps.h"
#include "gif/document.h"
#include "gif/graphic_control_extension.h"
#include "lzw/encoder.h"
#include "lzw/lossy_encoder.h"
#include "platform/base/stream.h"

namespace animgraph::optimize {

namespace {

// The frame's pixels coded progressively, with pixels in place of its own,
// cropped as trimming would crop them (to bounds, when the caller knows
// them); scratch holds the crop. Where that comes to limit or more, the
// answer may be any size of at least limit: coding stops there.
std::size_t EncodedSize(const TGIFSubImage& frame, const std::uint8_t* pixels, std::vector<std::uint8_t>& scratch,
                        std::size_t limit = SIZE_MAX, const TRect* bounds = nullptr) {
  const int frameWidth = frame.Width();
  const TRect content =
      bounds != nullptr ? *bounds
      : frame.HasTransparency()
          ? ContentBoundsOf(pixels, frameWidth, frame.Height(), frame.ControlExt()->TransparentIndex())
          : TRect{0, 0, frameWidth, frame.Height()};
  if (content.IsEmpty()) return 0;
  const int width = content.Width(), height = content.Height();
  scratch.clear();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(content.Top + y) * frameWidth + content.Left;
    scratch.insert(scratch.end(), row, row + width);
  }
  const int bits = CodeSizeFor(*std::max_element(scratch.begin(), scratch.end()));
  // Saving lossy, the frame is weighed as it will be coded, in full.
  const int tolerance = frame.OwnerImage() != nullptr ? frame.OwnerImage()->LossyTolerance : 0;
  if (tolerance > 0) {
    TMemoryStream encoded;
    EncodeLossyLZWData(encoded, bits, 1 << bits, scratch.data(), false, width, height, frame.LossyOptions(tolerance));
    return encoded.Bytes().size();
  }
  // By the coder a plain save uses: weighing each candidate by every way
  // of coding a full table, as the save then does, chose the same forms
  // over the test suites, in 1.6 times the time.
  return LZWDataSize(bits, 1 << bits, scratch.data(), false, width, height, limit);
}

// Beside the whole mask (the frame's pixels now): the frame as it was inside
// the box of what the mask leaves, and the mask chosen run by run there.
// Outside the box every pixel is transparent either way, and is cropped.
std::vector<std::vector<std::uint8_t>> RunCandidates(const TGIFSubImage& frame, const std::vector<std::uint8_t>& plain,
                                                     std::uint8_t t, const TRect& box) {
  const int width = frame.Width(), boxWidth = box.Width(), boxHeight = box.Height();
  const std::uint8_t* masked = frame.Pixels();
  std::vector<std::uint8_t> boxPlain(masked, masked + frame.PixelCount());
  std::vector<std::uint8_t> cutPlain(static_cast<std::size_t>(boxWidth) * boxHeight);
  std::vector<std::uint8_t> cutMasked(cutPlain.size());
  std::uint8_t largest = 0;
  for (int y = 0; y < boxHeight; ++y) {
    const std::size_t from = static_cast<std::size_t>(box.Top + y) * width + box.Left;
    const std::size_t to = static_cast<std::size_t>(y) * boxWidth;
    std::copy_n(plain.begin() + from, boxWidth, boxPlain.begin() + from);
    std::copy_n(plain.begin() + from, boxWidth, cutPlain.begin() + to);
    std::copy_n(masked + from, boxWidth, cutMasked.begin() + to);
  }
  for (std::uint8_t p : cutPlain) largest = std::max(largest, p);
  ChooseMaskedRuns(cutPlain.data(), cutMasked.data(), cutMasked.size(), t, CodeSizeFor(std::max(largest, t)));
  std::vector<std::uint8_t> chosen(masked, masked + frame.PixelCount());
  for (int y = 0; y < boxHeight; ++y) {
    std::copy_n(cutMasked.begin() + static_cast<std::size_t>(y) * boxWidth, boxWidth,
                chosen.begin() + static_cast<std::size_t>(box.Top + y) * width + box.Left);
  }
  return {std::move(boxPlain), std::move(chosen)};
}

}  // namespace

std::size_t LZWBytes(const std::uint8_t* pixels, int width, int height, bool interlaced) {
  const std::uint8_t largest = *std::max_element(pixels, pixels + static_cast<std::size_t>(width) * height);
  const int bits = CodeSizeFor(largest);
  return LZWDataSize(bits, 1 << bits, pixels, interlaced, width, height);
}

namespace {

// The candidate, cropped as trimming crops it (to bounds, when the caller
// knows them), keeps a transparent pixel.
bool KeepsTransparency(const TGIFSubImage& frame, const std::uint8_t* pixels, std::uint8_t t,
                       const TRect* bounds = nullptr) {
  const int width = frame.Width();
  const TRect box = bounds != nullptr ? *bounds : ContentBoundsOf(pixels, width, frame.Height(), t);
  for (int y = box.Top; y < box.Bottom; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
    if (std::find(row + box.Left, row + box.Right, t) != row + box.Right) return true;
  }
  return false;
}

bool IsKept(const TGIFSubImage& frame) {
  const std::uint8_t disposal = PlayedDisposal(frame);
  return disposal == dsUnspecified || disposal == dsKeep;
}

// A transparent frame's holes filled with what shows through them where
// that is the pixel of a frame beneath that stays on screen: the same index
// of the same table shows the same. The frames beneath are walked as the
// diff walks to the previous frame, through holes only, and never past the
// loop point, beneath which later passes show another picture. Empty where
// no hole can be filled.
std::vector<std::uint8_t> FilledFromBeneath(TGIFSubImage& frame, const TGIFSubImage* previous) {
  TAnimgraph* image = frame.OwnerImage();
  if (!frame.HasTransparency() || previous == nullptr || image == nullptr) return {};
  const TAnimgraphList& frames = image->Frames();
  int b = -1, q = -1;
  for (int i = 0; i < frames.ItemCount(); ++i) {
    if (frames.FrameAt(i) == &frame) b = i;
    if (frames.FrameAt(i) == previous) q = i;
  }
  if (b < 0 || q < 0) return {};
  const int loopPoint = LoopPoint(*image);
  const TGIFColorMap* table = &frame.EffectiveColors();
  const std::uint8_t t = frame.ControlExt()->TransparentIndex();
  std::vector<std::uint8_t> filled(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  // Bytes, not bits: the scan below then runs without branches, which the
  // compiler vectorizes (it passes over several frames for each frame).
  std::vector<std::uint8_t> open(filled.size());
  std::size_t holes = 0;
  for (std::size_t i = 0; i < filled.size(); ++i) holes += (open[i] = filled[i] == t ? 1 : 0);
  const TRect own = frame.FrameBounds();
  bool any = false;
  while (q >= 0 && holes > 0 && !(q < loopPoint && loopPoint <= b)) {
    TGIFSubImage& under = *frames.FrameAt(q);
    if (under.IsEmpty() || !IsKept(under) || &under.EffectiveColors() != table) break;
    const TRect area = under.FrameBounds();
    const TRect shared{std::max(own.Left, area.Left), std::max(own.Top, area.Top), std::min(own.Right, area.Right),
                       std::min(own.Bottom, area.Bottom)};
    const int source = under.HasTransparency() ? under.ControlExt()->TransparentIndex() : -1;
    for (int y = shared.Top; y < shared.Bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y - own.Top) * frame.Width() + (shared.Left - own.Left);
      const std::uint8_t* pixels =
          under.Pixels() + static_cast<std::size_t>(y - area.Top) * under.Width() + (shared.Left - area.Left);
      std::uint8_t* const rowOpen = open.data() + row;
      std::uint8_t* const rowFilled = filled.data() + row;
      const int n = shared.Right - shared.Left;
      std::size_t closed = 0;
      std::uint8_t changed = 0;
      for (int x = 0; x < n; ++x) {
        const std::uint8_t u = pixels[x];
        // An open hole over an opaque pixel of the frame beneath closes; the
        // index t itself stays a hole's, as it shows the same.
        const std::uint8_t take = rowOpen[x] & static_cast<std::uint8_t>(u != source);
        const std::uint8_t fill = take & static_cast<std::uint8_t>(u != t);
        rowOpen[x] = static_cast<std::uint8_t>(rowOpen[x] & ~take);
        rowFilled[x] = fill ? u : rowFilled[x];
        closed += take;
        changed |= fill;
      }
      holes -= closed;
      any = any || changed != 0;
    }
    --q;
    while (q > 0 && PlayedDisposal(*frames.FrameAt(q)) == dsRestorePrevious) --q;
  }
  if (!any) return {};
  return filled;
}

// The diff's choice for the frame's pixels as they are; the answer is the
// size the chosen form codes to.
std::size_t ChooseMask(TGIFSubImage& frame, TGIFSubImage* previous, bool runs, bool cropsFree) {
  const std::vector<std::uint8_t> pixels(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  const bool hadControl = frame.ControlExt() != nullptr;
  const bool hadTransparency = frame.HasTransparency();
  TGIFColorMap& table = frame.EffectiveColors();
  const int tableCount = table.Count();

  std::vector<std::uint8_t> scratch;
  frame.MaskUnchangedPixels(previous);
  if (std::equal(pixels.begin(), pixels.end(), frame.Pixels())) return EncodedSize(frame, frame.Pixels(), scratch);
  // A grown table and a new control block (8 bytes) count against the mask.
  const std::size_t overhead =
      TableBytes(table.Count()) - TableBytes(tableCount) + (!hadControl && frame.ControlExt() != nullptr ? 8 : 0);
  const std::uint8_t t = frame.ControlExt()->TransparentIndex();
  const std::vector<std::uint8_t> whole(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  // The box of what the mask leaves; the mask chosen run by run has the
  // same, as it only gives masked pixels their colors back.
  const TRect box = frame.ContentBounds();
  const bool more = runs && !box.IsEmpty();
  std::vector<std::vector<std::uint8_t>> others;
  std::vector<const std::vector<std::uint8_t>*> candidates{&whole};
  if (more) {
    // The run by run mask first: it is most often the smallest, and the
    // others then stop coding once they pass it.
    others = RunCandidates(frame, pixels, t, box);
    candidates = {&others[1], &whole, &others[0]};
  }
  std::size_t best = 0;
  std::size_t bestSize = SIZE_MAX;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const std::vector<std::uint8_t>& candidate = *candidates[c];
    // Without a transparent pixel it is the frame as it was.
    if (std::find(candidate.begin(), candidate.end(), t) == candidate.end()) continue;
    const bool boxed = &candidate == &whole || (more && &candidate == &others[1]);
    const TRect* bounds = boxed ? &box : nullptr;
    // A crop that leaves no transparent pixel needs neither the entry nor
    // the block where what no pixel uses is dropped later.
    const std::size_t charged = cropsFree && !KeepsTransparency(frame, candidate.data(), t, bounds) ? 0 : overhead;
    // Past bestSize - charged it cannot win; where that is nothing, it cannot either.
    const std::size_t limit = bestSize == SIZE_MAX ? SIZE_MAX : bestSize > charged ? bestSize - charged : 0;
    const std::size_t size = EncodedSize(frame, candidate.data(), scratch, limit, bounds) + charged;
    if (size < bestSize) {
      bestSize = size;
      best = c;
    }
  }
  // The frame as it was, last: most often it is far larger, and stops
  // early.
  const std::size_t plain = EncodedSize(frame, pixels.data(), scratch, bestSize + 1);
  if (bestSize < plain) {
    std::copy(candidates[best]->begin(), candidates[best]->end(), frame.Pixels());
    return bestSize;
  }

  // Back to the frame as it was: its pixels, its transparency, its table.
  std::copy(pixels.begin(), pixels.end(), frame.Pixels());
  if (!hadTransparency && frame.HasTransparency()) frame.ControlExt()->SetHasTransparentIndex(false);
  if (!hadControl && frame.ControlExt() != nullptr) {
    TGIFGraphicControlExtension* own = frame.ControlExt();
    frame.Extensions().Detach(own);
    std::unique_ptr<TGIFExtension> gone(own);  // detached: ours to destroy
  }
  // The entry masking added is the last one, and no pixel names it now.
  if (table.Count() > tableCount) table.RemoveAt(table.Count() - 1);
  frame.DropCachedBitmap();
  return plain;
}

}  // namespace

void MaskWherePaying(TGIFSubImage& frame, TGIFSubImage* previous, bool runs, bool cropsFree) {
  if (frame.IsEmpty()) return;
  // With the holes filled too, where the frame's own holes break its runs.
  const std::vector<std::uint8_t> filled = runs ? FilledFromBeneath(frame, previous) : std::vector<std::uint8_t>{};
  if (filled.empty()) {
    ChooseMask(frame, previous, runs, cropsFree);
    return;
  }
  // A transparent frame's diff touches its pixels only.
  const std::size_t asItIs = ChooseMask(frame, previous, runs, cropsFree);
  const std::vector<std::uint8_t> chosen(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  std::copy(filled.begin(), filled.end(), frame.Pixels());
  if (ChooseMask(frame, previous, runs, cropsFree) >= asItIs) std::copy(chosen.begin(), chosen.end(), frame.Pixels());
  frame.DropCachedBitmap();
}

void ProgressiveWherePaying(TGIFSubImage& frame) {
  // A frame with a table of its own is written progressive anyway.
  if (frame.IsEmpty() || !frame.IsInterlaced() || frame.LocalColors().Count() > 0) return;
  if (LZWBytes(frame.Pixels(), frame.Width(), frame.Height(), false) <
      LZWBytes(frame.Pixels(), frame.Width(), frame.Height(), true)) {
    frame.Descriptor().DescriptorFlags &= static_cast<std::uint8_t>(~kInterlacedFlag);
  }
}

void LowerTransparentIndex(TGIFSubImage& frame) {
  if (frame.IsEmpty() || !frame.HasTransparency()) return;
  const std::uint8_t t = frame.ControlExt()->TransparentIndex();
  std::uint8_t* pixels = frame.Pixels();
  const std::size_t count = frame.PixelCount();
  // Within the table: an index past it would not be transparent (the
  // control block takes none there). Once every index below that bound is
  // seen, nothing can move, and the rest of the pixels need no look.
  const int bound = std::min<int>(t, frame.EffectiveColors().Count());
  if (bound <= 0) return;
  bool used[256] = {};
  int seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t p = pixels[i];
    if (used[p]) continue;
    used[p] = true;
    if (p < bound && ++seen == bound) return;
  }
  int lowest = 0;
  while (used[lowest]) ++lowest;  // below bound: not every index there is seen
  std::replace(pixels, pixels + count, t, static_cast<std::uint8_t>(lowest));
  frame.ControlExt()->SetTransparentIndex(static_cast<std::uint8_t>(lowest));
  frame.DropCachedBitmap();
}

}  // namespace animgraph::optimize
