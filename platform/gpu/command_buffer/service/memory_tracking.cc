/*
 * Counts GPU memory at two levels: a type tracker keeps its own total, then passes the same change
 * to the client's tracker, if it has one, which tells the observer. Each level has its own lock
 * and releases it before calling the next, so the two locks are never held together.
 */
#include "platform/gpu/command_buffer/service/memory_tracking.h"

#include <algorithm>

namespace gpu {

MemoryTracker::MemoryTracker(CommandBufferId command_buffer_id, uint64_t client_tracing_id,
                             Observer* observer, GpuPeakMemoryAllocationSource source)
    : command_buffer_id_(command_buffer_id),
      client_tracing_id_(client_tracing_id),
      observer_(observer),
      source_(source) {}

MemoryTracker::~MemoryTracker() = default;

void MemoryTracker::TrackMemoryAllocatedChange(int64_t delta) {
  uint64_t old_size;
  uint64_t new_size;
  {
    base::AutoLock hold(lock_);
    old_size = size_;
    if (delta < 0) {
      // Clamped so the unsigned size cannot wrap: with 100 held, a delta of -150 leaves 0.
      size_ -= std::min(size_, static_cast<uint64_t>(-delta));
    } else {
      size_ += static_cast<uint64_t>(delta);
    }
    new_size = size_;
  }
  // The sizes were copied under the lock, so the observer can call GetSize() without deadlock. A
  // delta that changes nothing is not reported.
  if (observer_ && old_size != new_size)
    observer_->OnMemoryAllocatedChange(command_buffer_id_, old_size, new_size, source_);
}

uint64_t MemoryTracker::GetSize() const {
  base::AutoLock hold(lock_);
  return size_;
}

MemoryTypeTracker::MemoryTypeTracker(MemoryTracker* memory_tracker)
    : memory_tracker_(memory_tracker) {}

MemoryTypeTracker::~MemoryTypeTracker() = default;

void MemoryTypeTracker::TrackMemAlloc(uint64_t bytes) {
  {
    base::AutoLock hold(lock_);
    mem_represented_ += bytes;
  }
  if (memory_tracker_) memory_tracker_->TrackMemoryAllocatedChange(static_cast<int64_t>(bytes));
}

void MemoryTypeTracker::TrackMemFree(uint64_t bytes) {
  {
    base::AutoLock hold(lock_);
    // Clamped before it is passed on, so the shared tracker loses no more than this one held:
    // freeing 50 with 30 held sends -30.
    bytes = std::min(bytes, mem_represented_);
    mem_represented_ -= bytes;
  }
  if (memory_tracker_) memory_tracker_->TrackMemoryAllocatedChange(-static_cast<int64_t>(bytes));
}

uint64_t MemoryTypeTracker::GetMemRepresented() const {
  base::AutoLock hold(lock_);
  return mem_represented_;
}

}  // namespace gpu
