#ifndef TESTING_GPU_VULKAN_TEST_SUPPORT_H_
#define TESTING_GPU_VULKAN_TEST_SUPPORT_H_

#include "platform/gpu/vulkan/vulkan_implementation.h"

namespace gpu {

// What a Vulkan test says when it skips.
inline constexpr char kNoVulkanDriverMessage[] =
    "No Vulkan CPU driver here: install the Vulkan loader and Mesa's lavapipe "
    "(libvulkan1, mesa-vulkan-drivers; scripts/setup does)";

// The test binary's Vulkan instance on the CPU driver, made once (an instance costs tens of
// milliseconds) and kept for the process; null when the driver is missing.
VulkanImplementation* GetTestVulkanImplementation();

}  // namespace gpu

#endif  // TESTING_GPU_VULKAN_TEST_SUPPORT_H_
