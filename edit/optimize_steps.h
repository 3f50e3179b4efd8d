#pragma once

// What the optimizer's steps share: how playback reads a frame, and the
// steps that live in files of their own. Internal to the library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gif/color_map.h"
#include "platform/graphics/graphic.h"

namespace animgraph {

class TAnimgraph;
class TGIFSubImage;
class TGIFAppExtNSLoop;

namespace optimize {

// The disposal the painter applies: the last control block in front of the
// frame decides, none means keep.
std::uint8_t PlayedDisposal(const TGIFSubImage& frame);
// The looping extension playback follows: the first in frame order.
const TGIFAppExtNSLoop* FirstLoop(const TAnimgraph& image, int* frameIndex = nullptr);
// The frame later passes start at: the frame of the first looping extension.
int LoopPoint(const TAnimgraph& image);

// A color as one number, to look colors up by.
inline std::uint32_t ColorKey(const TGIFColor& c) {
  return static_cast<std::uint32_t>(c.Red) << 16 | static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
}
// Bytes a table of count entries takes in the stream (0 for none).
inline int TableBytes(int count) {
  if (count <= 0) return 0;
  int depth = 1;
  while ((1 << depth) < count) ++depth;
  return 3 << depth;
}

// The box of the width x height pixels that are not t (empty when none is).
TRect ContentBoundsOf(const std::uint8_t* pixels, int width, int height, std::uint8_t t);

// The smallest LZW code size that holds pixel values up to largest (2 at
// least, as the format wants).
inline int CodeSizeFor(int largest) {
  int bits = 2;
  while ((1 << bits) <= largest) ++bits;
  return bits;
}
// The image data bytes of width x height pixels as the writer codes them
// with the smallest code size they allow.
std::size_t LZWBytes(const std::uint8_t* pixels, int width, int height, bool interlaced);

// Table entries of the same color become one entry, every table apart.
// Frames marked in sortedAfter have their local tables sorted by use as
// well, in the same pass over their pixels.
void MergeDuplicateColors(TAnimgraph& image, const std::vector<bool>& sortedAfter = {});
// Local tables go into the global table when all colors fit it and the
// tables' bytes shrink; each transparent frame takes an entry it does not show.
void GatherLocalTables(TAnimgraph& image);
// Masks the pixels of frame that repeat previous (as MaskUnchangedPixels
// does) only when that encodes smaller than the frame as it is. With runs,
// two more candidates: the mask kept run by run where it helps the LZW
// strings, and the frame unmasked but cut to the box of what changed. With
// cropsFree, a candidate whose crop keeps no transparent pixel is weighed
// without the entry and block transparency costs (DropUnseen takes them).
void MaskWherePaying(TGIFSubImage& frame, TGIFSubImage* previous, bool runs = false, bool cropsFree = false);
// An interlaced frame is written progressive where that codes smaller: the
// painter shows the same picture either way.
void ProgressiveWherePaying(TGIFSubImage& frame);
// A transparent frame takes the lowest index none of its pixels shows: the
// index's color is never seen, and low indices take fewer bits.
void LowerTransparentIndex(TGIFSubImage& frame);
// The global table's background entry goes when no pixel shows it and no
// frame restores to background (the only time the painter paints it).
void DropUnusedBackground(TAnimgraph& image);
// The global table reordered, colors that more frames show first, where
// that lets frames code with fewer bits and the whole codes smaller.
void OrderForCodeSize(TAnimgraph& image);
// Of count pixels, those that are transparent in pixels[] but not in
// plain[] may show either; each is set to the value that lets the encoder's
// strings grow longest, as a model of the encoder with bits-bit pixels sees it.
void ChooseMaskedRuns(const std::uint8_t* plain, std::uint8_t* pixels, std::size_t count, std::uint8_t transparent,
                      int bits);
// Restore-to-background frames are cropped to their content where the
// strip cut away shows the same either way.
void CropClearedFrames(TAnimgraph& image);
// The looping extensions' buffer-size hints go: no player reads them.
void DropBufferHints(TAnimgraph& image);
// The buffer-size hints, the control blocks beyond one, transparency no pixel
// uses and table entries past the last named go, where playback stays.
void DropUnseen(TAnimgraph& image);

}  // namespace optimize
}  // namespace animgraph
