#ifndef LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_ON_GPU_H_
#define LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_ON_GPU_H_

#include <memory>
#include <vector>

#include "loom/service/display/overlays/dc_layer_overlay.h"
#include "platform/base/sequence_checker.h"

namespace gpu {
class DisplayCompositorMemoryAndTaskControllerOnGpu;
class SharedImageRepresentationFactory;
}  // namespace gpu

namespace loom {

// The GPU thread's side of a display's overlays, reading their shared images through a factory
// of its own that counts under the display's memory tracker. Lives on the GPU thread.
class OverlayProcessorOnGpu {
 public:
  explicit OverlayProcessorOnGpu(gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* controller);
  OverlayProcessorOnGpu(const OverlayProcessorOnGpu&) = delete;
  OverlayProcessorOnGpu& operator=(const OverlayProcessorOnGpu&) = delete;
  ~OverlayProcessorOnGpu();

  // The layers stay with the caller: the output device presents them.
  void ScheduleOverlays(std::vector<DCLayerOverlay>&& overlays);

 private:
  std::unique_ptr<gpu::SharedImageRepresentationFactory> shared_image_representation_factory_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_OVERLAYS_OVERLAY_PROCESSOR_ON_GPU_H_
