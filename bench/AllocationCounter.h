#pragma once
// Counts heap allocations, so a benchmark can show that a steady tick or frame makes none.
// Include it in one file of a benchmark binary: it replaces the global allocator with malloc
// and free underneath and a count on the way in.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<int64_t> g_allocations{0};
inline int64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench

// GCC cannot see through the inlined new that malloc and free pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
