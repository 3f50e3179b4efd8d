#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lzw/gif_encoder.h"

namespace animgraph {

// What a lossy encode may do to a frame: an opaque pixel may come out as
// any other opaque entry of Colors whose distance from its own color is at
// most Tolerance. Outside the Free pixels the transparent index is neither
// given nor taken, and an index without an entry in Colors stays as it is.
struct TLossyOptions {
  int Tolerance = 0;
  std::vector<std::uint8_t> Colors;  // red, green, blue per entry
  int TransparentIndex = -1;         // -1: none
  // Per pixel, row by row, how many times its error counts: the frames it
  // is seen in. Empty: once each.
  std::vector<std::uint8_t> Weights;
  // Per pixel, row by row: 1 where the pixel may turn transparent or
  // opaque, by what is on screen under it. There the pixel is meant to look
  // like Meant (for a transparent pixel, the picture under it), the
  // transparent index shows Shown, and whatever the coder writes, index or
  // transparency, shows a color within the tolerance of Meant. Its error is
  // counted past what the pixel as given shows, so a pixel already made
  // transparent costs nothing more as such. Empty: no pixel may. Needs a
  // TransparentIndex.
  std::vector<std::uint8_t> Free;
  std::vector<std::uint8_t> Meant;  // red, green, blue per pixel
  std::vector<std::uint8_t> Shown;  // red, green, blue per pixel
};

// The bits a lossy encode at tolerance counts one squared unit of color
// error as, in each frame it is seen in: at 80 the pictures come out about
// as close as gifsicle's --lossy=80 makes them, and a higher tolerance both
// reaches further and spends more.
inline double LossyErrorBits(int tolerance) { return tolerance > 0 ? 2.5 / tolerance : 0.0; }

// The color distance of lossy coding: Euclidean in RGB, 0 to 441.
inline int ColorDistanceSquared(const std::uint8_t* a, const std::uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

// LZW coding whose strings need only be close to the pixels. Every pixel of
// a string must be allowed in place of the pixel it covers (within the
// tolerance of its color, and within it of that color plus half the error
// of the pixel before, so that a run cannot drift by the whole tolerance);
// of those strings in the table it takes the one of the fewest bits per
// pixel, squared error (times each pixel's weight) counted as bits, the
// longest of equals. The codes are an ordinary LZW code stream with the
// exact encoder's widths and clears. The caller gets back, in `written`,
// the indices a decoder reads.
class TLossyLZWEncoder : public TGIFEncoder {
 public:
  // written holds width x height pixels (it may be the source itself); it
  // is filled only when the encode succeeds.
  TLossyLZWEncoder(const TLossyOptions& options, std::uint8_t* written) : FOptions(options), FWritten(written) {}
  const char* ClassName() const override { return "TLossyLZWEncoder"; }

 protected:
  void PutCode(int code) override;
  void EmitClear() override;
  void EncodePixels() override;

 private:
  static constexpr int kCodes = 4096;
  static constexpr int kLastCode = 4095;  // never assigned; reaching it clears the table

  // Part of the last pixel's error, in RGB, that the next pixel makes up for.
  struct TSpill {
    int Red = 0, Green = 0, Blue = 0;
  };
  struct TMatch {
    int Code = -1;
    int Length = 0;
    std::int64_t Error = 0;  // squared distances over the string
    TSpill Spill;            // after its last pixel
  };

  void BuildCandidates();
  void ResetTable();
  void AddEntry(int prefix, int pixel);
  // The best string for the pixels from pos on; pending is the string just
  // coded (-1 after a clear), whose entry the next string completes.
  TMatch Search(std::int64_t pos, const TSpill& spill, int pending, std::int64_t pendingStart, int pendingLength);
  // Whether pixel may stand for source at coded position at, with the
  // error spilled from the pixel before; out is the error it spills on.
  bool Step(int source, int pixel, std::int64_t at, const TSpill& in, TSpill& out) const;
  // Step for a pixel that may change its transparency.
  bool FreeStep(int source, int pixel, std::int64_t at, const TSpill& in, TSpill& out) const;
  // The squared error of pixel in place of source at coded position at.
  std::int64_t ErrorAt(int source, int pixel, std::int64_t at) const {
    if (!FFree.empty() && FFree[static_cast<std::size_t>(at)]) return FreeCost(source, pixel, at);
    return Cost(source, pixel);
  }
  std::int64_t FreeCost(int source, int pixel, std::int64_t at) const;
  // The color a pixel value shows at coded position at (a free pixel's
  // transparency shows what is under it).
  const std::uint8_t* ColorAt(int pixel, std::int64_t at) const;
  // The roots a string at a free position may start with, nearest first.
  const std::vector<std::uint8_t>& FreeRoots(int source, std::int64_t at);
  bool Allowed(int source, int pixel) const {
    return (FAllowed[static_cast<std::size_t>(source) * 4 + (pixel >> 6)] >> (pixel & 63)) & 1;
  }
  std::int64_t Cost(int source, int pixel) const {
    return FCost[static_cast<std::size_t>(source) * 256 + static_cast<std::size_t>(pixel)];
  }

  TLossyOptions FOptions;
  std::uint8_t* FWritten;
  std::int16_t FNextCode = 0;
  double FLambda = 0;       // bits one squared unit of error costs
  int FTolerance2 = 0;
  int FKnown = 0;  // indices below it have colors

  std::vector<std::uint8_t> FSource;  // the pixels in coding order
  std::vector<std::uint8_t> FWeight;  // their weights, in coding order
  std::vector<std::uint8_t> FCoded;   // what the decoder reads, in coding order
  std::vector<std::uint8_t> FFree;    // the free pixels, in coding order (empty: none)
  std::vector<std::uint8_t> FMeant;   // their colors, in coding order
  std::vector<std::uint8_t> FShown;   // what is under them, in coding order
  std::vector<std::uint8_t> FRoots;   // FreeRoots' answer
  // Per source index, the indices allowed in its place, nearest first.
  std::vector<std::vector<std::uint8_t>> FCandidates;
  std::vector<std::uint64_t> FAllowed;  // 256 x 256 bits
  std::vector<std::uint32_t> FCost;     // 256 x 256 squared distances

  // The string table as a tree: each code's last pixel, its prefix, its
  // first child and next sibling, and the length of the longest string
  // below it (to stop a search that cannot beat its best).
  std::unique_ptr<std::uint8_t[]> FSuffix;
  std::unique_ptr<std::int16_t[]> FPrefixOf;
  std::unique_ptr<std::int16_t[]> FFirstChild;
  std::unique_ptr<std::int16_t[]> FNextSibling;
  std::unique_ptr<std::int16_t[]> FHeight;
  // The search's path: node, next child to try and error, per depth.
  std::unique_ptr<std::int16_t[]> FStackNode;
  std::unique_ptr<std::int16_t[]> FStackChild;
  std::unique_ptr<std::int64_t[]> FStackError;
  std::unique_ptr<TSpill[]> FStackSpill;
};

// EncodeLZWData's LZW coding, lossy by options; pixels is rewritten with the
// indices the written data decodes to. Raises GIFException "Color not in
// color table" for a pixel index >= colorCount, before any pixel changes.
void EncodeLossyLZWData(TStream& target, int bitsPerPixel, int colorCount, std::uint8_t* pixels, bool interlaced,
                        int width, int height, const TLossyOptions& options);

}  // namespace animgraph
