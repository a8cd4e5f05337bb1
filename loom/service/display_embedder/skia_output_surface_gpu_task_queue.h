#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_GPU_TASK_QUEUE_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_GPU_TASK_QUEUE_H_

#include <cstdint>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"
#include "platform/gpu/command_buffer_id.h"
#include "platform/gpu/sync_token.h"

namespace loom {

// What the task that carries a flush asks of the Skia output surface's GPU half before and
// after the queued closures. Lives on the display's GPU sequence.
class SkiaOutputSurfaceGpuTaskTarget {
 public:
  virtual ~SkiaOutputSurfaceGpuTaskTarget() = default;

  // The compositor posted the task at `post_time`; the task starts now.
  virtual void RecordDrawTimings(base::TimeTicks post_time) = 0;
  // The scheduler found the task ready at `task_ready`.
  virtual void RecordTaskReadyTime(base::TimeTicks task_ready) = 0;
  // A failure marks the context lost; the queued closures see that themselves.
  virtual bool MakeCurrent(bool need_framebuffer) = 0;
  // Releases the flush token with release count `release`.
  virtual void ReleaseFenceSync(uint64_t release) = 0;
};

// The compositor-side queue of GPU work of a Skia output surface: closures queued with the sync
// tokens they wait for leave for the display's GPU sequence as one scheduler task per flush.
// Single-sequence (the compositor thread).
class SkiaOutputSurfaceGpuTaskQueue {
 public:
  enum class SyncMode : int32_t {
    kNoBlock = 0,
    kBlockUntilStarted = 1,
    kBlockUntilFinished = 2,
  };

  // `scheduler` owns the display's GPU sequence and outlives the queue; `command_buffer_id` is
  // the display's stream, on which the GPU half releases the flush tokens.
  SkiaOutputSurfaceGpuTaskQueue(gpu::GpuTaskSchedulerHelper* scheduler,
                                gpu::CommandBufferId command_buffer_id);
  SkiaOutputSurfaceGpuTaskQueue(const SkiaOutputSurfaceGpuTaskQueue&) = delete;
  SkiaOutputSurfaceGpuTaskQueue& operator=(const SkiaOutputSurfaceGpuTaskQueue&) = delete;
  ~SkiaOutputSurfaceGpuTaskQueue();

  // The GPU half, once made; it is destroyed on the GPU sequence after every task that
  // carries its pointer, so the pointer stays valid wherever it is used.
  void set_gpu_target(SkiaOutputSurfaceGpuTaskTarget* gpu_target);

  void EnqueueGpuTask(base::OnceClosure task, std::vector<gpu::SyncToken> sync_tokens,
                      bool make_current, bool need_framebuffer);
  // The next flushed task also waits for `sync_token`.
  void AppendSyncToken(const gpu::SyncToken& sync_token);
  // Sends the queued tasks as one, and waits as `sync_mode` says. False when a blocking flush
  // ended because the sequence dropped the tasks unrun (its thread or sequence gone first),
  // which the caller takes as a lost context.
  [[nodiscard]] bool FlushGpuTasks(SyncMode sync_mode);
  // Mints the token released once everything queued so far has run, and flushes.
  gpu::SyncToken Flush();
  void ScheduleGpuTaskForTesting(base::OnceClosure callback,
                                 std::vector<gpu::SyncToken> sync_tokens);
  void SetNeedsMeasureNextDrawLatency();

 private:
  gpu::GpuTaskSchedulerHelper* const scheduler_;
  const gpu::CommandBufferId command_buffer_id_;
  SkiaOutputSurfaceGpuTaskTarget* gpu_target_ = nullptr;

  std::vector<base::OnceClosure> pending_gpu_tasks_;
  std::vector<gpu::SyncToken> pending_task_sync_tokens_;
  bool pending_make_current_ = false;
  bool pending_need_framebuffer_ = false;
  bool measure_next_post_ = false;
  uint64_t fence_release_count_ = 0;

  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_GPU_TASK_QUEUE_H_
