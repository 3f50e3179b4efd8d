// The encoder's string table, and that it ends when a probe cycle is full.

#include <gtest/gtest.h>

#include <vector>

#include "lzw/hash_table.h"

namespace animgraph {
namespace {

TEST(THashTable, ProbeSequence) {
  EXPECT_EQ(THashTable::NextProbe(0), 8008);
  EXPECT_EQ(THashTable::NextProbe(1), 2);
  EXPECT_EQ(THashTable::NextProbe(5000), 2 * 5000 - 8009);
  EXPECT_EQ(THashTable::PrimaryHash(0x12345), ((0x12345u >> 4) ^ 0x12345u) % 8009);
}

// The primary slot takes a shortcut below 2^20; every key agrees with the
// plain remainder, those of 20 bits and a few wider ones.
TEST(THashTable, PrimaryHashIsTheRemainder) {
  for (std::uint32_t key = 0; key < (1u << 20); ++key)
    ASSERT_EQ(THashTable::PrimaryHash(key), static_cast<int>(((key >> 4) ^ key) % 8009)) << key;
  for (std::uint32_t key : {1u << 20, 0x12345678u, 0xFFFFFFFFu})
    EXPECT_EQ(THashTable::PrimaryHash(key), static_cast<int>(((key >> 4) ^ key) % 8009)) << key;
}

TEST(THashTable, StoreAndSearch) {
  THashTable table;
  EXPECT_EQ(table.Search(0x41), -1);
  table.Store(0x41, 258);
  table.Store((258u << 8) | 0x41, 259);
  EXPECT_EQ(table.Search(0x41), 258);
  EXPECT_EQ(table.Search((258u << 8) | 0x41), 259);
  int slot = -1;
  EXPECT_EQ(table.Find(0x42, slot), -1);
  table.StoreAt(slot, 0x42, 300);
  EXPECT_EQ(table.Search(0x42), 300);
  table.Reset();
  EXPECT_EQ(table.Search(0x41), -1);
}

// Keys whose first slot lies on the cycle of slot 1 (the powers of 2 modulo
// 8009, 4004 slots) share that cycle. Once all of it is taken, Store drops
// the entry and Search answers -1 instead of probing forever.
TEST(THashTable, FullProbeCycleEnds) {
  std::vector<bool> onCycle(THashTable::kSlots);
  for (int slot = 1, n = 0; n < 4004; ++n, slot = THashTable::NextProbe(slot)) onCycle[slot] = true;
  std::vector<std::uint32_t> keys;
  for (std::uint32_t key = 0; keys.size() < 4006 && key < (1u << 20); ++key)
    if (onCycle[THashTable::PrimaryHash(key)]) keys.push_back(key);
  ASSERT_EQ(keys.size(), 4006u);

  THashTable table;
  for (int i = 0; i < 4005; ++i) table.Store(keys[i], i % 4095);  // the last one finds no slot
  for (int i = 0; i < 4004; ++i) ASSERT_EQ(table.Search(keys[i]), i % 4095) << i;
  EXPECT_EQ(table.Search(keys[4004]), -1);
  EXPECT_EQ(table.Search(keys[4005]), -1);
  int slot = 0;
  EXPECT_EQ(table.Find(keys[4005], slot), -1);
  EXPECT_EQ(slot, -1);  // so the encoder's StoreAt drops it too
}

}  // namespace
}  // namespace animgraph
