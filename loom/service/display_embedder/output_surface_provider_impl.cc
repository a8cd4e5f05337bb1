#include "loom/service/display_embedder/output_surface_provider_impl.h"

#include "loom/service/display/software_output_device.h"
#include "loom/service/display_embedder/software_output_device_win.h"
#include "loom/service/display_embedder/software_output_surface.h"

namespace loom {

OutputSurfaceProviderImpl::OutputSurfaceProviderImpl(bool plain_device)
    : plain_device_(plain_device) {}

OutputSurfaceProviderImpl::~OutputSurfaceProviderImpl() = default;

std::unique_ptr<DisplayCompositorMemoryAndTaskController>
OutputSurfaceProviderImpl::CreateGpuDependency(bool, HWND, const RendererSettings&) {
  return nullptr;
}

std::unique_ptr<OutputSurface> OutputSurfaceProviderImpl::CreateOutputSurface(
    HWND window, bool gpu_compositing, LayeredWindowDisplayClient* display_client,
    DisplayCompositorMemoryAndTaskController* gpu_dependency,
    const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings) {
  // Without a GPU there is neither a Skia nor a GL output; the display is not made.
  if (gpu_compositing) return nullptr;
  return std::make_unique<SoftwareOutputSurface>(
      CreateSoftwareOutputDeviceForPlatform(window, display_client));
}

std::unique_ptr<SoftwareOutputDevice>
OutputSurfaceProviderImpl::CreateSoftwareOutputDeviceForPlatform(
    HWND window, LayeredWindowDisplayClient* display_client) {
  if (plain_device_) return std::make_unique<SoftwareOutputDevice>();
  return CreateSoftwareOutputDeviceWin(window, &output_device_backing_, display_client);
}

}  // namespace loom
