#include "platform/formats/pixels.h"

#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STRILKA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define STRILKA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define STRILKA_POISON(p, n) ((void)(p), (void)(n))
#define STRILKA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace strilka::pixel_blocks {
namespace {

// Each block starts with its size, one alignment unit ahead of what the caller gets.
constexpr size_t kAlign = 64;
// Smaller blocks are cheap to get afresh; a few pictures' worth are kept.
constexpr size_t kKeepFrom = 64 * 1024;
constexpr size_t kKeepAtMost = 16u << 20;
constexpr int kSlots = 8;

struct KeptBlocks {
  std::mutex mutex;
  void* blocks[kSlots] = {};
  size_t sizes[kSlots] = {};
  size_t total = 0;
};

KeptBlocks& Store() {
  static KeptBlocks* kept = new KeptBlocks;  // never destroyed: pictures may be freed during exit
  return *kept;
}

size_t& SizeOf(void* base) {
  return *static_cast<size_t*>(base);
}

}  // namespace

void* Take(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kAlign) throw std::bad_alloc();
  if (bytes >= kKeepFrom) {
    KeptBlocks& k = Store();
    std::lock_guard lock(k.mutex);
    // The smallest kept block that holds it, if it is not more than twice as large.
    int best = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (k.blocks[i] && k.sizes[i] >= bytes && k.sizes[i] / 2 <= bytes &&
          (best < 0 || k.sizes[i] < k.sizes[best]))
        best = i;
    }
    if (best >= 0) {
      void* base = k.blocks[best];
      k.blocks[best] = nullptr;
      k.total -= k.sizes[best];
      STRILKA_UNPOISON(base, kAlign + k.sizes[best]);
      return static_cast<uint8_t*>(base) + kAlign;
    }
  }
  const size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
  void* base = std::aligned_alloc(kAlign, kAlign + size);
  if (!base) throw std::bad_alloc();
  SizeOf(base) = size;
  return static_cast<uint8_t*>(base) + kAlign;
}

void Give(void* block) noexcept {
  if (!block) return;
  void* base = static_cast<uint8_t*>(block) - kAlign;
  const size_t size = SizeOf(base);
  if (size >= kKeepFrom && size <= kKeepAtMost) {
    KeptBlocks& k = Store();
    std::lock_guard lock(k.mutex);
    for (int i = 0; i < kSlots && k.total + size <= kKeepAtMost; ++i) {
      if (k.blocks[i]) continue;
      k.blocks[i] = base;
      k.sizes[i] = size;
      k.total += size;
      STRILKA_POISON(base, kAlign + size);
      return;
    }
  }
  std::free(base);
}

size_t Kept() {
  KeptBlocks& k = Store();
  std::lock_guard lock(k.mutex);
  return k.total;
}

void ReleaseKept() noexcept {
  KeptBlocks& k = Store();
  std::lock_guard lock(k.mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (!k.blocks[i]) continue;
    STRILKA_UNPOISON(k.blocks[i], kAlign + k.sizes[i]);
    std::free(k.blocks[i]);
    k.blocks[i] = nullptr;
  }
  k.total = 0;
}

}  // namespace strilka::pixel_blocks
