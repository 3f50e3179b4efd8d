#pragma once

// One palette for many frames of a clip, and the reduction of each frame
// onto it that keeps still pixels still.
//
// A clip shown through one table has two gains over a table per frame: the
// table is written once, and a pixel whose color did not change can keep its
// index, so that an optimizer's frame difference finds it unchanged. It
// loses when the frames' colors differ so much that 256 entries cannot serve
// them all. The builder measures both on a few probe frames and chooses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/color_lookup.h"
#include "color/dib.h"
#include "gif/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"

namespace animgraph {

// Whether the frames of a clip share a table: by the builder's rule, always
// or never.
enum class TClipTables { Auto, Global, Local };

// What the builder decided, with the figures it decided by (mean squared
// error per component over the probe frames' windows, dithered; 0 when not
// measured).
struct TClipChoice {
  TPaletteHandle Palette;  // the shared palette; none when each frame keeps its own
  double SharedError = 0;
  double OwnError = 0;
};

// Takes the frames of a clip one at a time and keeps a bounded sample of
// their pixels: at most SampleBudget pixels for the shared palette, however
// long the clip, and of at most kMaxProbes frames spread over it a smaller
// sample (for the frame's own palette) and a central window of at most
// kProbeWindow x kProbeWindow pixels (to measure both palettes on, dithered
// as the frames will be: dithering hides much of a palette's shortfall).
// Samples are taken by a hash of the pixel's place in the clip, so that no
// stride lines up with the rows.
class TClipPaletteBuilder {
 public:
  static constexpr std::size_t kDefaultSampleBudget = std::size_t{1} << 20;
  static constexpr int kMaxProbes = 12;
  static constexpr std::size_t kProbePixels = 32768;
  static constexpr int kProbeWindow = 256;
  // A shared palette is taken while its error stays within this factor of
  // the frames' own palettes' error (1 dB) plus kErrorSlack.
  static constexpr double kErrorFactor = 1.2589;
  static constexpr double kErrorSlack = 1.0;

  // method: rdOctree or rdHighQuality, the method the palettes are made by;
  // any other raises GIFException.
  explicit TClipPaletteBuilder(TReductionMethod method, std::size_t sampleBudget = kDefaultSampleBudget);

  // The rows of reader, which must read 24 bits per pixel.
  void AddFrame(TDIB& reader);

  int FrameCount() const { return FFrameCount; }
  std::size_t SampleCount() const { return FSamples.size(); }

  // A palette of at most colors entries (1..256) for the whole clip, and
  // whether it serves: Global always answers it, Local never, Auto when the
  // shared palette's error on the probes' windows, reduced with dither, is
  // within kErrorFactor of the error of each probe's own palette, plus
  // kErrorSlack (differences below one level are not seen). Clips of fewer
  // than two frames answer none.
  TClipChoice Finish(int colors, TClipTables tables, TDitherKind dither = dtFloydSteinberg);

 private:
  struct TProbe {
    int Frame;
    std::vector<std::uint32_t> Colors;  // 0x00RRGGBB
    int Width = 0, Height = 0;          // of the window
    std::vector<std::uint8_t> Window;   // rows of blue, green, red
  };

  TPaletteHandle PaletteOf(const std::vector<std::uint32_t>& colors, int count) const;

  TReductionMethod FMethod;
  std::size_t FBudget;
  std::uint64_t FPixel = 0;       // place in the clip of the next pixel
  std::uint32_t FSampleMask = 0;  // a pixel is sampled when its hash & mask is 0
  std::vector<std::uint32_t> FSamples, FHashes;
  int FFrameCount = 0;
  int FProbeStride = 1;  // every FProbeStride-th frame is a probe
  std::vector<TProbe> FProbes;
};

// Reduces the frames of a clip, in order, onto one palette. A pixel whose
// source color equals the previous frame's at the same place (frames of the
// same size) keeps the previous frame's index, and the ditherer passes over
// it: it takes no error and spreads none, so dithering noise does not crawl
// over a still background.
class TClipFrameReducer {
 public:
  // palette is copied; the lookup is the one method uses for its palette.
  // With transparentIndex >= 0 (at most 255, and at least the palette's
  // entry count), the table written grows to that index, black, and the
  // masked pixels take it.
  TClipFrameReducer(const TPalette& palette, TReductionMethod method, TDitherKind dither, int transparentIndex = -1);

  // An 8-bit bitmap of source's size whose table is the palette (with the
  // transparent entry). source is converted to 24 bits in place. mask, when
  // given, has source's size, one bit a pixel, set where it is transparent.
  std::unique_ptr<TBitmap> Reduce(TBitmap& source, const TPixelMap* mask);

  // Pixels of the last frame that kept their previous index.
  std::size_t KeptPixels() const { return FKept; }

 private:
  TPaletteHandle FPalette;  // what the lookup searches
  TPaletteHandle FTable;    // what the frames are written with
  std::unique_ptr<TColorLookup> FLookup;
  TDitherKind FDither;
  int FTransparent;
  int FWidth = 0, FHeight = 0;           // of the previous frame; 0 before the first
  std::vector<std::uint8_t> FSource;     // its rows, blue, green, red
  std::vector<std::uint8_t> FIndices;    // its indices
  std::vector<std::uint8_t> FNextSource, FNextIndices;  // the frame under way's, swapped in after it
  std::size_t FKept = 0;
};

}  // namespace animgraph
