/*
 * Hands out heap blocks behind opaque handles and looks each handle up in the object registry
 * before using it, so an address not registered as a block gives null, 0 or false. GlobalAlloc
 * registers and counts a block and GlobalFree undoes both. Locks are only tallied: freeing does
 * not consult them.
 */
#include "platform/base/global_memory.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/base/object_registry.h"

namespace animgraph {

// Not a graphics object type; only tells a live block from anything else.
constexpr int kGlobalBlockType = 0x6D656D;

class TGlobalBlock {
 public:
  std::unique_ptr<std::uint8_t[]> Bytes;
  std::size_t Size = 0;
  int Locks = 0;
};

namespace {

std::atomic<int> gFailingAllocs{0};
std::atomic<std::size_t> gLiveBlocks{0};

TGlobalBlock* Live(const void* block) {
  // The lookup goes by address alone, so nothing is read through the pointer until it is known.
  if (block == nullptr || RegisteredType(block) != kGlobalBlockType) return nullptr;
  return static_cast<TGlobalBlock*>(const_cast<void*>(block));
}

}  // namespace

void TGlobalFree::operator()(TGlobalBlock* block) const { GlobalFree(block); }

TGlobalHandle GlobalAlloc(unsigned flags, std::size_t bytes) {
  // Uses up one pending failure. When another thread changed the count first, the exchange reloads
  // `failing` and the loop tries again, so no failure is spent twice.
  for (int failing = gFailingAllocs.load(); failing > 0;) {
    if (gFailingAllocs.compare_exchange_weak(failing, failing - 1)) return nullptr;
  }
  std::unique_ptr<TGlobalBlock> block(new (std::nothrow) TGlobalBlock);
  if (block == nullptr) return nullptr;
  // A zero-byte block still has an address to lock.
  block->Bytes.reset(new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes]);
  if (block->Bytes == nullptr) return nullptr;
  if ((flags & GMEM_ZEROINIT) != 0) std::memset(block->Bytes.get(), 0, bytes);
  block->Size = bytes;
  // Registered only after both allocations succeeded, so the early returns have nothing to undo.
  RegisterObject(block.get(), kGlobalBlockType);
  ++gLiveBlocks;
  return TGlobalHandle(block.release());
}

void* GlobalLock(HGLOBAL handle) {
  TGlobalBlock* block = Live(handle);
  if (block == nullptr) return nullptr;
  ++block->Locks;
  return block->Bytes.get();
}

bool GlobalUnlock(HGLOBAL handle) {
  TGlobalBlock* block = Live(handle);
  if (block == nullptr) return false;
  if (block->Locks > 0) --block->Locks;
  // After two locks the first unlock answers true and the second false; further ones stay at 0.
  return block->Locks > 0;
}

std::size_t GlobalSize(HGLOBAL handle) {
  TGlobalBlock* block = Live(handle);
  return block == nullptr ? 0 : block->Size;
}

void GlobalFree(HGLOBAL handle) {
  TGlobalBlock* block = Live(handle);
  if (block == nullptr) return;
  // Must precede the delete: freed memory may be reused at once, and a late removal could strike
  // out the new block's entry.
  UnregisterObject(block);
  --gLiveBlocks;
  delete block;
}

bool IsGlobalBlock(const void* block) { return Live(block) != nullptr; }

void FailNextGlobalAllocs(int count) { gFailingAllocs.store(count); }

std::size_t LiveGlobalBlocks() { return gLiveBlocks.load(); }

}  // namespace animgraph
