#ifndef PLATFORM_GPU_GPU_PREFERENCES_H_
#define PLATFORM_GPU_GPU_PREFERENCES_H_

#include <cstdint>

namespace gpu {

// Which graphics backend Skia draws with.
enum class GrContextType : int32_t {
  kGL = 0,
  kVulkan = 1,
  kMetal = 2,
  kDawn = 3,
};

enum class VulkanImplementationName : int32_t {
  kNone = 0,
  kNative = 1,
  kForcedNative = 2,
  kSwiftshader = 3,
};

// How the GPU service was asked to run, fixed at start-up.
struct GpuPreferences {
  friend bool operator==(const GpuPreferences&, const GpuPreferences&) = default;

  GrContextType gr_context_type = GrContextType::kGL;
  VulkanImplementationName use_vulkan = VulkanImplementationName::kNone;
  // Upper bounds, in bytes, of what the Vulkan backend keeps for itself (0: no limit).
  uint64_t vulkan_heap_memory_limit = 0;
  uint64_t vulkan_sync_cpu_memory_limit = 0;
  // Whether the GPU watchdog starts with the service.
  bool watchdog_starts_backgrounded = false;
  bool use_passthrough_cmd_decoder = false;
  // Whether a visibility change counts in GPUInfo's visibility-callback counter.
  bool enable_gpu_visibility_counter = false;
  // Rules out on-screen Vulkan surfaces even when Vulkan draws.
  bool disable_vulkan_surface = false;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_GPU_PREFERENCES_H_
