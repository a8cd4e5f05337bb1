#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_

#include <memory>

#include "loom/service/display_embedder/output_device_backing.h"
#include "loom/service/display_embedder/output_surface_provider.h"
#include "loom/service/service_export.h"

namespace loom {

class SoftwareOutputDevice;

// The provider of a process without GPU objects: every display draws in software. It must
// outlive every display it served, whose window devices share its backing.
class LOOM_SERVICE_EXPORT OutputSurfaceProviderImpl : public OutputSurfaceProvider {
 public:
  // With `plain_device`, software output draws into memory only and never reaches a window.
  explicit OutputSurfaceProviderImpl(bool plain_device);
  OutputSurfaceProviderImpl(const OutputSurfaceProviderImpl&) = delete;
  OutputSurfaceProviderImpl& operator=(const OutputSurfaceProviderImpl&) = delete;
  ~OutputSurfaceProviderImpl() override;

  // OutputSurfaceProvider. GPU compositing gets neither a dependency nor an output surface here.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> CreateGpuDependency(
      bool gpu_compositing, HWND window, const RendererSettings& renderer_settings) override;
  std::unique_ptr<OutputSurface> CreateOutputSurface(
      HWND window, bool gpu_compositing, LayeredWindowDisplayClient* display_client,
      DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings,
      const DebugRendererSettings* debug_settings) override;

 private:
  std::unique_ptr<SoftwareOutputDevice> CreateSoftwareOutputDeviceForPlatform(
      HWND window, LayeredWindowDisplayClient* display_client);

  OutputDeviceBacking output_device_backing_;
  const bool plain_device_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_IMPL_H_
