#pragma once

// Movable global memory blocks, the currency of the clipboard: a block is
// allocated, locked to reach its bytes, unlocked, and freed by its owner or
// handed to the clipboard, which owns it from then on.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace animgraph {

inline constexpr unsigned GMEM_FIXED = 0x0000;
inline constexpr unsigned GMEM_MOVEABLE = 0x0002;
inline constexpr unsigned GMEM_ZEROINIT = 0x0040;

class TGlobalBlock;
// A handle as the system passes it around; what it stands for depends on
// where it came from (a block, a bitmap, a palette).
using HANDLE = void*;
using HGLOBAL = HANDLE;

struct TGlobalFree {
  void operator()(TGlobalBlock* block) const;
};
// The owner of a block; destroying it is GlobalFree.
using TGlobalHandle = std::unique_ptr<TGlobalBlock, TGlobalFree>;

// None when the bytes cannot be had: a failed allocation is an answer, not
// an exception, as callers fall back on it. The bytes are zero with
// GMEM_ZEROINIT, otherwise unspecified.
TGlobalHandle GlobalAlloc(unsigned flags, std::size_t bytes);
// The block's bytes, and one more lock; null for anything that is not a
// live block.
void* GlobalLock(HGLOBAL block);
// Answers whether the block is still locked.
bool GlobalUnlock(HGLOBAL block);
// The size it was allocated with; 0 for anything that is not a live block.
std::size_t GlobalSize(HGLOBAL block);
// Frees a block no one owns through a handle any more (null is fine).
void GlobalFree(HGLOBAL block);
// Whether block is a live block.
bool IsGlobalBlock(const void* block);

// For tests: the next `count` allocations fail; and the blocks alive now.
void FailNextGlobalAllocs(int count);
std::size_t LiveGlobalBlocks();

// Locks a block for a scope.
class TGlobalLock {
 public:
  explicit TGlobalLock(HGLOBAL block) : FBlock(block), FBytes(static_cast<std::uint8_t*>(GlobalLock(block))) {}
  ~TGlobalLock() {
    if (FBytes != nullptr) GlobalUnlock(FBlock);
  }
  TGlobalLock(const TGlobalLock&) = delete;
  TGlobalLock& operator=(const TGlobalLock&) = delete;
  std::uint8_t* Bytes() const { return FBytes; }

 private:
  HGLOBAL FBlock;
  std::uint8_t* FBytes;
};

}  // namespace animgraph
