// Masking run by run: a pixel that repeats the frame below may keep its
// color or take the transparent index, whichever lets the LZW strings grow
// longer. A model of the encoder (the same greedy parse, the same table and
// the same clearing when the table fills) walks the pixels; at each string
// it looks, over both choices of every such pixel, for the longest string
// its table holds, and fixes those pixels so. The real encoder judges the
// result afterwards.

#include <cstdint>
#include <vector>

#include "edit/optimize_steps.h"

namespace animgraph::optimize {
namespace {

constexpr int kLastCode = 4095;  // reaching it clears the table, as the encoder does
// Strings a search may follow before it takes the longest found so far: a
// table rich in both choices would otherwise fork at every pixel.
constexpr std::size_t kSearchBudget = 96;

// Open addressing over a power of two, a quarter full at most.
class StringTable {
 public:
  StringTable() : FSlots(kSlots, kEmpty) {}
  void Reset() { FSlots.assign(kSlots, kEmpty); }
  int Find(int prefix, std::uint8_t value) const {
    const std::uint32_t key = Key(prefix, value);
    for (std::uint32_t s = Hash(key);; s = (s + 1) & (kSlots - 1)) {
      const std::uint32_t entry = FSlots[s];
      if (entry == kEmpty) return -1;
      if (entry >> 12 == key) return static_cast<int>(entry & 0xFFF);
    }
  }
  void Store(int prefix, std::uint8_t value, int code) {
    const std::uint32_t key = Key(prefix, value);
    std::uint32_t s = Hash(key);
    while (FSlots[s] != kEmpty) s = (s + 1) & (kSlots - 1);
    FSlots[s] = key << 12 | static_cast<std::uint32_t>(code);
  }

 private:
  static constexpr std::uint32_t kSlots = 16384;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static std::uint32_t Key(int prefix, std::uint8_t value) { return static_cast<std::uint32_t>(prefix) << 8 | value; }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 18; }
  std::vector<std::uint32_t> FSlots;
};

struct Node {
  int Code;
  int Parent;  // index in the search's nodes, -1 for the first pixel
  int Length;
  std::uint8_t Value;
};

}  // namespace

void ChooseMaskedRuns(const std::uint8_t* plain, std::uint8_t* pixels, std::size_t count, std::uint8_t transparent,
                      int bits) {
  if (count == 0) return;
  const int firstFree = (1 << bits) + 2;
  StringTable table;
  int nextCode = firstFree;
  int previous = -1;
  // Where a pixel may take its own color: pixels[] holds the transparent
  // index there, plain[] the color.
  auto choices = [&](std::size_t p, std::uint8_t* values) {
    values[0] = pixels[p];
    if (pixels[p] != transparent || plain[p] == transparent) return 1;
    values[1] = plain[p];
    return 2;
  };

  std::vector<Node> nodes;
  std::vector<int> open;
  std::uint8_t values[2];
  for (std::size_t i = 0; i < count;) {
    nodes.clear();
    open.clear();
    for (int k = choices(i, values) - 1; k >= 0; --k) {
      nodes.push_back({values[k], -1, 1, values[k]});
      open.push_back(static_cast<int>(nodes.size()) - 1);
    }
    int best = 0;
    while (!open.empty()) {
      const int n = open.back();
      open.pop_back();
      const Node node = nodes[n];
      if (node.Length > nodes[best].Length) best = n;
      const std::size_t p = i + static_cast<std::size_t>(node.Length);
      if (p >= count || nodes.size() >= kSearchBudget) continue;
      // The first choice is searched first: the masked value, which makes
      // the longer runs when both go as far.
      for (int k = choices(p, values) - 1; k >= 0; --k) {
        const int code = table.Find(node.Code, values[k]);
        if (code < 0) continue;
        nodes.push_back({code, n, node.Length + 1, values[k]});
        open.push_back(static_cast<int>(nodes.size()) - 1);
      }
    }
    for (int n = best; n >= 0; n = nodes[n].Parent) pixels[i + nodes[n].Length - 1] = nodes[n].Value;

    // The string before this one, with this one's first pixel, is what the
    // encoder adds when it writes that string's code.
    if (previous >= 0) {
      if (nextCode >= kLastCode) {
        table.Reset();
        nextCode = firstFree;
      } else {
        table.Store(previous, pixels[i], nextCode++);
      }
    }
    previous = nodes[best].Code;
    i += static_cast<std::size_t>(nodes[best].Length);
  }
}

}  // namespace animgraph::optimize
