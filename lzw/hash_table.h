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
  int Find(std::uint32_t key, int& slot) const { return FindIn(FEntries.get(), key, slot); }
  // Store into the slot Find answered, with no other change in between.
  void StoreAt(int slot, std::uint32_t key, int code) { StoreIn(FEntries.get(), slot, key, code); }

  // The slots, for the encoder's loop: a pointer it holds in a local stays in
  // a register, where the table's member would be reloaded after every byte
  // the encoder writes. FindIn and StoreIn are Find and StoreAt on them.
  std::uint32_t* Slots() { return FEntries.get(); }
  // Inline: it runs once per pixel.
  static int FindIn(const std::uint32_t* slots, std::uint32_t key, int& slot) {
    const std::uint32_t wanted = key << 12;
    slot = PrimaryHash(key);
    for (int probe = 0; probe < kMaxProbes; ++probe) {
      const std::uint32_t entry = slots[slot];
      if ((entry & kKeyMask) == kKeyMask) return -1;
      if ((entry & kKeyMask) == wanted) return static_cast<int>(entry & 0xFFF);
      slot = NextProbe(slot);
    }
    slot = -1;
    return -1;
  }
  static void StoreIn(std::uint32_t* slots, int slot, std::uint32_t key, int code) {
    if (slot >= 0) slots[slot] = (key << 12) | (static_cast<std::uint32_t>(code) & 0xFFF);
  }

  // ((key >> 4) ^ key) % kSlots. Below 2^20, which every 20-bit key gives,
  // the quotient is one multiply and shift (exact there), half the steps of
  // the compiler's division by a constant for any 32-bit value.
  static int PrimaryHash(std::uint32_t key) {
    const std::uint32_t h = (key >> 4) ^ key;
    if (h >= (std::uint32_t{1} << 20)) return static_cast<int>(h % kSlots);
    const auto quotient = static_cast<std::uint32_t>((std::uint64_t{h} * kSlotsReciprocal) >> 40);
    return static_cast<int>(h - quotient * kSlots);
  }
  static int NextProbe(int slot) {
    int step = slot == 0 ? 1 : kSlots - slot;
    slot -= step;
    return slot < 0 ? slot + kSlots : slot;
  }

 private:
  static constexpr std::uint32_t kKeyMask = 0xFFFFF000u;
  static constexpr std::uint64_t kSlotsReciprocal = 137284509;  // ceil(2^40 / kSlots)

  std::unique_ptr<std::uint32_t[]> FEntries;
};

}  // namespace animgraph
