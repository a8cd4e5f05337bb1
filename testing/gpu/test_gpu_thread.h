#ifndef TESTING_GPU_TEST_GPU_THREAD_H_
#define TESTING_GPU_TEST_GPU_THREAD_H_

#include <memory>

#include "platform/base/check.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"

namespace loom {

// A GPU thread with the sync-point manager, scheduler and task executor that run work on it,
// and a shared-image manager, for tests that need a real GPU sequence. The thread stops before
// the rest goes.
class TestGpuThread {
 public:
  explicit TestGpuThread(const gpu::GpuPreferences& preferences = gpu::GpuPreferences()) {
    CHECK(thread_.Start());
    executor_ = std::make_unique<gpu::CommandBufferTaskExecutor>(
        preferences, gpu::GpuFeatureInfo(), &sync_point_manager_, &scheduler_,
        thread_.task_runner(), &shared_image_manager_);
  }
  TestGpuThread(const TestGpuThread&) = delete;
  TestGpuThread& operator=(const TestGpuThread&) = delete;
  ~TestGpuThread() { thread_.Stop(); }

  base::Thread& thread() { return thread_; }
  gpu::SyncPointManager* sync_point_manager() { return &sync_point_manager_; }
  gpu::Scheduler* scheduler() { return &scheduler_; }
  gpu::CommandBufferTaskExecutor* executor() { return executor_.get(); }
  gpu::SharedImageManager* shared_image_manager() { return &shared_image_manager_; }

 private:
  gpu::SyncPointManager sync_point_manager_;
  gpu::Scheduler scheduler_{&sync_point_manager_, gpu::GpuPreferences()};
  gpu::SharedImageManager shared_image_manager_{/*thread_safe=*/true};
  base::Thread thread_{"gpu"};
  std::unique_ptr<gpu::CommandBufferTaskExecutor> executor_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_GPU_THREAD_H_
