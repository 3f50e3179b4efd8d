/*
 * Serves pixel memory from malloc and keeps freed large blocks for reuse. Allocation, release and
 * trimming share one cache under a mutex. Blocks are matched by exact byte count, so a block must
 * be freed with the size it was requested with.
 */
#include "platform/graphics/pixel_memory.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>

namespace animgraph {

namespace {

struct TCachedBlock {
  void* Block;
  std::size_t Bytes;
};

struct TPixelCache {
  std::mutex Lock;
  std::deque<TCachedBlock> Blocks;  // oldest first
  std::size_t CachedBytes = 0;

  ~TPixelCache() {
    for (const TCachedBlock& b : Blocks) std::free(b.Block);
  }
};

TPixelCache& Cache() {
  static TPixelCache cache;
  return cache;
}

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes >= kPixelCacheMinBlock) {
    TPixelCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.Lock);
    for (auto it = cache.Blocks.rbegin(); it != cache.Blocks.rend(); ++it) {
      if (it->Bytes != bytes) continue;
      void* block = it->Block;
      cache.CachedBytes -= bytes;
      // A reverse iterator's base() lies one element further on, so std::next is needed to erase
      // the block just found.
      cache.Blocks.erase(std::next(it).base());
      // A reused block still holds its former contents.
      return block;
    }
  }
  // malloc(0) may return null, which would look like a failure.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreePixelMemory(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  // A block above the whole limit could never fit, and trying would empty the cache for nothing.
  if (bytes >= kPixelCacheMinBlock && bytes <= kPixelCacheBytes) {
    TPixelCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.Lock);
    // Drops the oldest blocks until the new one fits, keeping CachedBytes equal to the sum over
    // Blocks.
    while (!cache.Blocks.empty() && cache.CachedBytes + bytes > kPixelCacheBytes) {
      std::free(cache.Blocks.front().Block);
      cache.CachedBytes -= cache.Blocks.front().Bytes;
      cache.Blocks.pop_front();
    }
    cache.Blocks.push_back({block, bytes});
    cache.CachedBytes += bytes;
    return;
  }
  std::free(block);
}

void TrimPixelMemory() {
  TPixelCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.Lock);
  for (const TCachedBlock& b : cache.Blocks) std::free(b.Block);
  cache.Blocks.clear();
  cache.CachedBytes = 0;
}

}  // namespace animgraph
