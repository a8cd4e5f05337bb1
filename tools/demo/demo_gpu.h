#ifndef TOOLS_DEMO_DEMO_GPU_H_
#define TOOLS_DEMO_DEMO_GPU_H_

#include <memory>

#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider_impl.h"
#include "loom/service/gl/gpu_service_impl.h"
#include "loom/service/gl/in_process_gpu_memory_buffer_manager.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"
#include "tools/demo/demo_gpu_host.h"
#include "tools/demo/demo_image.h"

namespace loom::demo {

// The GPU side of the demo's process for displays that draw on the GPU or NV12 capture: the GPU
// main and IO threads, the GPU service, the task executor of GL displays, and the in-process buffers and
// shared images through which clients lend the display GPU resources. Made and destroyed on
// a thread that is neither of its own.
class DemoGpu {
 public:
  explicit DemoGpu(gpu::GrContextType skia_backend);
  DemoGpu(const DemoGpu&) = delete;
  DemoGpu& operator=(const DemoGpu&) = delete;
  ~DemoGpu();

  GpuServiceImpl* service() { return service_.get(); }
  gpu::CommandBufferTaskExecutor* executor() { return executor_.get(); }
  gpu::GpuMemoryBufferManager* buffer_manager() { return buffer_manager_.get(); }
  // Each client makes its GPU resources, and each NV12 capturer its frames' buffers, through a
  // context of its own.
  GmbVideoFramePoolContextProvider* buffer_contexts() { return buffer_contexts_.get(); }
  // What the Vulkan display presented into `window` last; empty without one.
  Image ReadVulkanWindow(HWND window);
  // What the Dawn display of `window` presented last; empty without one.
  Image ReadDawnWindow(HWND window);

 private:
  void InitializeOnMain(gpu::GrContextType skia_backend);
  void DestroyOnMain();

  base::Thread io_thread_{"gpu-io"};
  base::Thread main_thread_{"gpu-main"};
  gpu::GpuMemoryBufferFactory buffer_factory_;
  // The browser's end of the service's host pipe, on the GPU main thread.
  std::unique_ptr<DemoGpuHost> host_;
  std::unique_ptr<GpuServiceImpl> service_;
  std::unique_ptr<gpu::CommandBufferTaskExecutor> executor_;
  std::unique_ptr<InProcessGpuMemoryBufferManager> buffer_manager_;
  std::unique_ptr<GmbVideoFramePoolContextProviderImpl> buffer_contexts_;
};

}  // namespace loom::demo

#endif  // TOOLS_DEMO_DEMO_GPU_H_
