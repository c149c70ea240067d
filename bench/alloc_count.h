#pragma once
// Heap allocations made by the whole process so far, for benchmarks that must allocate nothing
// per frame. Linking alloc_count.cpp replaces the global operator new.
#include <cstdint>

namespace plinq::bench {

uint64_t heap_allocations();

}  // namespace plinq::bench
