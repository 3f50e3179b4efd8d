/*
 * Counts pixels into an octree and folds nodes together once there are too many leaves, so that
 * the remaining leaves give a palette. AddImage feeds AddColor, which inserts the color and then
 * calls ReduceOnce until the count fits FColorLimit; ExtractColors averages the leaves. Node
 * constructors and ReduceOnce share FLeaves and the raw pointers in FReducible, which must stay in
 * step with the tree, so FreeTree resets all three together.
 */
#include "color/octree.h"

#include <algorithm>

namespace animgraph {

TOctreeNode::TOctreeNode(int level, int depth, std::int32_t& leaves, TReducibleLists& reducible)
    : FLeaf(level == depth) {
  if (FLeaf) {
    ++leaves;
  } else {
    TOctreeNode*& head = reducible[static_cast<std::size_t>(level)];
    FNextReducible = head;
    head = this;
  }
}

TOctreeNode::~TOctreeNode() {
  for (auto child = FChildren.rbegin(); child != FChildren.rend(); ++child) child->reset();
}

// The lower bound on depth keeps FDepth - 1 a valid index in ReduceOnce; the upper one keeps
// levels inside FReducible.
TColorQuantizer::TColorQuantizer(std::int32_t colorLimit, std::int32_t depth)
    : FColorLimit(std::max<std::int32_t>(colorLimit, 1)), FDepth(std::clamp<std::int32_t>(depth, 1, kOctreeMaxDepth)) {}

TColorQuantizer::~TColorQuantizer() { FreeTree(); }

void TColorQuantizer::AddImage(TDIB& reader) {
  TBitmap& bitmap = reader.TargetBitmap();
  const int width = bitmap.GetWidth();
  const int height = bitmap.GetHeight();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = reader.RowPointer(y);
    for (int x = 0; x < width; ++x, pixel += 3) AddColor(pixel[2], pixel[1], pixel[0]);
  }
}

void TColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  InsertColor(FTreeRoot, red, green, blue, 0);
  // An insertion adds at most one leaf, but merging a node with a single child frees none, so
  // several merges may be needed.
  while (FLeaves > FColorLimit && ReduceOnce()) {
  }
}

void TColorQuantizer::InsertColor(std::unique_ptr<TOctreeNode>& root, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue, int level) {
  // Iterative descent: at most FDepth steps.
  std::unique_ptr<TOctreeNode>* node = &root;
  for (;;) {
    if (*node == nullptr) *node = std::make_unique<TOctreeNode>(level, FDepth, FLeaves, FReducible);
    TOctreeNode& n = **node;
    // A merged node is a leaf above FDepth, so the descent can end early and the color joins that
    // node's average.
    if (n.FLeaf) {
      n.FHits += 1;
      n.FSumRed += red;
      n.FSumGreen += green;
      n.FSumBlue += blue;
      return;
    }
    // For (200, 100, 50) the mask 128 gives child 4 at the root, and 64 gives 4 + 2 = 6 one level
    // down.
    node = &n.FChildren[static_cast<std::size_t>(ChildIndex(red, green, blue, level))];
    ++level;
  }
}

bool TColorQuantizer::ReduceOnce() {
  // The deepest level holding a reducible node; the root is taken last.
  int i = FDepth - 1;
  while (i > 0 && FReducible[static_cast<std::size_t>(i)] == nullptr) --i;
  TOctreeNode* node = FReducible[static_cast<std::size_t>(i)];
  if (node == nullptr) return false;  // nothing left to merge
  // The node must leave the list before it turns into a leaf: a later merge of its parent deletes
  // it, and a pointer left here would dangle.
  FReducible[static_cast<std::size_t>(i)] = node->FNextReducible;
  node->FNextReducible = nullptr;

  // At the deepest reducible level every child is a leaf, so no subtree is lost.
  std::int64_t red = 0, green = 0, blue = 0;
  int children = 0;
  for (std::unique_ptr<TOctreeNode>& child : node->FChildren) {
    if (child == nullptr) continue;
    node->FHits += child->FHits;
    red += child->FSumRed;
    green += child->FSumGreen;
    blue += child->FSumBlue;
    child.reset();
    ++children;
  }
  node->FLeaf = true;
  node->FSumRed = red;
  node->FSumGreen = green;
  node->FSumBlue = blue;
  // The children go and the node itself becomes a leaf: merging three children lowers the count by
  // 2.
  FLeaves -= children - 1;
  return true;
}

void TColorQuantizer::CollectLeaves(const TOctreeNode* node, std::vector<TRGBQuad>& table) {
  if (node == nullptr) return;
  if (node->FLeaf) {
    TRGBQuad quad;
    if (node->FHits > 0) {
      quad.rgbBlue = static_cast<std::uint8_t>(node->FSumBlue / node->FHits);
      quad.rgbGreen = static_cast<std::uint8_t>(node->FSumGreen / node->FHits);
      quad.rgbRed = static_cast<std::uint8_t>(node->FSumRed / node->FHits);
    }
    table.push_back(quad);
    return;
  }
  for (const std::unique_ptr<TOctreeNode>& child : node->FChildren) CollectLeaves(child.get(), table);
}

std::vector<TRGBQuad> TColorQuantizer::ExtractColors() const {
  std::vector<TRGBQuad> table;
  table.reserve(static_cast<std::size_t>(FLeaves));
  CollectLeaves(FTreeRoot.get(), table);
  return table;
}

void TColorQuantizer::FreeTree() {
  FTreeRoot.reset();
  FLeaves = 0;
  FReducible.fill(nullptr);
}

}  // namespace animgraph
