/*
 * Replaces the plain and array forms of global new and delete with malloc and free, so memory from
 * either new can go back through free. Each new adds one to a shared atomic count that deletes
 * leave alone.
 */
#include "bench/heap_allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace {

std::atomic<uint64_t> heap_allocations{0};

void* CountedAllocation(size_t size) {
  heap_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would abort here, so a zero size asks for one byte.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  std::abort();
}

}  // namespace

namespace bench {

uint64_t HeapAllocations() { return heap_allocations.load(std::memory_order_relaxed); }

}  // namespace bench

void* operator new(size_t size) { return CountedAllocation(size); }
void* operator new[](size_t size) { return CountedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
