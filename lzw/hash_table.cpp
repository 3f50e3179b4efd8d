/*
 * Clears, fills and searches the slots; storing and searching walk the same probes, so the first
 * empty slot ends a search.
 */
#include "lzw/hash_table.h"

#include <cstring>

namespace animgraph {

THashTable::THashTable() : FEntries(std::make_unique<std::uint32_t[]>(kSlots)) { Reset(); }

void THashTable::Reset() { std::memset(FEntries.get(), 0xFF, kSlots * sizeof(std::uint32_t)); }

void THashTable::Store(std::uint32_t key, int code) {
  int slot = PrimaryHash(key);
  for (int probe = 0; probe < kMaxProbes; ++probe) {
    // A key stored twice takes a second slot, and Search keeps answering the first code.
    if ((FEntries[slot] & kKeyMask) == kKeyMask) {
      FEntries[slot] = (key << 12) | (static_cast<std::uint32_t>(code) & 0xFFF);
      return;
    }
    slot = NextProbe(slot);
  }
}

int THashTable::Search(std::uint32_t key) const {
  int slot;
  return Find(key, slot);
}

}  // namespace animgraph
