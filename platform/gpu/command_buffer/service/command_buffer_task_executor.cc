/*
 * Holds what in-process command buffers share on the GPU side and hands out task sequences that
 * all feed one scheduler and one GPU task runner.
 */
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"

#include <utility>

#include "platform/gpu/command_buffer/service/scheduler_sequence.h"

namespace gpu {

// Preferences and feature info are copied, while the managers and the scheduler are kept as bare
// pointers.
CommandBufferTaskExecutor::CommandBufferTaskExecutor(
    const GpuPreferences& gpu_preferences, const GpuFeatureInfo& gpu_feature_info,
    SyncPointManager* sync_point_manager, Scheduler* scheduler,
    base::scoped_refptr<base::SingleThreadTaskRunner> gpu_task_runner,
    SharedImageManager* shared_image_manager)
    : gpu_preferences_(gpu_preferences),
      gpu_feature_info_(gpu_feature_info),
      sync_point_manager_(sync_point_manager),
      scheduler_(scheduler),
      gpu_task_runner_(std::move(gpu_task_runner)),
      shared_image_manager_(shared_image_manager) {}

CommandBufferTaskExecutor::~CommandBufferTaskExecutor() = default;

// The caller owns the new sequence; the executor keeps no record of it.
std::unique_ptr<SingleTaskSequence> CommandBufferTaskExecutor::CreateSequence() {
  return std::make_unique<SchedulerSequence>(scheduler_, gpu_task_runner_,
                                             /*target_thread_is_shared=*/true);
}

}  // namespace gpu
