#ifndef PLATFORM_GPU_VULKAN_YCBCR_INFO_H_
#define PLATFORM_GPU_VULKAN_YCBCR_INFO_H_

#include <cstdint>

namespace gpu {

// The numbers a Vulkan YCbCr sampler conversion is built from; carried member for member.
struct VulkanYCbCrInfo {
  uint32_t image_format = 0;
  uint32_t format_features = 0;
  uint64_t external_format = 0;
  uint32_t suggested_ycbcr_model = 0;
  uint32_t suggested_ycbcr_range = 0;
  uint32_t suggested_xchroma_offset = 0;
  uint32_t suggested_ychroma_offset = 0;

  friend bool operator==(const VulkanYCbCrInfo&, const VulkanYCbCrInfo&) = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_VULKAN_YCBCR_INFO_H_
