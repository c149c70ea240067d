#pragma once
// Counts the heap allocations the calling thread makes while a function runs, through the
// address sanitizer's allocation hooks. Other threads (icon workers) are not counted. Builds
// without the sanitizer cannot count: available() is false there and tests skip. Also the bytes
// the process holds on the heap, in every build.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define PLINQ_ALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLINQ_ALLOC_HOOKS 1
#endif
#endif

#ifdef PLINQ_ALLOC_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                        void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace plinq::testing {

// Bytes the whole process holds on the heap now (every thread): the sanitizer's own count in
// the sanitizer build, the C library's otherwise.
inline size_t heap_bytes_in_use() {
#ifdef PLINQ_ALLOC_HOOKS
  return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
  // The C run time's heap, block by block.
  _HEAPINFO block{};
  size_t used = 0;
  while (_heapwalk(&block) == _HEAPOK)
    if (block._useflag == _USEDENTRY) used += block._size;
  return used;
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

class AllocationCounter {
 public:
  static bool available() {
#ifdef PLINQ_ALLOC_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
    return installed;
#else
    return false;
#endif
  }

  template <class F>
  static long count(F&& fn) {
    if (!available()) return 0;
    counted_ = 0;
    counting_ = true;
    fn();
    counting_ = false;
    return counted_;
  }

 private:
  static void on_malloc(const volatile void*, size_t) {
    if (counting_) ++counted_;
  }
  static void on_free(const volatile void*) {}

  static inline thread_local bool counting_ = false;
  static inline thread_local long counted_ = 0;
};

}  // namespace plinq::testing
