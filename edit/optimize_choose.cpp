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

std::size_t Encode(const std::uint8_t* pixels, int width, int height, int bits, bool interlaced = false) {
  TMemoryStream encoded;
  EncodeLZWData(encoded, enLZW, bits, 1 << bits, pixels, interlaced, width, height);
  return encoded.Bytes().size();
}

// The frame's pixels coded progressively, cropped as trimming would crop
// them. Where that comes to limit or more, the answer may be any size of at
// least limit: the top third is coded first, and with the same code size
// the codes of the first pixels are the whole's up to where they end, so
// that part never codes larger than the whole.
std::size_t EncodedSize(const TGIFSubImage& frame, std::size_t limit = SIZE_MAX) {
  const TRect content = frame.ContentBounds();
  if (content.IsEmpty()) return 0;
  const int width = content.Width(), height = content.Height();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                frame.Pixels() + static_cast<std::size_t>(content.Top + y) * frame.Width() + content.Left,
                static_cast<std::size_t>(width));
  }
  const int bits = CodeSizeFor(*std::max_element(pixels.begin(), pixels.end()));
  // Saving lossy, the frame is weighed as it will be coded; the lossy coder
  // looks ahead, so its top third promises nothing about the whole.
  const int tolerance = frame.OwnerImage() != nullptr ? frame.OwnerImage()->LossyTolerance : 0;
  if (tolerance > 0) {
    TMemoryStream encoded;
    EncodeLossyLZWData(encoded, bits, 1 << bits, pixels.data(), false, width, height, frame.LossyOptions(tolerance));
    return encoded.Bytes().size();
  }
  // By the coder a plain save uses: weighing each candidate by every way
  // of coding a full table, as the save then does, chose the same forms
  // over the test suites, in 1.6 times the time.
  if (limit != SIZE_MAX && height >= 3) {
    const std::size_t part = Encode(pixels.data(), width, height / 3, bits);
    if (part >= limit) return part;
  }
  return Encode(pixels.data(), width, height, bits);
}

// Beside the whole mask (the frame's pixels now): the frame as it was inside
// the box of what the mask leaves, and the mask chosen run by run there.
// Outside the box every pixel is transparent either way, and is cropped.
std::vector<std::vector<std::uint8_t>> RunCandidates(const TGIFSubImage& frame, const std::vector<std::uint8_t>& plain,
                                                     std::uint8_t t) {
  const TRect box = frame.ContentBounds();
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
  return Encode(pixels, width, height, CodeSizeFor(largest), interlaced);
}

namespace {

// The candidate, cropped as trimming crops it, keeps a transparent pixel.
bool KeepsTransparency(const TGIFSubImage& frame, std::uint8_t t) {
  const TRect box = frame.ContentBounds();
  for (int y = box.Top; y < box.Bottom; ++y) {
    const std::uint8_t* row = frame.Pixels() + static_cast<std::size_t>(y) * frame.Width();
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
  std::vector<bool> open(filled.size());
  std::size_t holes = 0;
  for (std::size_t i = 0; i < filled.size(); ++i) holes += (open[i] = filled[i] == t) ? 1 : 0;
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
      const std::size_t row = static_cast<std::size_t>(y - own.Top) * frame.Width();
      const std::uint8_t* pixels = under.Pixels() + static_cast<std::size_t>(y - area.Top) * under.Width();
      for (int x = shared.Left; x < shared.Right; ++x) {
        const std::size_t at = row + static_cast<std::size_t>(x - own.Left);
        const std::uint8_t u = pixels[x - area.Left];
        if (!open[at] || u == source) continue;
        open[at] = false;
        --holes;
        // The index t itself stays a hole: it shows the same.
        if (u != t) {
          filled[at] = u;
          any = true;
        }
      }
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

  frame.MaskUnchangedPixels(previous);
  if (std::equal(pixels.begin(), pixels.end(), frame.Pixels())) return EncodedSize(frame);
  // A grown table and a new control block (8 bytes) count against the mask.
  const std::size_t overhead =
      TableBytes(table.Count()) - TableBytes(tableCount) + (!hadControl && frame.ControlExt() != nullptr ? 8 : 0);
  const std::uint8_t t = frame.ControlExt()->TransparentIndex();
  std::vector<std::vector<std::uint8_t>> candidates;
  candidates.emplace_back(frame.Pixels(), frame.Pixels() + frame.PixelCount());
  if (runs && !frame.ContentBounds().IsEmpty()) {
    // The run by run mask first: it is most often the smallest, and the
    // others then drop out after their top third.
    std::vector<std::vector<std::uint8_t>> more = RunCandidates(frame, pixels, t);
    candidates.insert(candidates.begin(), std::move(more[1]));
    candidates.push_back(std::move(more[0]));
  }
  std::vector<std::uint8_t> best;
  std::size_t bestSize = SIZE_MAX;
  for (std::vector<std::uint8_t>& candidate : candidates) {
    // Without a transparent pixel it is the frame as it was.
    if (std::find(candidate.begin(), candidate.end(), t) == candidate.end()) continue;
    std::copy(candidate.begin(), candidate.end(), frame.Pixels());
    // A crop that leaves no transparent pixel needs neither the entry nor
    // the block where what no pixel uses is dropped later.
    const std::size_t charged = cropsFree && !KeepsTransparency(frame, t) ? 0 : overhead;
    const std::size_t size = EncodedSize(frame, bestSize == SIZE_MAX ? SIZE_MAX : bestSize - charged) + charged;
    if (size < bestSize) {
      bestSize = size;
      best = std::move(candidate);
    }
  }
  // The frame as it was, last: most often it is far larger, and its top
  // third tells.
  std::copy(pixels.begin(), pixels.end(), frame.Pixels());
  const std::size_t plain = EncodedSize(frame, bestSize + 1);
  std::copy(best.begin(), best.end(), frame.Pixels());
  if (bestSize < plain) return bestSize;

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
  bool used[256] = {};
  for (std::size_t i = 0; i < count; ++i) used[pixels[i]] = true;
  int lowest = 0;
  while (lowest < t && used[lowest]) ++lowest;
  // Within the table: an index past it would not be transparent (the
  // control block takes none there).
  if (lowest >= t || lowest >= frame.EffectiveColors().Count()) return;
  std::replace(pixels, pixels + count, t, static_cast<std::uint8_t>(lowest));
  frame.ControlExt()->SetTransparentIndex(static_cast<std::uint8_t>(lowest));
  frame.DropCachedBitmap();
}

}  // namespace animgraph::optimize
