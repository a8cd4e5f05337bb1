/*
 * Lends out mapped buffers and takes them back for reuse. A request pops an idle buffer or creates
 * one, then wraps it in a handle that refers to the pool; the handle's destructor sends region and
 * mapping back through ReleaseBuffer.
 */
#include "platform/base/memory/unsafe_shared_memory_pool.h"

#include <utility>

namespace base {

UnsafeSharedMemoryPool::Handle::Handle(UnsafeSharedMemoryRegion region,
                                       WritableSharedMemoryMapping mapping,
                                       scoped_refptr<UnsafeSharedMemoryPool> pool)
    : region_(std::move(region)), mapping_(std::move(mapping)), pool_(std::move(pool)) {}

UnsafeSharedMemoryPool::Handle::~Handle() {
  // The pool outlives this call even if the handle holds the last reference, because pool_ is
  // destroyed after the body.
  pool_->ReleaseBuffer({std::move(region_), std::move(mapping_)});
}

UnsafeSharedMemoryPool::UnsafeSharedMemoryPool() = default;
UnsafeSharedMemoryPool::~UnsafeSharedMemoryPool() = default;

std::unique_ptr<UnsafeSharedMemoryPool::Handle> UnsafeSharedMemoryPool::MaybeAllocateBuffer(
    size_t size) {
  Buffer buffer;
  {
    AutoLock hold(lock_);
    if (is_shutdown_) return nullptr;
    if (size != buffer_size_) {
      idle_buffers_.clear();
      buffer_size_ = size;
    }
    if (!idle_buffers_.empty()) {
      buffer = std::move(idle_buffers_.back());
      idle_buffers_.pop_back();
    }
  }
  // Reached without the lock, so creating and mapping memory does not hold up other threads.
  if (!buffer.region.IsValid()) {
    buffer.region = UnsafeSharedMemoryRegion::Create(size);
    buffer.mapping = buffer.region.Map();
    if (!buffer.mapping.IsValid()) return nullptr;
  }
  return std::unique_ptr<Handle>(new Handle(std::move(buffer.region), std::move(buffer.mapping),
                                            scoped_refptr<UnsafeSharedMemoryPool>(this)));
}

void UnsafeSharedMemoryPool::Shutdown() {
  AutoLock hold(lock_);
  is_shutdown_ = true;
  idle_buffers_.clear();
}

void UnsafeSharedMemoryPool::ReleaseBuffer(Buffer buffer) {
  AutoLock hold(lock_);
  // A buffer lent before a size change is dropped here: 1000 bytes coming back after a request for
  // 2000.
  if (is_shutdown_ || buffer.region.GetSize() != buffer_size_) return;
  idle_buffers_.push_back(std::move(buffer));
}

}  // namespace base
