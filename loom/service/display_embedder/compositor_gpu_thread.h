#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_COMPOSITOR_GPU_THREAD_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_COMPOSITOR_GPU_THREAD_H_

#include <cstdint>
#include <memory>

#include "loom/service/display/output/vulkan_in_process_context_provider.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/memory_tracking.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/gpu/ipc/service/gpu_watchdog_thread.h"

namespace loom {

// The GPU thread on which the display compositor does its GPU work, apart from the GPU main
// thread, with a GL context and shared context state of its own and, when the process draws
// with Vulkan, a device queue of its own on the main Vulkan device. Exists only with its own
// watchdog.
class CompositorGpuThread : public base::Thread, public gpu::MemoryTracker::Observer {
 public:
  // Null when the feature is off or the thread started without a watchdog. On the GPU main
  // thread; `channel_manager`, `vulkan_implementation` and `device_queue` outlive the thread.
  // Without a Vulkan implementation or a main device queue (either may be null) the thread has
  // no Vulkan context.
  static std::unique_ptr<CompositorGpuThread> Create(
      gpu::GpuChannelManager* channel_manager, gpu::VulkanImplementation* vulkan_implementation,
      gpu::VulkanDeviceQueue* device_queue, bool enable_watchdog);

  CompositorGpuThread(const CompositorGpuThread&) = delete;
  CompositorGpuThread& operator=(const CompositorGpuThread&) = delete;
  // Stops the thread (CleanUp runs on it) and joins it.
  ~CompositorGpuThread() override;

  // The thread's shared context state, made when none is cached or the cached one is lost;
  // null when the GL layer refuses. On this thread.
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState();

  // Null without Vulkan; used on this thread.
  VulkanInProcessContextProvider* vulkan_context_provider() const {
    return vulkan_context_provider_.get();
  }

  // Null unless started; owned and ended by the thread.
  gpu::GpuWatchdogThread* watchdog_for_testing() const { return watchdog_.get(); }

  // From the IO thread.
  void OnBackgrounded();
  void OnForegrounded();

  // gpu::MemoryTracker::Observer:
  void OnMemoryAllocatedChange(gpu::CommandBufferId id, uint64_t old_size, uint64_t new_size,
                               gpu::GpuPeakMemoryAllocationSource source) override;

 protected:
  // base::Thread:
  void Init() override;
  void CleanUp() override;

 private:
  CompositorGpuThread(gpu::GpuChannelManager* channel_manager, bool enable_watchdog);

  // Starts the thread and waits for Init; whether it succeeded.
  bool Initialize();
  // The Skia context of the thread's shared context state, which its Vulkan context draws with.
  GrDirectContext* GetGrContext();

  gpu::GpuChannelManager* const channel_manager_;
  const bool enable_watchdog_;
  // Written by Init before the starting thread reads it.
  bool init_succeeded_ = false;
  base::scoped_refptr<VulkanInProcessContextProvider> vulkan_context_provider_;
  std::unique_ptr<gpu::GpuWatchdogThread> watchdog_;
  base::scoped_refptr<gpu::SharedContextState> shared_context_state_;
  // The thread's own state (the watchdog, the shared context) is touched on the thread only.
  SEQUENCE_CHECKER(thread_sequence_checker_);
  base::WeakPtrFactory<CompositorGpuThread> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_COMPOSITOR_GPU_THREAD_H_
