#ifndef PLATFORM_VULKAN_VULKAN_TYPES_H_
#define PLATFORM_VULKAN_VULKAN_TYPES_H_

#include <cstdint>

// The Vulkan values the display's Vulkan output reads, with the API's names and numbers. No
// presentation engine stands behind them here: handles are opaque names of the swap-chain
// stand-in.
struct VkImage_T;
using VkImage = VkImage_T*;
struct VkSemaphore_T;
using VkSemaphore = VkSemaphore_T*;
struct VkQueue_T;
using VkQueue = VkQueue_T*;

using VkDeviceSize = uint64_t;
using VkImageUsageFlags = uint32_t;

enum VkFormat : int32_t {
  VK_FORMAT_UNDEFINED = 0,
  VK_FORMAT_R8G8B8A8_UNORM = 37,
  VK_FORMAT_B8G8R8A8_UNORM = 44,
};

enum VkImageLayout : int32_t {
  VK_IMAGE_LAYOUT_UNDEFINED = 0,
  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL = 2,
  VK_IMAGE_LAYOUT_PRESENT_SRC_KHR = 1000001002,
};

enum VkImageUsageFlagBits : uint32_t {
  VK_IMAGE_USAGE_TRANSFER_SRC_BIT = 0x1,
  VK_IMAGE_USAGE_TRANSFER_DST_BIT = 0x2,
  VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT = 0x10,
};

enum VkImageTiling : int32_t { VK_IMAGE_TILING_OPTIMAL = 0 };

struct VkMemoryRequirements {
  VkDeviceSize size = 0;
  VkDeviceSize alignment = 0;
  uint32_t memoryTypeBits = 0;
};

#endif  // PLATFORM_VULKAN_VULKAN_TYPES_H_
