#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MEMORY_TRACKING_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MEMORY_TRACKING_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/gpu_peak_memory.h"

namespace gpu {

// Counts the GPU memory of one client (a command buffer or a display) and tells an observer of
// every change. Thread-safe; the observer is called with no lock held and must outlive it.
class MemoryTracker {
 public:
  class Observer {
   public:
    virtual void OnMemoryAllocatedChange(CommandBufferId id, uint64_t old_size, uint64_t new_size,
                                         GpuPeakMemoryAllocationSource source) = 0;

   protected:
    virtual ~Observer() = default;
  };

  MemoryTracker(CommandBufferId command_buffer_id, uint64_t client_tracing_id, Observer* observer,
                GpuPeakMemoryAllocationSource source = GpuPeakMemoryAllocationSource::kUnknown);
  MemoryTracker(const MemoryTracker&) = delete;
  MemoryTracker& operator=(const MemoryTracker&) = delete;
  ~MemoryTracker();

  // `delta` may be negative; the size never goes below zero.
  void TrackMemoryAllocatedChange(int64_t delta);
  uint64_t GetSize() const;

  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  uint64_t ClientTracingId() const { return client_tracing_id_; }

 private:
  const CommandBufferId command_buffer_id_;
  const uint64_t client_tracing_id_;
  Observer* const observer_;
  const GpuPeakMemoryAllocationSource source_;
  mutable base::Lock lock_;
  uint64_t size_ GUARDED_BY(lock_) = 0;
};

// The part of one tracker's memory of one kind (shared images of a factory, for example). A
// tracker-less type tracker only counts.
class LOOM_PLATFORM_EXPORT MemoryTypeTracker {
 public:
  explicit MemoryTypeTracker(MemoryTracker* memory_tracker);
  MemoryTypeTracker(const MemoryTypeTracker&) = delete;
  MemoryTypeTracker& operator=(const MemoryTypeTracker&) = delete;
  ~MemoryTypeTracker();

  void TrackMemAlloc(uint64_t bytes);
  // Frees at most what was allocated.
  void TrackMemFree(uint64_t bytes);
  uint64_t GetMemRepresented() const;
  MemoryTracker* memory_tracker() const { return memory_tracker_; }

 private:
  MemoryTracker* const memory_tracker_;
  mutable base::Lock lock_;
  uint64_t mem_represented_ GUARDED_BY(lock_) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_MEMORY_TRACKING_H_
