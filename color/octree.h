#pragma once

// Octree color quantization: an adaptive palette of up to 256 colors for one
// image. Every pixel is counted into a tree whose level L splits on bit 7 - L
// of red, green and blue; whenever the tree holds more leaves than the limit,
// the newest reducible node of the deepest level is merged into a leaf. So
// the tree never holds more than the limit of leaves, whatever the image.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "color/dib.h"
#include "platform/graphics/gdi.h"
#include "platform/base/object.h"

namespace animgraph {

inline constexpr int kOctreeMaxDepth = 8;

class TOctreeNode;
using TReducibleLists = std::array<TOctreeNode*, kOctreeMaxDepth>;  // heads, newest first

class TOctreeNode : public TObject {
 public:
  // A node at depth is a leaf and counts into leaves; any other node is
  // pushed at the head of its level's reducible list.
  TOctreeNode(int level, int depth, std::int32_t& leaves, TReducibleLists& reducible);
  ~TOctreeNode() override;  // children 7 down to 0
  const char* ClassName() const override { return "TOctreeNode"; }

  bool FLeaf;
  // 64-bit: one leaf may gather more pixels of full intensity than a 32-bit
  // sum holds (past 2^31 / 255, about 8.4 million).
  std::int64_t FHits = 0;
  std::int64_t FSumRed = 0, FSumGreen = 0, FSumBlue = 0;
  TOctreeNode* FNextReducible = nullptr;  // not owned
  std::array<std::unique_ptr<TOctreeNode>, 8> FChildren;
};

class TColorQuantizer : public TObject {
 public:
  // colorLimit below 1 counts as 1; depth is limited to 1..8 (8 in every use:
  // leaves then hold exact colors until merged).
  TColorQuantizer(std::int32_t colorLimit, std::int32_t depth);
  ~TColorQuantizer() override;
  const char* ClassName() const override { return "TColorQuantizer"; }

  // Counts every pixel of the reader's bitmap, rows top to bottom, pixels
  // left to right; the reader is made for 24 bits per pixel.
  void AddImage(TDIB& reader);
  // Counts one pixel (what AddImage does per pixel).
  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  // One entry (blue, green, red, 0) per leaf in octree order (children in
  // index order, depth first), each the truncated average of its pixels.
  std::vector<TRGBQuad> ExtractColors() const;

  std::int32_t Leaves() const { return FLeaves; }
  std::int32_t ColorLimit() const { return FColorLimit; }
  std::int32_t Depth() const { return FDepth; }

  // Child index of a color at level (0 = root).
  static int ChildIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int level) {
    const int m = 128 >> level;
    return ((red & m) ? 4 : 0) + ((green & m) ? 2 : 0) + ((blue & m) ? 1 : 0);
  }

 private:
  void InsertColor(std::unique_ptr<TOctreeNode>& node, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                   int level);
  bool ReduceOnce();  // false when no node is left to merge
  static void CollectLeaves(const TOctreeNode* node, std::vector<TRGBQuad>& table);
  void FreeTree();

  std::unique_ptr<TOctreeNode> FTreeRoot;
  std::int32_t FLeaves = 0;
  TReducibleLists FReducible{};
  std::int32_t FColorLimit;
  std::int32_t FDepth;
};

}  // namespace animgraph
