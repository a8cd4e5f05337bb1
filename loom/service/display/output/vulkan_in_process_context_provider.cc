/*
 * Builds the provider that pairs a Vulkan implementation with a device queue. Both factories
 * return null rather than a provider without a usable queue: Create initialises a new queue
 * itself, while CreateForCompositorGpuThread takes ownership of one that must already have a
 * device. The implementation is kept as a raw pointer and has to outlive the provider, which hands
 * it out on request.
 */
#include "loom/service/display/output/vulkan_in_process_context_provider.h"

#include <utility>

#include "platform/base/logging.h"

namespace loom {

// static
base::scoped_refptr<VulkanInProcessContextProvider> VulkanInProcessContextProvider::Create(
    gpu::VulkanImplementation* implementation, uint32_t heap_memory_limit,
    uint32_t sync_cpu_memory_limit, const gpu::GPUInfo*, base::TimeDelta,
    GrContextSource gr_context_source) {
  if (!implementation) return nullptr;
  // The queue reaches a provider only once Initialize succeeds; on failure the unique_ptr destroys
  // it.
  auto device_queue = std::make_unique<gpu::VulkanDeviceQueue>(implementation->instance());
  if (!device_queue->Initialize(*implementation)) {
    LOG(ERROR) << "Failed to create the Vulkan device queue";
    return nullptr;
  }
  return base::scoped_refptr<VulkanInProcessContextProvider>(
      new VulkanInProcessContextProvider(implementation, std::move(device_queue), heap_memory_limit,
                                         sync_cpu_memory_limit, std::move(gr_context_source)));
}

// static
base::scoped_refptr<VulkanInProcessContextProvider>
VulkanInProcessContextProvider::CreateForCompositorGpuThread(
    gpu::VulkanImplementation* implementation, std::unique_ptr<gpu::VulkanDeviceQueue> device_queue,
    uint32_t sync_cpu_memory_limit, base::TimeDelta, GrContextSource gr_context_source) {
  // A queue refused here is destroyed with the parameter, since ownership was already passed in.
  if (!implementation || !device_queue || !device_queue->GetVulkanDevice()) return nullptr;
  // The heap limit is 0 because this factory is given none.
  return base::scoped_refptr<VulkanInProcessContextProvider>(
      new VulkanInProcessContextProvider(implementation, std::move(device_queue), 0,
                                         sync_cpu_memory_limit, std::move(gr_context_source)));
}

VulkanInProcessContextProvider::VulkanInProcessContextProvider(
    gpu::VulkanImplementation* implementation, std::unique_ptr<gpu::VulkanDeviceQueue> device_queue,
    uint32_t heap_memory_limit, uint32_t sync_cpu_memory_limit, GrContextSource gr_context_source)
    : implementation_(implementation),
      device_queue_(std::move(device_queue)),
      heap_memory_limit_(heap_memory_limit),
      sync_cpu_memory_limit_(sync_cpu_memory_limit),
      gr_context_source_(std::move(gr_context_source)) {}

VulkanInProcessContextProvider::~VulkanInProcessContextProvider() = default;

}  // namespace loom
