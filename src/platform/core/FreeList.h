#pragma once
// Blocks of one size kept for reuse instead of going back to the heap, for what is made and
// dropped all through a fight (routine frames, shot records): a kept block holds the link to
// the next one, so keeping it costs nothing, and the last one kept is handed out first.
//
// Lists only grow and are never given back, like the pools; the kept blocks stay reachable
// through the list, so leak checks do not count them. Under the address sanitizer a kept
// block is poisoned past its link, so a use after release is still caught. Main thread only:
// no lock.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <new>

namespace platform {

class FreeList {
 public:
  /// A block of `size` bytes (the same for every call on one list): a kept one, or new.
  void* Take(std::size_t size) {
    if (!head_) return ::operator new(size);
    Block* block = head_;
    head_ = block->next;
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
  }
  /// Keeps a block of `size` bytes (at least a pointer's) that Take or the heap handed out.
  void Give(void* memory, std::size_t size) noexcept {
    head_ = ::new (memory) Block{head_};
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char*>(memory) + sizeof(Block), size - sizeof(Block));
  }

 private:
  struct Block {
    Block* next;
  };
  Block* head_ = nullptr;
};

/// An allocator whose single objects come from one FreeList per type (for std::allocate_shared
/// of records that come and go); arrays go to the heap as usual.
template <class T>
class RecyclingAllocator {
 public:
  using value_type = T;

  RecyclingAllocator() noexcept = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) >= sizeof(void*) && alignof(T) >= alignof(void*), "a kept block holds the list's link");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from the plain operator new");
    return static_cast<T*>(n == 1 ? kept_.Take(sizeof(T)) : ::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1) kept_.Give(p, sizeof(T));
    else ::operator delete(p);
  }

  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const noexcept { return true; }

 private:
  static inline FreeList kept_;
};

}  // namespace platform
