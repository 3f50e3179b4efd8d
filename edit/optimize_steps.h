#pragma once

// What the optimizer's steps share: how playback reads a frame, and the
// steps that live in files of their own. Internal to the library.

#include <cstdint>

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

// Table entries of the same color become one entry, every table apart.
void MergeDuplicateColors(TAnimgraph& image);
// Local tables go into the global table when all colors fit it and the
// tables' bytes shrink; each transparent frame takes an entry it does not show.
void GatherLocalTables(TAnimgraph& image);
// Masks the pixels of frame that repeat previous (as MaskUnchangedPixels
// does) only when that encodes smaller than the frame as it is.
void MaskWherePaying(TGIFSubImage& frame, TGIFSubImage* previous);
// Restore-to-background frames are cropped to their content where the
// strip cut away shows the same either way.
void CropClearedFrames(TAnimgraph& image);

}  // namespace optimize
}  // namespace animgraph
