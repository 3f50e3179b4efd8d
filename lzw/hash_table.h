#pragma once

#include <cstdint>
#include <memory>

namespace animgraph {

// The LZW encoder's string table: open addressing over 8009 slots. A slot
// packs a key (prefix code << 8 | pixel, 20 bits) above a 12-bit code; a slot
// whose key bits are all ones is empty.
class THashTable {
 public:
  static constexpr int kSlots = 8009;  // prime
  // Probing from one slot doubles it modulo kSlots, which visits at most
  // 4005 slots (0, then a cycle of 4004) before it repeats itself.
  static constexpr int kMaxProbes = 4005;

  THashTable();

  void Reset();
  // Drops the entry when every slot of its probe cycle is taken.
  void Store(std::uint32_t key, int code);
  // Answers the code stored for key, or -1.
  int Search(std::uint32_t key) const;
  // Search that also answers in `slot` where Store would put the key: the
  // empty slot that ended the search, or -1 when the probe cycle is full.
  // Inline: it runs once per pixel.
  int Find(std::uint32_t key, int& slot) const {
    const std::uint32_t wanted = key << 12;
    slot = PrimaryHash(key);
    for (int probe = 0; probe < kMaxProbes; ++probe) {
      std::uint32_t entry = FEntries[slot];
      if ((entry & kKeyMask) == kKeyMask) return -1;
      if ((entry & kKeyMask) == wanted) return static_cast<int>(entry & 0xFFF);
      slot = NextProbe(slot);
    }
    slot = -1;
    return -1;
  }
  // Store into the slot Find answered, with no other change in between.
  void StoreAt(int slot, std::uint32_t key, int code) {
    if (slot >= 0) FEntries[slot] = (key << 12) | (static_cast<std::uint32_t>(code) & 0xFFF);
  }

  static int PrimaryHash(std::uint32_t key) { return static_cast<int>(((key >> 4) ^ key) % kSlots); }
  static int NextProbe(int slot) {
    int step = slot == 0 ? 1 : kSlots - slot;
    slot -= step;
    return slot < 0 ? slot + kSlots : slot;
  }

 private:
  static constexpr std::uint32_t kKeyMask = 0xFFFFF000u;

  std::unique_ptr<std::uint32_t[]> FEntries;
};

}  // namespace animgraph
