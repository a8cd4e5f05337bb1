#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_

#include <cstdint>

namespace gpu {

// What a shared image will be used for, as bits.
enum SharedImageUsage : uint32_t {
  // Read by the display compositor.
  SHARED_IMAGE_USAGE_DISPLAY = 1 << 3,
  // Its mipmap levels are generated.
  SHARED_IMAGE_USAGE_MIPMAP = 1 << 13,
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_
