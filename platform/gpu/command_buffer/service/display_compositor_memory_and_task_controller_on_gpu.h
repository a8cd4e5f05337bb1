#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_

#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/image_factory.h"

namespace gpu {

// The GPU-side part of a display's memory and task controller. Made and destroyed on the
// display's GPU sequence.
class DisplayCompositorMemoryAndTaskControllerOnGpu {
 public:
  // For a display that draws with Skia.
  DisplayCompositorMemoryAndTaskControllerOnGpu() = default;
  // For a display that draws with GL, over the executor of its command buffer.
  DisplayCompositorMemoryAndTaskControllerOnGpu(CommandBufferTaskExecutor* task_executor,
                                                ImageFactory* image_factory) {}
  DisplayCompositorMemoryAndTaskControllerOnGpu(
      const DisplayCompositorMemoryAndTaskControllerOnGpu&) = delete;
  DisplayCompositorMemoryAndTaskControllerOnGpu& operator=(
      const DisplayCompositorMemoryAndTaskControllerOnGpu&) = delete;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_ON_GPU_H_
