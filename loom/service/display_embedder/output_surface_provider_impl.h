#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_

#include <memory>

#include "loom/service/display_embedder/loom_process_context_provider.h"
#include "loom/service/display_embedder/output_device_backing.h"
#include "loom/service/display_embedder/output_surface_provider.h"
#include "loom/service/service_export.h"
#include "platform/base/sequence_checker.h"
#include "platform/gpu/command_buffer/client/gpu_memory_buffer_manager.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/ipc/service/gpu_channel_manager_delegate.h"

namespace loom {

class GpuServiceImpl;
class LoomProcessContextProvider;
class SoftwareOutputDevice;

// Gives each display its GPU dependency and output surface. It must outlive every display it
// served, whose window devices share its backing. Compositor thread only.
class LOOM_SERVICE_EXPORT OutputSurfaceProviderImpl : public OutputSurfaceProvider {
 public:
  // The GPU process's provider. The GPU objects outlive it.
  OutputSurfaceProviderImpl(GpuServiceImpl* gpu_service,
                            gpu::CommandBufferTaskExecutor* task_executor,
                            gpu::GpuChannelManagerDelegate* gpu_channel_manager_delegate,
                            gpu::GpuMemoryBufferManager* gpu_memory_buffer_manager,
                            gpu::ImageFactory* image_factory, bool plain_device);
  // A provider without GPU objects: ask it for software output only.
  // With `plain_device`, software output draws into memory only and never reaches a window.
  explicit OutputSurfaceProviderImpl(bool plain_device);
  OutputSurfaceProviderImpl(const OutputSurfaceProviderImpl&) = delete;
  OutputSurfaceProviderImpl& operator=(const OutputSurfaceProviderImpl&) = delete;
  ~OutputSurfaceProviderImpl() override;

  // OutputSurfaceProvider. A failed GPU output turns GPU compositing off for the browser.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> CreateGpuDependency(
      bool gpu_compositing, HWND window, const RendererSettings& renderer_settings) override;
  std::unique_ptr<OutputSurface> CreateOutputSurface(
      HWND window, bool gpu_compositing, LayeredWindowDisplayClient* display_client,
      DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings,
      const DebugRendererSettings* debug_settings) override;

 protected:
  // A new, unbound GL context for a display; tests substitute contexts that fail.
  virtual base::scoped_refptr<LoomProcessContextProvider> CreateContextProvider(
      HWND window, DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings);

 private:
  // A Skia output surface that cannot be made turns GPU compositing off.
  std::unique_ptr<OutputSurface> CreateSkiaOutputSurface(
      DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings);
  // Retries a context that fails for a passing reason a few times; a failure for good, or one
  // that does not pass, turns GPU compositing off.
  std::unique_ptr<OutputSurface> CreateGLOutputSurface(
      HWND window, DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings);
  std::unique_ptr<SoftwareOutputDevice> CreateSoftwareOutputDeviceForPlatform(
      HWND window, LayeredWindowDisplayClient* display_client);

  GpuServiceImpl* const gpu_service_ = nullptr;
  gpu::CommandBufferTaskExecutor* const task_executor_ = nullptr;
  gpu::GpuChannelManagerDelegate* const gpu_channel_manager_delegate_ = nullptr;
  gpu::GpuMemoryBufferManager* const gpu_memory_buffer_manager_ = nullptr;
  gpu::ImageFactory* const image_factory_ = nullptr;
  OutputDeviceBacking output_device_backing_;
  const bool plain_device_;
  // Made where the GPU service starts, then used on the compositor thread alone.
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_
