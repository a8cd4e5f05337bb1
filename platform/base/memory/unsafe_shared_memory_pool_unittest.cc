/*
 * Exercises the pool through its handles: reuse, change of size, failure, shutdown, and return
 * from another thread. Region GUIDs show whether a buffer was recycled, since a recycled buffer
 * keeps its region and a new region has another GUID.
 */
#include "platform/base/memory/unsafe_shared_memory_pool.h"

#include <thread>

#include "gtest/gtest.h"
#include "platform/base/memory/platform_shared_memory_region.h"

namespace base {
namespace {

TEST(UnsafeSharedMemoryPoolTest, RecyclesBuffersOfTheSameSize) {
  auto pool = MakeRefCounted<UnsafeSharedMemoryPool>();
  auto first = pool->MaybeAllocateBuffer(1000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRegion().GetSize(), 1000u);
  EXPECT_EQ(first->GetMapping().size(), 1000u);
  const UnguessableToken guid = first->GetRegion().GetGUID();
  first.reset();

  auto reused = pool->MaybeAllocateBuffer(1000);
  EXPECT_EQ(reused->GetRegion().GetGUID(), guid);
  // The only idle buffer is still lent out as `reused`, so this request has to create a second
  // region.
  auto second = pool->MaybeAllocateBuffer(1000);
  EXPECT_NE(second->GetRegion().GetGUID(), guid);

  // Another size drops the idle buffers and returned buffers of the old size.
  reused.reset();
  auto other = pool->MaybeAllocateBuffer(2000);
  EXPECT_EQ(other->GetRegion().GetSize(), 2000u);
  // The pool now holds 2000-byte buffers, so this 1000-byte one is not kept.
  second.reset();
  other.reset();
  EXPECT_NE(pool->MaybeAllocateBuffer(1000)->GetRegion().GetGUID(), guid);
}

TEST(UnsafeSharedMemoryPoolTest, FailuresAndShutdown) {
  auto pool = MakeRefCounted<UnsafeSharedMemoryPool>();
  EXPECT_EQ(pool->MaybeAllocateBuffer(0), nullptr);
  {
    ScopedSharedMemoryCreateFailureForTesting failure;
    EXPECT_EQ(pool->MaybeAllocateBuffer(64), nullptr);
  }
  // The simulated failure ended with its scope, and the failed request left the pool usable.
  auto handle = pool->MaybeAllocateBuffer(64);
  ASSERT_NE(handle, nullptr);
  pool->Shutdown();
  EXPECT_EQ(pool->MaybeAllocateBuffer(64), nullptr);
  handle.reset();  // Returned after shutdown: freed, no crash.
}

TEST(UnsafeSharedMemoryPoolTest, HandleKeepsPoolAlive) {
  auto pool = MakeRefCounted<UnsafeSharedMemoryPool>();
  auto handle = pool->MaybeAllocateBuffer(16);
  // The handle now has the last reference, so resetting it returns the buffer and then releases
  // the pool.
  pool = nullptr;
  static_cast<char*>(handle->GetMapping().memory())[0] = 1;
  handle.reset();
}

TEST(UnsafeSharedMemoryPoolTest, BufferReturnedFromAnotherThreadIsReused) {
  auto pool = MakeRefCounted<UnsafeSharedMemoryPool>();
  auto handle = pool->MaybeAllocateBuffer(256);
  const UnguessableToken guid = handle->GetRegion().GetGUID();
  // Joining first ensures the buffer is back in the pool before the next request looks for it.
  std::thread([h = std::move(handle)]() mutable { h.reset(); }).join();
  EXPECT_EQ(pool->MaybeAllocateBuffer(256)->GetRegion().GetGUID(), guid);
}

}  // namespace
}  // namespace base
