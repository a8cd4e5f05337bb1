#ifndef LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_IN_PROCESS_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_IN_PROCESS_CONTEXT_PROVIDER_H_

#include <cstdint>
#include <memory>

#include "loom/service/display/output/vulkan_context_provider.h"
#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/time/time.h"
#include "platform/gpu/gpu_info.h"

namespace loom {

// The Vulkan context of the GPU process: a device queue on the process's Vulkan instance, made
// on the GPU main thread or, for the compositor GPU thread, sharing the main device. Skia's GPU
// half is simulated for every back end, so the Skia context is that of the thread's shared
// context state, which `gr_context_source` gives. Lives on the GPU thread it serves.
class VulkanInProcessContextProvider
    : public VulkanContextProvider,
      public base::RefCountedThreadSafe<VulkanInProcessContextProvider> {
 public:
  using GrContextSource = base::RepeatingCallback<GrDirectContext*()>;

  // Null when the device cannot be made. `gpu_info` may be null.
  static base::scoped_refptr<VulkanInProcessContextProvider> Create(
      gpu::VulkanImplementation* implementation, uint32_t heap_memory_limit,
      uint32_t sync_cpu_memory_limit, const gpu::GPUInfo* gpu_info,
      base::TimeDelta cooldown_duration_at_memory_pressure_critical,
      GrContextSource gr_context_source);
  // Over a device queue that shares the main device.
  static base::scoped_refptr<VulkanInProcessContextProvider> CreateForCompositorGpuThread(
      gpu::VulkanImplementation* implementation,
      std::unique_ptr<gpu::VulkanDeviceQueue> device_queue, uint32_t sync_cpu_memory_limit,
      base::TimeDelta cooldown_duration_at_memory_pressure_critical,
      GrContextSource gr_context_source);

  VulkanInProcessContextProvider(const VulkanInProcessContextProvider&) = delete;
  VulkanInProcessContextProvider& operator=(const VulkanInProcessContextProvider&) = delete;

  // VulkanContextProvider:
  gpu::VulkanImplementation* GetVulkanImplementation() override { return implementation_; }
  gpu::VulkanDeviceQueue* GetDeviceQueue() override { return device_queue_.get(); }
  GrDirectContext* GetGrContext() override { return gr_context_source_.Run(); }

  uint32_t heap_memory_limit() const { return heap_memory_limit_; }
  uint32_t sync_cpu_memory_limit() const { return sync_cpu_memory_limit_; }

 private:
  friend class base::RefCountedThreadSafe<VulkanInProcessContextProvider>;

  VulkanInProcessContextProvider(gpu::VulkanImplementation* implementation,
                                 std::unique_ptr<gpu::VulkanDeviceQueue> device_queue,
                                 uint32_t heap_memory_limit, uint32_t sync_cpu_memory_limit,
                                 GrContextSource gr_context_source);
  ~VulkanInProcessContextProvider() override;

  gpu::VulkanImplementation* const implementation_;
  const std::unique_ptr<gpu::VulkanDeviceQueue> device_queue_;
  const uint32_t heap_memory_limit_;
  const uint32_t sync_cpu_memory_limit_;
  const GrContextSource gr_context_source_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OUTPUT_VULKAN_IN_PROCESS_CONTEXT_PROVIDER_H_
