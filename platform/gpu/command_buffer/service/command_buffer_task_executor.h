#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_

#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/gpu_feature_info.h"
#include "platform/gpu/gpu_preferences.h"

namespace gpu {

class SharedImageManager;

// Runs the GPU work of in-process command buffers: each gets a sequence of the GPU scheduler on
// the GPU thread, and their shared images live in the executor's shared-image manager. The
// managers and the scheduler must outlive it.
class CommandBufferTaskExecutor {
 public:
  CommandBufferTaskExecutor(const GpuPreferences& gpu_preferences,
                            const GpuFeatureInfo& gpu_feature_info,
                            SyncPointManager* sync_point_manager, Scheduler* scheduler,
                            base::scoped_refptr<base::SingleThreadTaskRunner> gpu_task_runner,
                            SharedImageManager* shared_image_manager);
  CommandBufferTaskExecutor(const CommandBufferTaskExecutor&) = delete;
  CommandBufferTaskExecutor& operator=(const CommandBufferTaskExecutor&) = delete;
  ~CommandBufferTaskExecutor();

  // A new sequence of this executor's work.
  std::unique_ptr<SingleTaskSequence> CreateSequence();

  const GpuPreferences& gpu_preferences() const { return gpu_preferences_; }
  const GpuFeatureInfo& gpu_feature_info() const { return gpu_feature_info_; }
  SyncPointManager* sync_point_manager() const { return sync_point_manager_; }
  Scheduler* scheduler() const { return scheduler_; }
  SharedImageManager* shared_image_manager() const { return shared_image_manager_; }

 private:
  const GpuPreferences gpu_preferences_;
  const GpuFeatureInfo gpu_feature_info_;
  SyncPointManager* const sync_point_manager_;
  Scheduler* const scheduler_;
  const base::scoped_refptr<base::SingleThreadTaskRunner> gpu_task_runner_;
  SharedImageManager* const shared_image_manager_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_COMMAND_BUFFER_TASK_EXECUTOR_H_
