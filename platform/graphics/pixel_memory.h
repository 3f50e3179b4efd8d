#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace animgraph {

// Memory for large pixel rows. A few recently freed blocks are kept for the
// next request of the same size: a painter makes screen-size back buffers
// for every play, and fresh pages from the system cost more to touch than
// the pixels cost to copy. At most kPixelCacheBytes stay cached. Blocks from
// a quarter megabyte are kept: glibc hands blocks of that size back to the
// system when freed, so a 480 x 270 back buffer faulted in afresh every play.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* block, std::size_t bytes);
// Gives every cached block back to the system.
void TrimPixelMemory();
inline constexpr std::size_t kPixelCacheMinBlock = std::size_t{256} << 10;
inline constexpr std::size_t kPixelCacheBytes = std::size_t{32} << 20;

template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreePixelMemory(p, n * sizeof(T)); }
  // Growing leaves bytes uninitialised: the pixel map fills or copies them
  // in one pass.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TPixelAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const TPixelAllocator<U>&) const { return false; }
};

using TPixelBytes = std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>>;

}  // namespace animgraph
