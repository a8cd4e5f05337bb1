#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_H_

#include <memory>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "loom/service/display/output/output_surface.h"
#include "platform/win/windef.h"

namespace loom {

class LayeredWindowDisplayClient;
struct DebugRendererSettings;
struct RendererSettings;

// Gives each display it is asked for the output surface it draws into. Compositor thread only.
class OutputSurfaceProvider {
 public:
  virtual ~OutputSurfaceProvider() = default;

  // What a GPU-composited display needs of the GPU service; null for software compositing.
  virtual std::unique_ptr<DisplayCompositorMemoryAndTaskController> CreateGpuDependency(
      bool gpu_compositing, HWND window, const RendererSettings& renderer_settings) = 0;

  // Null when no output surface could be made for the display. `window` is null for an offscreen
  // display; `display_client` is the browser's side of the display.
  virtual std::unique_ptr<OutputSurface> CreateOutputSurface(
      HWND window, bool gpu_compositing, LayeredWindowDisplayClient* display_client,
      DisplayCompositorMemoryAndTaskController* gpu_dependency,
      const RendererSettings& renderer_settings, const DebugRendererSettings* debug_settings) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_OUTPUT_SURFACE_PROVIDER_H_
