#ifndef BENCH_HEAP_ALLOCATION_COUNTER_H_
#define BENCH_HEAP_ALLOCATION_COUNTER_H_

#include <cstdint>

namespace bench {

// Heap allocations the process has made so far. A benchmark that links
// heap_allocation_counter.cc routes every global operator new through the count, so the
// difference between two readings is what the code in between allocated.
uint64_t HeapAllocations();

}  // namespace bench

#endif  // BENCH_HEAP_ALLOCATION_COUNTER_H_
