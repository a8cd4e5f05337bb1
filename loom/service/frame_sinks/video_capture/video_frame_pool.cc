/*
 * Keeps the capacity common to frame pools and reports how full a pool is, with zero capacity read
 * as 0 utilization.
 */
#include "loom/service/frame_sinks/video_capture/video_frame_pool.h"

namespace loom {

VideoFramePool::VideoFramePool(int capacity)
    : capacity_(capacity > 0 ? static_cast<uint64_t>(capacity) : 0) {}

VideoFramePool::~VideoFramePool() = default;

float VideoFramePool::GetUtilization() const {
  if (capacity_ == 0) return 0.0f;
  return static_cast<float>(GetNumberOfReservedFrames()) / static_cast<float>(capacity_);
}

}  // namespace loom
