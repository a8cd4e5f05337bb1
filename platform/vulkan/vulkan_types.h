#ifndef PLATFORM_VULKAN_VULKAN_TYPES_H_
#define PLATFORM_VULKAN_VULKAN_TYPES_H_

// The Vulkan API's types and entry points, from the system's Vulkan headers: the loader and the
// CPU driver behind them are real.
#include <vulkan/vulkan_core.h>

#endif  // PLATFORM_VULKAN_VULKAN_TYPES_H_
