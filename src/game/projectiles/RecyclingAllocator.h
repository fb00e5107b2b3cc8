#pragma once
// An allocator for records made and dropped all through a fight (a shot's LaunchData, taken
// with std::allocate_shared): single blocks go back to a free list of their type instead of
// the heap and are handed out again last-freed first, so once the game has met its peak of
// live records, making one allocates nothing. Arrays go to the heap as usual.
//
// Like the pools, the lists only grow and are never given back; the blocks stay reachable
// from the list, so leak checks do not count them. A kept block is poisoned past its link
// under the address sanitizer, so a record read after its last owner let go is still caught.
// Game records live on the main thread, so the lists take no lock.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <new>

namespace Kelmont {

template <class T>
class RecyclingAllocator {
 public:
  using value_type = T;

  RecyclingAllocator() noexcept = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) >= sizeof(Block) && alignof(T) >= alignof(Block), "a freed block holds the list's link");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from the plain operator new");
    if (n == 1 && free_) {
      Block* block = free_;
      free_ = block->next;
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
      return reinterpret_cast<T*>(block);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete(p);
      return;
    }
    Block* block = ::new (static_cast<void*>(p)) Block{free_};
    free_ = block;
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<unsigned char*>(block) + sizeof(Block), sizeof(T) - sizeof(Block));
  }

  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const noexcept { return true; }

 private:
  struct Block {
    Block* next;
  };
  static inline Block* free_ = nullptr;
};

}  // namespace Kelmont
