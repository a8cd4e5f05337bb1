#ifndef PLATFORM_GPU_GPU_PEAK_MEMORY_H_
#define PLATFORM_GPU_GPU_PEAK_MEMORY_H_

#include <cstdint>

namespace gpu {

// Where GPU memory counted by the peak-memory monitor was allocated.
enum class GpuPeakMemoryAllocationSource : int32_t {
  kUnknown = 0,
  kCommandBuffer = 1,
  kSharedContextState = 2,
  kSharedImageStub = 3,
  kSkia = 4,
  kMaxValue = kSkia,
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_PEAK_MEMORY_H_
