#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_

#include <cstdint>

namespace gpu {

// What a shared image will be used for, as bits.
enum SharedImageUsage : uint32_t {
  // Sampled through a GL context.
  SHARED_IMAGE_USAGE_GLES2 = 1 << 0,
  // Drawn into as a GL framebuffer.
  SHARED_IMAGE_USAGE_GLES2_FRAMEBUFFER_HINT = 1 << 1,
  // Drawn by the rasteriser.
  SHARED_IMAGE_USAGE_RASTER = 1 << 2,
  // Read by the display compositor.
  SHARED_IMAGE_USAGE_DISPLAY = 1 << 3,
  // Shown as an overlay plane.
  SHARED_IMAGE_USAGE_SCANOUT = 1 << 4,
  // May be read by several users at once (and read while written).
  SHARED_IMAGE_USAGE_CONCURRENT_READ_WRITE = 1 << 9,
  // Its mipmap levels are generated.
  SHARED_IMAGE_USAGE_MIPMAP = 1 << 13,
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_SHARED_IMAGE_USAGE_H_
