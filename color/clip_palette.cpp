/*
 * Reduces a clip to indexed frames over a single palette in two passes. The builder is fed each
 * frame first, gathering a hashed pixel sample for the whole clip and detailed probes of a few
 * frames; its last step makes the shared palette and, when asked to judge, compares dithered
 * errors on the probes. The reducer then takes that palette and maps the frames one by one,
 * reusing indices from the frame before. Frames must therefore reach the reducer in clip order,
 * since each result becomes the reference for the next.
 */
#include "color/clip_palette.h"

#include <algorithm>

#include "color/dither.h"
#include "color/palettes.h"
#include "color/reduce.h"
#include "color/variance_cut.h"
#include "errors/error.h"

namespace animgraph {

namespace {

// 32 bits of a pixel's place by Fibonacci hashing: one multiplication, and
// the places a mask of low bits takes are spread evenly over the clip.
std::uint32_t Mix(std::uint64_t v) { return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ULL) >> 32); }

// Bytes 10, 20, 30 (blue, green, red) become 0x1E140A. FillRow writes the low byte first, which
// restores the same byte order.
std::uint32_t Pack(const std::uint8_t* bgr) {
  return static_cast<std::uint32_t>(bgr[2]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
}

// The colors as one row of a 24-bit bitmap, for the palette makers that read
// bitmaps.
void FillRow(TBitmap& bitmap, const std::vector<std::uint32_t>& colors) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(static_cast<int>(colors.size()), 1);
  std::uint8_t* row = bitmap.ScanLine(0);
  for (std::uint32_t c : colors) {
    *row++ = static_cast<std::uint8_t>(c);
    *row++ = static_cast<std::uint8_t>(c >> 8);
    *row++ = static_cast<std::uint8_t>(c >> 16);
  }
}

// Mean squared error per component of a window (rows of blue, green, red)
// dithered through lookup, as its frame would be.
double ErrorOf(const std::vector<std::uint8_t>& window, int width, int height, TDitherKind dither,
               TColorLookup& lookup) {
  // A new ditherer for each window, so no error spreads from one measurement into another.
  std::unique_ptr<TDitherEngine> ditherer = MakeDitherer(dither, width, lookup);
  if (ditherer == nullptr || width <= 0 || height <= 0) return 0;
  double sum = 0;
  std::uint8_t r, g, b;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = window.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    // The ditherer decides the column order, so both ends are tested. DitherPixel moves on to the
    // next column itself; nothing else in this loop does.
    for (int x; (x = ditherer->CurrentColumn()) >= 0 && x < ditherer->RowWidth();) {
      const std::uint8_t* p = row + 3 * x;
      ditherer->DitherPixel(p[2], p[1], p[0], r, g, b);
      const double dr = p[2] - r, dg = p[1] - g, db = p[0] - b;
      sum += dr * dr + dg * dg + db * db;
    }
    ditherer->EndRow();
  }
  // The 3.0 makes the product a double before the sizes are multiplied. One pixel off by 3 in red
  // alone gives 9 / 3 = 3.
  return sum / (3.0 * width * height);
}

bool IsClipMethod(TReductionMethod method) { return method == rdOctree || method == rdHighQuality; }

}  // namespace

// ---- the palette ----

TClipPaletteBuilder::TClipPaletteBuilder(TReductionMethod method, std::size_t sampleBudget)
    : FMethod(method), FBudget(std::max<std::size_t>(sampleBudget, 1024)) {
  if (!IsClipMethod(method)) RaiseGIFError("A clip palette is made by the octree or the high-quality method only");
}

void TClipPaletteBuilder::AddFrame(TDIB& reader) {
  const int width = reader.TargetBitmap().GetWidth(), height = reader.TargetBitmap().GetHeight();
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);

  // Every FProbeStride-th frame is a probe; past kMaxProbes every other one
  // goes and the stride doubles, so the probes stay spread over the clip.
  const bool probe = FFrameCount % FProbeStride == 0;
  TProbe* taken = nullptr;
  if (probe && pixels > 0) {
    // With stride 1, frames 0 to 11 fill the list; at frame 12 the probes 0, 2, ..., 10 stay and
    // the stride becomes 2.
    if (static_cast<int>(FProbes.size()) == kMaxProbes) {
      std::vector<TProbe> kept;
      for (TProbe& p : FProbes)
        if (p.Frame % (2 * FProbeStride) == 0) kept.push_back(std::move(p));
      FProbes = std::move(kept);
      FProbeStride *= 2;
    }
    // Tested again because the stride may just have doubled. Frames without pixels are counted but
    // never probed, so the frame that finds the list full can be an odd multiple of the old
    // stride, and is then skipped.
    if (FFrameCount % FProbeStride == 0) {
      FProbes.push_back({FFrameCount, {}});
      // The pointer stays valid for the rest of the call, as FProbes is not touched again before
      // the next frame.
      taken = &FProbes.back();
      taken->Colors.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(pixels, kProbePixels)));
      taken->Width = std::min(width, kProbeWindow);
      taken->Height = std::min(height, kProbeWindow);
      taken->Window.reserve(static_cast<std::size_t>(taken->Width) * static_cast<std::size_t>(taken->Height) * 3);
    }
  }
  const int windowLeft = taken != nullptr ? (width - taken->Width) / 2 : 0;
  const int windowTop = taken != nullptr ? (height - taken->Height) / 2 : 0;
  // Rounded up so that the sample never exceeds kProbePixels: 640 x 480 is 307200 pixels, the step
  // is 10, and 30720 colors are taken.
  const std::uint64_t probeStep = (pixels + kProbePixels - 1) / kProbePixels;

  std::uint64_t nextProbePixel = 0;  // in the frame
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = reader.RowPointer(y);
    if (taken != nullptr) {
      if (y >= windowTop && y < windowTop + taken->Height)
        taken->Window.insert(taken->Window.end(), row + 3 * windowLeft, row + 3 * (windowLeft + taken->Width));
      const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * static_cast<std::uint64_t>(width);
      for (; nextProbePixel < rowStart + static_cast<std::uint64_t>(width); nextProbePixel += probeStep)
        taken->Colors.push_back(Pack(row + 3 * (nextProbePixel - rowStart)));
    }
    for (int x = 0; x < width; ++x, row += 3, ++FPixel) {
      // FPixel runs on across frames and advances for skipped pixels too, so the same clip yields
      // the same sample.
      const std::uint32_t hash = Mix(FPixel);
      if ((hash & FSampleMask) != 0) continue;
      FSamples.push_back(Pack(row));
      FHashes.push_back(hash);
      if (FSamples.size() < FBudget) continue;
      // Full: keep the half that the next mask still takes.
      FSampleMask = FSampleMask * 2 + 1;
      // Hashes that pass the wider mask are a subset of those that passed the old one, so older
      // samples and later pixels obey one rule. Compacting in place works because kept never
      // overtakes i.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < FSamples.size(); ++i)
        if ((FHashes[i] & FSampleMask) == 0) {
          FSamples[kept] = FSamples[i];
          FHashes[kept++] = FHashes[i];
        }
      FSamples.resize(kept);
      FHashes.resize(kept);
    }
  }
  ++FFrameCount;
}

// Repeated colors stay repeated in the row, so frequent ones keep their weight. The bitmap is
// declared before the reader and so outlives it.
TPaletteHandle TClipPaletteBuilder::PaletteOf(const std::vector<std::uint32_t>& colors, int count) const {
  TBitmap bitmap;
  FillRow(bitmap, colors);
  TDIBReader reader(bitmap, pf24bit);
  return FMethod == rdHighQuality ? VarianceCutPalette(reader, count) : QuantizeToPalette(reader, count, 8, false);
}

TClipChoice TClipPaletteBuilder::Finish(int colors, TClipTables tables, TDitherKind dither) {
  TClipChoice choice;
  if (FFrameCount < 2 || FSamples.empty() || tables == TClipTables::Local) return choice;
  colors = std::clamp(colors, 1, kMaxPaletteEntries);
  TPaletteHandle shared = PaletteOf(FSamples, colors);
  if (tables == TClipTables::Auto) {
    // The lookup does not own its palette, so shared must stay in place until the measuring is
    // over; it is moved out only afterwards.
    std::unique_ptr<TColorLookup> sharedLookup = MakeReductionLookup(FMethod, shared.get());
    double sharedSum = 0, ownSum = 0;
    int measured = 0;
    for (const TProbe& p : FProbes) {
      if (p.Colors.empty()) continue;
      TPaletteHandle own = PaletteOf(p.Colors, colors);
      std::unique_ptr<TColorLookup> ownLookup = MakeReductionLookup(FMethod, own.get());
      // Both palettes are measured on the same window and with the same dither, so the two sums
      // differ by palette alone.
      sharedSum += ErrorOf(p.Window, p.Width, p.Height, dither, *sharedLookup);
      ownSum += ErrorOf(p.Window, p.Width, p.Height, dither, *ownLookup);
      ++measured;
    }
    if (measured > 0) {
      choice.SharedError = sharedSum / measured;
      choice.OwnError = ownSum / measured;
    }
    // With an own error of 10 the limit is 13.589: a shared error of 13 is accepted, 14 refused. A
    // refusal still returns both figures, with no palette. If nothing was measured both are 0 and
    // the shared palette is taken.
    if (choice.SharedError > choice.OwnError * kErrorFactor + kErrorSlack) return choice;
  }
  choice.Palette = std::move(shared);
  return choice;
}

// ---- the frames ----

TClipFrameReducer::TClipFrameReducer(const TPalette& palette, TReductionMethod method, TDitherKind dither,
                                     int transparentIndex)
    : FPalette(CopyPalette(&palette)), FDither(dither), FTransparent(transparentIndex) {
  if (!IsClipMethod(method)) RaiseGIFError("A clip palette is made by the octree or the high-quality method only");
  // A palette of 200 entries accepts index 200 but not 199; one of 256 leaves no room for a
  // transparent entry.
  if (FTransparent > 255 || (FTransparent >= 0 && FTransparent < palette.EntryCount()))
    RaiseGIFError("The transparent index of a clip must follow its palette");
  std::vector<TPaletteEntry> table = palette.Entries();
  if (FTransparent >= 0) table.resize(static_cast<std::size_t>(FTransparent) + 1, TPaletteEntry{0, 0, 0, 0});
  // The lookup searches FPalette, without the added entries, so no opaque pixel can be matched to
  // the transparent index or the black filling before it.
  FTable = std::make_unique<TPalette>(std::move(table));
  FLookup = MakeReductionLookup(method, FPalette.get());
}

std::unique_ptr<TBitmap> TClipFrameReducer::Reduce(TBitmap& source, const TPixelMap* mask) {
  const int width = source.GetWidth(), height = source.GetHeight();
  if (width <= 0 || height <= 0) RaiseGIFError("Invalid image dimensions");
  if (mask != nullptr && (mask->Width() != width || mask->Height() != height))
    RaiseGIFError("The mask of a clip frame must have the frame's size");
  source.SetPixelFormat(pf24bit);
  std::unique_ptr<TDitherEngine> ditherer = MakeDitherer(FDither, width, *FLookup);
  if (ditherer == nullptr) RaiseGIFError("Unknown dither kind");

  // False for the first frame, whose stored size is 0, and after a change of size; every unmasked
  // pixel is then dithered.
  const bool follows = width == FWidth && height == FHeight;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  FNextSource.resize(rowBytes * static_cast<std::size_t>(height));
  FNextIndices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  FKept = 0;

  auto result = std::make_unique<TBitmap>();
  // As the single-picture reduction keeps large results device-independent.
  if (static_cast<long>(width) * height > 500000) result->SetPixelFormat(pf1bit);
  {
    TDIBReader reader(source, pf24bit);
    TDIBWriter writer(*result, pf8bit, width, height, FTable.get());
    std::uint8_t r, g, b;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = reader.RowPointer(y);
      std::uint8_t* out = writer.RowPointer(y);
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      const std::uint8_t* before = follows ? FSource.data() + at * 3 : nullptr;
      const std::uint8_t* beforeIndex = follows ? FIndices.data() + at : nullptr;
      const std::uint8_t* maskRow = mask != nullptr ? mask->Row(y) : nullptr;
      std::copy(in, in + rowBytes, FNextSource.begin() + static_cast<std::ptrdiff_t>(at * 3));
      // The row may hold no transparent index from the previous frame: such a pixel has a color to
      // show now, even if its source color is the same.
      if (before != nullptr && maskRow == nullptr && std::equal(in, in + rowBytes, before) &&
          (FTransparent < 0 ||
           std::find(beforeIndex, beforeIndex + width, static_cast<std::uint8_t>(FTransparent)) == beforeIndex + width)) {
        // A still row: as if each pixel were passed over.
        std::copy(beforeIndex, beforeIndex + width, out);
        std::copy(beforeIndex, beforeIndex + width, FNextIndices.begin() + static_cast<std::ptrdiff_t>(at));
        FKept += static_cast<std::size_t>(width);
        ditherer->EndRow();
        continue;
      }
      for (int x; (x = ditherer->CurrentColumn()) >= 0 && x < ditherer->RowWidth();) {
        const std::uint8_t* pixel = in + 3 * x;  // blue, green, red
        std::uint8_t index;
        // The highest bit is the leftmost pixel: x = 10 tests 0x20 of byte 1. The mask is tested
        // first, so a masked pixel is transparent even when its color did not change.
        if (maskRow != nullptr && (maskRow[x >> 3] & (0x80 >> (x & 7))) != 0) {
          index = static_cast<std::uint8_t>(FTransparent);
          ditherer->AdvanceColumn();
        } else if (before != nullptr && beforeIndex[x] != FTransparent && pixel[0] == before[3 * x] &&
                   pixel[1] == before[3 * x + 1] && pixel[2] == before[3 * x + 2]) {
          index = beforeIndex[x];
          ditherer->AdvanceColumn();
          ++FKept;
        } else {
          // Only these pixels take and spread error. The color returned in r, g, b is not needed
          // here.
          index = ditherer->DitherPixel(pixel[2], pixel[1], pixel[0], r, g, b);
        }
        out[x] = index;
      }
      ditherer->EndRow();
      std::copy(out, out + width, FNextIndices.begin() + static_cast<std::ptrdiff_t>(at));
    }
    writer.Finish();
  }
  // Swapped only after the last row, since before and beforeIndex point into the old buffers. If
  // an exception ends the frame early, the previous frame remains the reference.
  std::swap(FSource, FNextSource);
  std::swap(FIndices, FNextIndices);
  FWidth = width;
  FHeight = height;
  return result;
}

}  // namespace animgraph
