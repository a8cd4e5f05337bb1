#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_LOOM_PROCESS_CONTEXT_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_LOOM_PROCESS_CONTEXT_PROVIDER_H_

#include <memory>
#include <string>

#include "platform/base/callback.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/containers/observer_list.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/base/trace_event/memory_dump_provider.h"
#include "platform/frame/context/context_cache_controller.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gpu/command_buffer/client/gles2_cmd_helper.h"
#include "platform/gpu/command_buffer/client/transfer_buffer.h"
#include "platform/gpu/context_creation_attribs.h"
#include "platform/gpu/ipc/in_process_command_buffer.h"
#include "platform/gpu/shared_memory_limits.h"
#include "platform/win/windef.h"

namespace gpu {
class GpuTaskSchedulerHelper;
}  // namespace gpu

namespace skia_bindings {
class GLES2ImplementationWithSkiaReset;
class GrContextForGLES2Interface;
}  // namespace skia_bindings

namespace loom {

class DisplayCompositorMemoryAndTaskController;

// The GL context of a display that draws with the GL renderer: an in-process command buffer
// on the display's GPU task sequence, its GL client, a Skia context made on first use, loss
// reporting and memory dumps. Made, used and destroyed on the compositor thread; only the
// reference count is thread-safe. Whether it could be made is told by BindToCurrentThread.
class LoomProcessContextProvider : public ContextProvider,
                                   public base::trace_event::MemoryDumpProvider {
 public:
  // `window` is null for an offscreen display. Every pointer must outlive the provider.
  LoomProcessContextProvider(gpu::CommandBufferTaskExecutor* task_executor, HWND window,
                             gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager,
                             gpu::ImageFactory* image_factory,
                             gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
                             DisplayCompositorMemoryAndTaskController* gpu_dependency,
                             const RendererSettings& renderer_settings);

  // ContextProvider:
  gpu::ContextResult BindToCurrentThread() override { return context_result_; }
  void AddObserver(ContextLostObserver* observer) override;
  void RemoveObserver(ContextLostObserver* observer) override;
  base::Lock* GetLock() override { return nullptr; }
  ContextCacheController* CacheController() override { return cache_controller_.get(); }
  gpu::ContextSupport* ContextSupport() override;
  GrDirectContext* GrContext() override;
  gpu::SharedImageInterface* SharedImageInterface() override;
  const gpu::Capabilities& ContextCapabilities() const override;
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() const override;
  gpu::gles2::GLES2Interface* ContextGL() override;

  // For tests that take away what the driver offers; users made later see the change.
  gpu::Capabilities& capabilities_for_testing() {
    return command_buffer_->capabilities_for_testing();
  }

  void SetUpdateVSyncParametersCallback(
      gpu::InProcessCommandBuffer::UpdateVSyncParametersCallback callback);
  void SetGpuVSyncCallback(gpu::InProcessCommandBuffer::UpdateVSyncParametersCallback callback);
  void SetGpuVSyncEnabled(bool enabled);
  // Whether the attributes ask for an RGB565 back buffer; never with the attributes chosen here.
  bool UseRGB565PixelFormat() const;
  // GL_RGBA when the back buffer has alpha, else GL_RGB.
  uint32_t GetCopyTextureInternalFormat() const;
  base::ScopedClosureRunner GetCacheBackBufferCb();
  void SetNeedsMeasureNextDrawLatency();

  // base::trace_event::MemoryDumpProvider:
  bool OnMemoryDump(const base::trace_event::MemoryDumpArgs& args,
                    base::trace_event::ProcessMemoryDump* pmd) override;

 protected:
  using CommandBufferFactory = base::OnceCallback<std::unique_ptr<gpu::InProcessCommandBuffer>(
      gpu::CommandBufferTaskExecutor* task_executor, std::string active_url)>;

  // As the public constructor, over the command buffer that `factory` makes (tests script it).
  LoomProcessContextProvider(gpu::CommandBufferTaskExecutor* task_executor, HWND window,
                             gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager,
                             gpu::ImageFactory* image_factory,
                             gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
                             DisplayCompositorMemoryAndTaskController* gpu_dependency,
                             const RendererSettings& renderer_settings,
                             CommandBufferFactory factory);
  ~LoomProcessContextProvider() override;

 private:
  gpu::ContextResult InitializeContext(CommandBufferFactory factory,
                                       gpu::CommandBufferTaskExecutor* task_executor, HWND window,
                                       gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager,
                                       gpu::ImageFactory* image_factory,
                                       gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
                                       DisplayCompositorMemoryAndTaskController* gpu_dependency,
                                       const gpu::SharedMemoryLimits& limits);
  void OnContextLost();

  gpu::ContextCreationAttribs attributes_;
  gpu::GpuTaskSchedulerHelper* gpu_task_scheduler_ = nullptr;
  std::unique_ptr<gpu::InProcessCommandBuffer> command_buffer_;
  std::unique_ptr<gpu::gles2::GLES2CmdHelper> gles2_helper_;
  std::unique_ptr<gpu::TransferBuffer> transfer_buffer_;
  std::unique_ptr<skia_bindings::GLES2ImplementationWithSkiaReset> gles2_implementation_;
  std::unique_ptr<ContextCacheController> cache_controller_;
  gpu::ContextResult context_result_ = gpu::ContextResult::kSuccess;
  std::unique_ptr<skia_bindings::GrContextForGLES2Interface> gr_context_;
  base::ObserverList<ContextLostObserver> observers_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_LOOM_PROCESS_CONTEXT_PROVIDER_H_
