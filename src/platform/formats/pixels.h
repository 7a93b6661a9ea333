#pragma once

// Storage for decoded pixels.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace strilka {

namespace pixel_blocks {
// Memory for pixels, aligned for vector loads. Large blocks given back are kept for the next picture
// (up to a few megabytes): a fresh one costs a page fault every 4 KB, as much as decoding into it.
void* Take(size_t bytes);
void Give(void* block) noexcept;
// How many bytes of blocks are kept now.
size_t Kept();
// Frees the kept blocks (when memory runs short).
void ReleaseKept() noexcept;
}  // namespace pixel_blocks

// An allocator that leaves new elements uninitialised (pixels are always written before they are read,
// and zero-filling a picture first costs a pass over it) and takes its memory from the kept blocks.
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(pixel_blocks::Take(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { pixel_blocks::Give(p); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

// 8-bit RGBA pixels, rows from the top. `resize` and the sized constructor do not clear: use `assign`
// or the constructor with a value for a cleared picture.
using Pixels = std::vector<uint8_t, PixelAllocator<uint8_t>>;

}  // namespace strilka
