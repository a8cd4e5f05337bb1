/*
 * Makes and tears down the GPU half of a display's controller. Each constructor and the destructor
 * post one task to the GPU sequence and block on a local event, which the task's `TaskEndSignal`
 * sets. The Skia form then builds a shared image interface on top of the GPU-side object, and the
 * destructor unwinds in reverse: interface first, GPU side second. Code on the GPU sequence writes
 * `controller_on_gpu_`, and the wait is what lets the constructing thread read it without a lock.
 */
#include "loom/service/display/display_compositor_memory_and_task_controller.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/gpu/scoped_allow_schedule_gpu_task.h"

namespace loom {

DisplayCompositorMemoryAndTaskController::DisplayCompositorMemoryAndTaskController(
    std::unique_ptr<SkiaOutputSurfaceDependency> dependency)
    : dependency_(std::move(dependency)),
      gpu_task_scheduler_(
          std::make_unique<gpu::GpuTaskSchedulerHelper>(dependency_->CreateSequence())) {
  // The checker starts out bound to the constructing thread. Detaching lets the first check inside
  // the posted task bind it to the GPU sequence instead.
  DETACH_FROM_SEQUENCE(gpu_sequence_checker_);
  base::WaitableEvent event;
  gpu_task_scheduler_->ScheduleGpuTask(
      base::BindOnce(&DisplayCompositorMemoryAndTaskController::InitializeOnGpuSkia,
                     base::Unretained(this), gpu::TaskEndSignal(&event)),
      {});
  // The wait also keeps `this` and the stack event alive for the task, which holds both unowned.
  event.Wait();
  // Null here means the task was dropped unrun. The interface needs a GPU side to point at, so it
  // stays null too.
  if (!controller_on_gpu_) return;
  shared_image_interface_ = std::make_unique<gpu::SharedImageInterfaceInProcess>(
      gpu_task_scheduler_->GetTaskSequence(), controller_on_gpu_.get());
}

DisplayCompositorMemoryAndTaskController::DisplayCompositorMemoryAndTaskController(
    gpu::CommandBufferTaskExecutor* task_executor, gpu::ImageFactory* image_factory)
    : gpu_task_scheduler_(std::make_unique<gpu::GpuTaskSchedulerHelper>(task_executor)) {
  DETACH_FROM_SEQUENCE(gpu_sequence_checker_);
  base::WaitableEvent event;
  gpu_task_scheduler_->GetTaskSequence()->ScheduleTask(
      base::BindOnce(&DisplayCompositorMemoryAndTaskController::InitializeOnGpuGL,
                     base::Unretained(this), task_executor, image_factory,
                     gpu::TaskEndSignal(&event)),
      {});
  event.Wait();
}

DisplayCompositorMemoryAndTaskController::~DisplayCompositorMemoryAndTaskController() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  [[maybe_unused]] gpu::ScopedAllowScheduleGpuTask allow_schedule_gpu_task;
  // The interface holds a raw pointer to the GPU side, so it must go before that object is handed
  // away for destruction.
  shared_image_interface_.reset();
  base::WaitableEvent event;
  gpu_task_scheduler_->GetTaskSequence()->ScheduleTask(
      base::BindOnce(&DisplayCompositorMemoryAndTaskController::DestroyOnGpu,
                     std::move(controller_on_gpu_), gpu::TaskEndSignal(&event)),
      {});
  // Dropped unrun, the task takes the GPU side with it wherever it goes.
  event.Wait();
}

void DisplayCompositorMemoryAndTaskController::InitializeOnGpuSkia(gpu::TaskEndSignal done) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(gpu_sequence_checker_);
  controller_on_gpu_ = std::make_unique<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu>(
      dependency_->GetSharedContextState(), dependency_->GetMailboxManager(),
      dependency_->GetGpuImageFactory(), dependency_->GetSharedImageManager(),
      dependency_->GetSyncPointManager(), dependency_->GetGpuPreferences(),
      dependency_->GetGpuDriverBugWorkarounds(), dependency_->GetGpuFeatureInfo());
  done.Signal();
}

void DisplayCompositorMemoryAndTaskController::InitializeOnGpuGL(
    gpu::CommandBufferTaskExecutor* task_executor, gpu::ImageFactory* image_factory,
    gpu::TaskEndSignal done) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(gpu_sequence_checker_);
  controller_on_gpu_ = std::make_unique<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu>(
      task_executor, image_factory);
  done.Signal();
}

// static
void DisplayCompositorMemoryAndTaskController::DestroyOnGpu(
    std::unique_ptr<gpu::DisplayCompositorMemoryAndTaskControllerOnGpu> controller_on_gpu,
    gpu::TaskEndSignal done) {
  // Destroyed before the signal: left to the end of the call, the parameter could still be alive
  // when the waiting destructor returns.
  controller_on_gpu.reset();
  done.Signal();
}

}  // namespace loom
