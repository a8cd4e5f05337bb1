/*
 * Sets up the GPU side of a display's overlays and holds it to one sequence, from construction
 * through scheduling to destruction.
 */
#include "loom/service/display/overlays/overlay_processor_on_gpu.h"

#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

namespace loom {

// The controller is read only during construction; the class keeps no pointer to it.
OverlayProcessorOnGpu::OverlayProcessorOnGpu(
    gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* controller)
    : shared_image_representation_factory_(std::make_unique<gpu::SharedImageRepresentationFactory>(
          controller->shared_image_manager(), controller->memory_tracker())) {}

OverlayProcessorOnGpu::~OverlayProcessorOnGpu() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
}

// Nothing is moved out of the rvalue reference, so the caller's vector keeps its elements.
void OverlayProcessorOnGpu::ScheduleOverlays(std::vector<DCLayerOverlay>&& overlays) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
}

}  // namespace loom
