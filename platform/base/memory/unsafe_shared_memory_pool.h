#ifndef PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_POOL_H_
#define PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_POOL_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace base {

// Recycles mapped unsafe shared-memory buffers of one size, so that a steady stream of
// same-sized buffers does not create and map a region for each. Buffers come back to the pool
// when their handle is destroyed, on any thread. A request of another size drops the idle
// buffers of the old size.
class UnsafeSharedMemoryPool : public RefCountedThreadSafe<UnsafeSharedMemoryPool> {
 public:
  // A mapped buffer lent by the pool.
  class Handle {
   public:
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle();

    const UnsafeSharedMemoryRegion& GetRegion() const { return region_; }
    const WritableSharedMemoryMapping& GetMapping() const { return mapping_; }

   private:
    friend class UnsafeSharedMemoryPool;
    Handle(UnsafeSharedMemoryRegion region, WritableSharedMemoryMapping mapping,
           scoped_refptr<UnsafeSharedMemoryPool> pool);

    UnsafeSharedMemoryRegion region_;
    WritableSharedMemoryMapping mapping_;
    scoped_refptr<UnsafeSharedMemoryPool> pool_;
  };

  UnsafeSharedMemoryPool();
  UnsafeSharedMemoryPool(const UnsafeSharedMemoryPool&) = delete;
  UnsafeSharedMemoryPool& operator=(const UnsafeSharedMemoryPool&) = delete;

  // A buffer of `size` bytes, recycled when one is idle; null when the pool is shut down or
  // the memory cannot be created or mapped.
  std::unique_ptr<Handle> MaybeAllocateBuffer(size_t size);

  // Frees the idle buffers; later requests fail and returned buffers are freed.
  void Shutdown();

 private:
  friend class RefCountedThreadSafe<UnsafeSharedMemoryPool>;
  ~UnsafeSharedMemoryPool();

  struct Buffer {
    UnsafeSharedMemoryRegion region;
    WritableSharedMemoryMapping mapping;
  };

  void ReleaseBuffer(Buffer buffer);

  Lock lock_;
  std::vector<Buffer> idle_buffers_ GUARDED_BY(lock_);
  size_t buffer_size_ GUARDED_BY(lock_) = 0;
  bool is_shutdown_ GUARDED_BY(lock_) = false;
};

}  // namespace base

#endif  // PLATFORM_BASE_MEMORY_UNSAFE_SHARED_MEMORY_POOL_H_
