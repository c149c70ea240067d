// Counting replacements of the global operator new and delete. Kept in a file of their own so
// that no caller inlines the pairing of malloc and free.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> ALLOCATIONS{0};
}  // namespace

uint64_t plinq::bench::heap_allocations() { return ALLOCATIONS.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
  ALLOCATIONS.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
