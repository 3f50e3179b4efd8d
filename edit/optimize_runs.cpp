// Masking run by run: a pixel that repeats the frame below may keep its
// color or take the transparent index, whichever lets the LZW strings grow
// longer. A model of the encoder (the same greedy parse, the same table and
// the same clearing when the table fills) walks the pixels; at each string
// it looks, over both choices of every such pixel, for the longest string
// its table holds, and fixes those pixels so. The real encoder judges the
// result afterwards.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/optimize_steps.h"

namespace animgraph::optimize {
namespace {

constexpr int kLastCode = 4095;  // reaching it clears the table, as the encoder does
// Strings a search may follow before it takes the longest found so far: a
// table rich in both choices would otherwise fork at every pixel.
constexpr std::size_t kSearchBudget = 16;
// Runs of pixels that may take either value this long or longer stay
// transparent without a search (measured: 4 to 8 codes smallest here).
constexpr std::size_t kLongRun = 6;

// Open addressing over a power of two, a quarter full at most.
class StringTable {
 public:
  StringTable() : FSlots(kSlots, kEmpty), FLastChild(kCodes, kEmpty) {}
  void Reset() {
    FSlots.assign(kSlots, kEmpty);
    FLastChild.assign(kCodes, kEmpty);
  }
  int Find(int prefix, std::uint8_t value) {
    // The string last found from this prefix first, as the encoder asks:
    // in flat pictures it is most often the one wanted, one load away.
    std::uint32_t& last = FLastChild[static_cast<std::size_t>(prefix)];
    if (last >> 12 == value) return static_cast<int>(last & 0xFFF);
    const std::uint32_t key = Key(prefix, value);
    for (std::uint32_t s = Hash(key);; s = (s + 1) & (kSlots - 1)) {
      const std::uint32_t entry = FSlots[s];
      if (entry == kEmpty) return -1;
      if (entry >> 12 == key) {
        last = static_cast<std::uint32_t>(value) << 12 | (entry & 0xFFF);
        return static_cast<int>(entry & 0xFFF);
      }
    }
  }
  // False, storing nothing, when the string is there already (a search
  // cut short ended before the encoder would).
  bool Store(int prefix, std::uint8_t value, int code) {
    const std::uint32_t key = Key(prefix, value);
    std::uint32_t s = Hash(key);
    for (; FSlots[s] != kEmpty; s = (s + 1) & (kSlots - 1))
      if (FSlots[s] >> 12 == key) return false;
    FSlots[s] = key << 12 | static_cast<std::uint32_t>(code);
    return true;
  }

 private:
  static constexpr std::uint32_t kSlots = 16384;
  static constexpr std::size_t kCodes = 4096;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // as a last child: a value past 255, so no match
  static std::uint32_t Key(int prefix, std::uint8_t value) { return static_cast<std::uint32_t>(prefix) << 8 | value; }
  static std::uint32_t Hash(std::uint32_t key) { return (key * 2654435761u) >> 18; }
  std::vector<std::uint32_t> FSlots;
  std::vector<std::uint32_t> FLastChild;  // per prefix: value << 12 | code of a string found from it
};

// A string the search reached: its code and length, and the choice that
// forked it from its parent (the pixel at Length - 1 of its first stretch).
struct Node {
  int Code;
  int Parent;  // index in the search's nodes, -1 for none
  int Length;
  int ChoiceAt;  // offset of the pixel chosen, -1 for none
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
  // index there, plain[] the color. A long run of such pixels stays
  // transparent without a search: a few strings code it, and the search
  // would fork at every pixel.
  std::vector<std::uint8_t> choice(count);  // bytes: read at every pixel
  for (std::size_t p = 0; p < count;) {
    std::size_t end = p;
    while (end < count && pixels[end] == transparent && plain[end] != transparent) ++end;
    if (end - p < kLongRun) std::fill(choice.begin() + p, choice.begin() + end, std::uint8_t{1});
    p = end == p ? p + 1 : end;
  }
  auto flexible = [&](std::size_t p) { return choice[p] != 0; };

  // A search holds its forks (within the budget) and, past the budget, the
  // choices along the strings it follows on; when full, a string ends.
  // Not value-initialized: every node is written before it is read.
  constexpr std::size_t kNodes = kSearchBudget + 2 + 4096;
  const std::unique_ptr<Node[]> nodes(new Node[kNodes]);
  std::size_t used = 0;
  std::vector<int> open;
  for (std::size_t i = 0; i < count;) {
    used = 0;
    open.clear();
    // The masked value is searched first: it makes the longer runs when
    // both go as far.
    if (flexible(i)) {
      nodes[used++] = {plain[i], -1, 1, 0, plain[i]};
      nodes[used++] = {transparent, -1, 1, 0, transparent};
      open.push_back(0);
      open.push_back(1);
    } else {
      nodes[used++] = {pixels[i], -1, 1, -1, pixels[i]};
      open.push_back(0);
    }
    int best = -1;
    while (!open.empty()) {
      int n = open.back();
      open.pop_back();
      for (;;) {
        // Through the pixels that have one value, as the encoder goes.
        int code = nodes[n].Code;
        std::size_t p = i + static_cast<std::size_t>(nodes[n].Length);
        while (p < count && !flexible(p)) {
          const int next = table.Find(code, pixels[p]);
          if (next < 0) break;
          code = next;
          ++p;
        }
        nodes[n].Code = code;
        nodes[n].Length = static_cast<int>(p - i);
        if (best < 0 || nodes[n].Length > nodes[best].Length) best = n;
        if (p >= count || !flexible(p)) break;
        const int length = nodes[n].Length;
        const std::uint8_t choices[2] = {plain[p], transparent};
        if (used < kSearchBudget) {
          for (std::uint8_t value : choices) {
            const int next = table.Find(code, value);
            if (next < 0) continue;
            nodes[used] = {next, n, length + 1, length, value};
            open.push_back(static_cast<int>(used++));
          }
          break;
        }
        // Out of budget: on with the masked value where the table has it,
        // so that the string ends where the encoder's would.
        int next = table.Find(code, transparent);
        std::uint8_t value = transparent;
        if (next < 0) {
          next = table.Find(code, plain[p]);
          value = plain[p];
        }
        if (next < 0 || used == kNodes) break;
        nodes[used] = {next, n, length + 1, length, value};
        n = static_cast<int>(used++);
      }
    }
    for (int n = best; n >= 0; n = nodes[n].Parent)
      if (nodes[n].ChoiceAt >= 0) pixels[i + static_cast<std::size_t>(nodes[n].ChoiceAt)] = nodes[n].Value;

    // The string before this one, with this one's first pixel, is what the
    // encoder adds when it writes that string's code.
    if (previous >= 0) {
      if (nextCode >= kLastCode) {
        table.Reset();
        nextCode = firstFree;
      } else {
        if (table.Store(previous, pixels[i], nextCode)) ++nextCode;
      }
    }
    previous = nodes[best].Code;
    i += static_cast<std::size_t>(nodes[best].Length);
  }
}

}  // namespace animgraph::optimize
