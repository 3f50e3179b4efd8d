#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw/encoding_kind.h"
#include "platform/graphics/color.h"
#include "platform/threads/thread_priority.h"

namespace animgraph {

enum TStreamVersion : std::uint8_t { svUnknown = 0, sv87a = 1, sv89a = 2 };

// The 3-bit disposal field of a graphic control extension; 4 to 7 may
// arrive from a stream and are kept as they are.
enum TDisposalKind : std::uint8_t { dsUnspecified = 0, dsKeep = 1, dsRestoreBackground = 2, dsRestorePrevious = 3 };

enum TPaintFlag : std::uint8_t {
  pfThreaded = 0,
  pfHonorTransparency = 1,
  pfPlay = 2,
  pfRepeat = 3,
  pfRepeatForever = 4,
  pfCheckCanvas = 5,
  pfPaintDirect = 6,
  pfWipeOnRepeat = 7,
  pfTile = 8,
  pfDither = 9,
  pfDitherIfPaletted = 10,
};
using TPaintFlags = std::uint16_t;  // bit n stands for the TPaintFlag of ordinal n
constexpr TPaintFlags PaintFlagBit(TPaintFlag flag) { return static_cast<TPaintFlags>(1u << flag); }

enum TReductionMethod : std::uint8_t {
  rdNone = 0,
  rdSystem20 = 1,
  rdHalftone256 = 2,
  rdSystemGray = 3,
  rdMonochrome = 4,
  rdGrayScale = 5,
  rdWebCube = 6,
  rdOctree = 7,
  rdOctreeWithSystem = 8,
  rdCustomPalette = 9,
  // Far from the ten, so that the values just above them stay unknown.
  rdHighQuality = 64,
};

enum TDitherKind : std::uint8_t {
  dtNearest = 0,
  dtFloydSteinberg = 1,
  dtStucki = 2,
  dtSierra = 3,
  dtJarvisJudiceNinke = 4,
  dtStevensonArce = 5,
  dtBurkes = 6,
};

// The steps of an animation's optimization; in a set of them bit n stands
// for the step of ordinal n.
enum TOptimizeStep : std::uint8_t {
  opTrimTransparent = 0,
  opDiffFrames = 1,
  opDropRedundant = 2,
  opPackColorTables = 3,
  opColorReduction = 4,
  // Beyond the classic five: table entries of one color become one entry,
  // and local tables go into the global one where that is smaller.
  opMergeColors = 5,
  // Restore-to-background frames cropped where the cut-away strip would
  // show the same either way.
  opCropCleared = 6,
  // Each frame's LZW code size follows the largest index its pixels use.
  opFitCodeSize = 7,
  // The diff kept for a frame only where it encodes smaller than the frame
  // as it is.
  opDiffWherePaying = 8,
  // Each frame's encoding chosen by its size: as opDiffWherePaying, with the
  // mask also kept run by run where it helps the LZW strings and the frame
  // unmasked but cut to the box of what changed; interlaced frames written
  // progressive where smaller; the transparent index the lowest the frame
  // leaves free, so the code size can follow the pixels; with
  // opPackColorTables, a background entry no pixel shows dropped where no
  // frame restores to background; a transparent frame's holes also tried
  // filled with the kept pixels beneath; frames whose LZW table fills coded
  // several ways (the full table kept for a while among them), the smallest
  // written.
  opEncodeSmallest = 9,
  // What no player shows: a looping extension's buffer-size hint, a frame's
  // control blocks merged into one where that plays the same, transparency
  // no pixel uses any more, and table entries past the last one named.
  opDropUnseen = 10,
};
// The classic five fit the low byte; the steps beyond them need a second.
using TOptimizeSteps = std::uint16_t;
constexpr TOptimizeSteps OptimizeStepBit(TOptimizeStep step) { return static_cast<TOptimizeSteps>(1u << step); }
inline constexpr TOptimizeSteps kAllOptimizeSteps = 0x1F;
// Every step there is: what the optimize command does by default.
inline constexpr TOptimizeSteps kBestOptimizeSteps = 0x7FF;

inline constexpr TColor kNoPaintBackground = clNone;

// Process-wide defaults, copied into each new image.
extern TPaintFlags DefaultPaintFlags;
extern TReductionMethod DefaultReductionMethod;
extern int DefaultReductionBits;
extern TDitherKind DefaultDitherKind;
extern TEncodingKind DefaultEncodingKind;
extern TThreadPriority DefaultPainterPriority;
extern int DefaultPlaybackSpeed;
// The most frame pixels one load may allocate, summed over its frames.
extern std::size_t DefaultMaxLoadPixels;
extern bool RenderWhileLoading;
extern bool OptimizeFormData;
// Set once at start-up: the screen has 8 bits per pixel or fewer, and so
// images with pfDitherIfPaletted dither.
extern bool IsPaletteDisplay;
extern bool AutoDitherActive;

}  // namespace animgraph
