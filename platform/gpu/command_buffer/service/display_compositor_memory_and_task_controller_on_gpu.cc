/*
 * Gathers what a display's GPU work needs into one object, from either of two sources: separate
 * arguments for Skia, or a task executor for GL. Both ways draw a fresh command-buffer id and
 * build the memory tracker on it, and differ in which of the accessors can return null.
 */
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"

#include <utility>

namespace gpu {

// The id is declared before the tracker in the class, and members are initialised in that order,
// so the tracker can be built from it.
DisplayCompositorMemoryAndTaskControllerOnGpu::DisplayCompositorMemoryAndTaskControllerOnGpu(
    base::scoped_refptr<SharedContextState> shared_context_state, MailboxManager* mailbox_manager,
    ImageFactory* image_factory, SharedImageManager* shared_image_manager,
    SyncPointManager* sync_point_manager, const GpuPreferences& gpu_preferences,
    const GpuDriverBugWorkarounds& workarounds, const GpuFeatureInfo& gpu_feature_info)
    : shared_context_state_(std::move(shared_context_state)),
      mailbox_manager_(mailbox_manager),
      image_factory_(image_factory),
      shared_image_manager_(shared_image_manager),
      sync_point_manager_(sync_point_manager),
      gpu_preferences_(gpu_preferences),
      workarounds_(workarounds),
      gpu_feature_info_(gpu_feature_info),
      command_buffer_id_(NextInProcessCommandBufferId()),
      memory_tracker_(command_buffer_id_, command_buffer_id_.GetUnsafeValue(), nullptr,
                      GpuPeakMemoryAllocationSource::kSkia) {}

// The shared context state and the mailbox manager are null in this form, so users must check
// before relying on them. Preferences, workarounds and feature info are copied and the executor's
// own pointer is not kept; only its managers have to live on.
DisplayCompositorMemoryAndTaskControllerOnGpu::DisplayCompositorMemoryAndTaskControllerOnGpu(
    CommandBufferTaskExecutor* task_executor, ImageFactory* image_factory)
    : mailbox_manager_(nullptr),
      image_factory_(image_factory),
      shared_image_manager_(task_executor->shared_image_manager()),
      sync_point_manager_(task_executor->sync_point_manager()),
      gpu_preferences_(task_executor->gpu_preferences()),
      workarounds_(task_executor->gpu_feature_info().enabled_gpu_driver_bug_workarounds),
      gpu_feature_info_(task_executor->gpu_feature_info()),
      command_buffer_id_(NextInProcessCommandBufferId()),
      memory_tracker_(command_buffer_id_, command_buffer_id_.GetUnsafeValue(), nullptr,
                      GpuPeakMemoryAllocationSource::kCommandBuffer) {}

DisplayCompositorMemoryAndTaskControllerOnGpu::~DisplayCompositorMemoryAndTaskControllerOnGpu() {
  // Destruction belongs on the sequence that the checker is bound to.
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
}

}  // namespace gpu
