#ifndef LOOM_SERVICE_DISPLAY_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_
#define LOOM_SERVICE_DISPLAY_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_

#include <memory>

#include "loom/service/display/skia/skia_output_surface_dependency.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"
#include "platform/gpu/command_buffer/service/image_factory.h"
#include "platform/gpu/command_buffer/service/shared_image_interface_in_process.h"
#include "platform/gpu/command_buffer/service/task_end_signal.h"

namespace loom {

// A display's GPU task sequence and the GPU-side controller that lives on it. Construction and
// destruction block the calling (compositor) thread until the GPU side is made or gone, so the
// GPU sequence must never wait for that thread; a task the sequence drops unrun ends the wait
// too, and leaves no GPU side, as a lost context would. Owned by the display, which destroys it
// after its output surface.
class DisplayCompositorMemoryAndTaskController {
 public:
  // For a display that draws with Skia: the sequence comes from `dependency`, which is kept.
  explicit DisplayCompositorMemoryAndTaskController(
      std::unique_ptr<SkiaOutputSurfaceDependency> dependency);
  // For a display that draws with GL.
  DisplayCompositorMemoryAndTaskController(gpu::CommandBufferTaskExecutor* task_executor,
                                           gpu::ImageFactory* image_factory);
  DisplayCompositorMemoryAndTaskController(const DisplayCompositorMemoryAndTaskController&) =
      delete;
  DisplayCompositorMemoryAndTaskController& operator=(
      const DisplayCompositorMemoryAndTaskController&) = delete;
  ~DisplayCompositorMemoryAndTaskController();

  // Made and destroyed on the GPU sequence; present from the end of construction unless the
  // sequence dropped the task that makes it.
  gpu::DisplayCompositorMemoryAndTaskControllerOnGpu* controller_on_gpu() const {
    return controller_on_gpu_.get();
  }
  gpu::GpuTaskSchedulerHelper* gpu_task_scheduler() const { return gpu_task_scheduler_.get(); }
  // Null in the GL form.
  SkiaOutputSurfaceDependency* skia_dependency() const { return dependency_.get(); }
  // Null in the GL form, and without a GPU side.
  gpu::SharedImageInterface* shared_image_interface() const {
    return shared_image_interface_.get();
  }

 private:
  void InitializeOnGpuSkia(gpu::TaskEndSignal done);
  void InitializeOnGpuGL(gpu::CommandBufferTaskExecutor* task_executor,
                         gpu::ImageFactory* image_factory, gpu::TaskEndSignal done);
  static void DestroyOnGpu(
      std::unique_ptr<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu> controller_on_gpu,
      gpu::TaskEndSignal done);

  std::unique_ptr<SkiaOutputSurfaceDependency> dependency_;
  std::unique_ptr<gpu::GpuTaskSchedulerHelper> gpu_task_scheduler_;
  std::unique_ptr<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu> controller_on_gpu_;
  std::unique_ptr<gpu::SharedImageInterfaceInProcess> shared_image_interface_;
  // Made and destroyed on the compositor thread; its GPU halves run on the GPU sequence.
  SEQUENCE_CHECKER(sequence_checker_);
  SEQUENCE_CHECKER(gpu_sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_
