/*
 * Collects closures on the compositor sequence and sends them to the display's GPU sequence as one
 * scheduler task per flush. EnqueueGpuTask gathers the closures, their sync tokens and two merged
 * flags; FlushGpuTasks binds all of it into RunQueuedGpuTasks, gives that to the scheduler,
 * empties the pending state and, if asked, waits. On the GPU sequence the task sets the active
 * URL, records timings if measuring, makes the context current at most once and then runs the
 * closures in order. Flush adds a closure that releases a numbered sync token, so the token marks
 * the end of the work queued before it.
 */
#include "loom/service/display_embedder/skia_output_surface_gpu_task_queue.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/no_destructor.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/gpu/command_buffer/service/task_end_signal.h"
#include "platform/gpu/context_url.h"

namespace loom {
namespace {

using SyncMode = SkiaOutputSurfaceGpuTaskQueue::SyncMode;

// `started`, when the caller waits, is written before its wait ends.
void RunQueuedGpuTasks(std::vector<base::OnceClosure> tasks, SyncMode sync_mode,
                       gpu::TaskEndSignal done, bool* started,
                       SkiaOutputSurfaceGpuTaskTarget* gpu_target, bool make_current,
                       bool need_framebuffer, base::TimeTicks post_time) {
  // Set only when the task really runs. A task dropped unrun leaves it false, which is how
  // FlushGpuTasks tells the two ends of its wait apart.
  if (started) *started = true;
  if (sync_mode == SyncMode::kBlockUntilStarted) done.Signal();
  // A crash while the tasks run is then put down to the display.
  static const base::NoDestructor<gpu::ContextUrl> active_url(GURL("lumiva://gpu/SkiaRenderer"));
  gpu::ContextUrl::SetActiveUrl(*active_url);
  if (gpu_target) {
    // FlushGpuTasks leaves post_time null unless a measurement was asked for, so an ordinary flush
    // records no timings.
    if (!post_time.is_null()) gpu_target->RecordDrawTimings(post_time);
    // A failure is already recorded as a lost context, which each closure handles.
    if (make_current) static_cast<void>(gpu_target->MakeCurrent(need_framebuffer));
  }
  for (base::OnceClosure& task : tasks) {
    std::move(task).Run();
    // Empties the slot before the next closure runs and before the final signal, so nothing bound
    // to a finished closure lingers in the vector.
    task = base::OnceClosure();
  }
  done.Signal();
}

// The target is bound when the token is minted, so it is null for a Flush made before
// set_gpu_target.
void ReleaseFenceSync(SkiaOutputSurfaceGpuTaskTarget* gpu_target, uint64_t release) {
  if (gpu_target) gpu_target->ReleaseFenceSync(release);
}

}  // namespace

SkiaOutputSurfaceGpuTaskQueue::SkiaOutputSurfaceGpuTaskQueue(
    gpu::GpuTaskSchedulerHelper* scheduler, gpu::CommandBufferId command_buffer_id)
    : scheduler_(scheduler), command_buffer_id_(command_buffer_id) {}

SkiaOutputSurfaceGpuTaskQueue::~SkiaOutputSurfaceGpuTaskQueue() = default;

void SkiaOutputSurfaceGpuTaskQueue::set_gpu_target(SkiaOutputSurfaceGpuTaskTarget* gpu_target) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  gpu_target_ = gpu_target;
}

void SkiaOutputSurfaceGpuTaskQueue::EnqueueGpuTask(base::OnceClosure task,
                                                   std::vector<gpu::SyncToken> sync_tokens,
                                                   bool make_current, bool need_framebuffer) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  pending_gpu_tasks_.push_back(std::move(task));
  pending_task_sync_tokens_.insert(pending_task_sync_tokens_.end(), sync_tokens.begin(),
                                   sync_tokens.end());
  // The flags belong to the whole batch. If three closures pass false, true, true, one MakeCurrent
  // comes before all three, the first included. need_framebuffer has no effect unless some closure
  // in the batch also asks for make_current.
  pending_make_current_ |= make_current;
  pending_need_framebuffer_ |= need_framebuffer;
}

void SkiaOutputSurfaceGpuTaskQueue::AppendSyncToken(const gpu::SyncToken& sync_token) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  pending_task_sync_tokens_.push_back(sync_token);
}

bool SkiaOutputSurfaceGpuTaskQueue::FlushGpuTasks(SyncMode sync_mode) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TRACE_EVENT1("loom", "SkiaOutputSurfaceImpl::FlushGpuTasks", "sync_mode",
               static_cast<int>(sync_mode));
  // A waiting caller still sends an empty task, to learn that the sequence got this far.
  if (pending_gpu_tasks_.empty() && sync_mode == SyncMode::kNoBlock) return true;

  // The task gets pointers to these two locals only if this call waits below; a non-blocking flush
  // passes null for both.
  std::optional<base::WaitableEvent> event;
  if (sync_mode != SyncMode::kNoBlock) event.emplace(base::WaitableEvent::ResetPolicy::kManual);
  bool started = false;
  const base::TimeTicks post_time =
      measure_next_post_ ? base::TimeTicks::Now() : base::TimeTicks();
  base::OnceClosure task = base::BindOnce(
      &RunQueuedGpuTasks, std::move(pending_gpu_tasks_), sync_mode,
      gpu::TaskEndSignal(event ? &*event : nullptr), event ? &started : nullptr, gpu_target_,
      pending_make_current_, pending_need_framebuffer_, post_time);
  gpu::ReportingCallback report_callback;
  if (measure_next_post_ && gpu_target_) {
    report_callback = base::BindOnce(&SkiaOutputSurfaceGpuTaskTarget::RecordTaskReadyTime,
                                     base::Unretained(gpu_target_));
  }
  scheduler_->ScheduleGpuTask(std::move(task), std::move(pending_task_sync_tokens_),
                              std::move(report_callback));
  // A moved-from vector is valid but not guaranteed empty, so clear() gives the next batch a known
  // start.
  pending_gpu_tasks_.clear();
  pending_task_sync_tokens_.clear();
  pending_make_current_ = false;
  pending_need_framebuffer_ = false;
  // Reached only when a task was sent, so a request to measure survives a non-blocking flush of an
  // empty queue.
  measure_next_post_ = false;
  if (!event) return true;
  event->Wait();
  return started;
}

gpu::SyncToken SkiaOutputSurfaceGpuTaskQueue::Flush() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Counted up before use, so the first token carries release 1 and the second release 2. The
  // release closure is queued last and flushed at once, which keeps releases in rising order.
  ++fence_release_count_;
  gpu::SyncToken sync_token(gpu::CommandBufferNamespace::kInProcess, command_buffer_id_,
                            fence_release_count_);
  sync_token.SetVerifyFlush();
  EnqueueGpuTask(base::BindOnce(&ReleaseFenceSync, gpu_target_, fence_release_count_), {},
                 /*make_current=*/false, /*need_framebuffer=*/false);
  static_cast<void>(FlushGpuTasks(SyncMode::kNoBlock));
  return sync_token;
}

void SkiaOutputSurfaceGpuTaskQueue::ScheduleGpuTaskForTesting(
    base::OnceClosure callback, std::vector<gpu::SyncToken> sync_tokens) {
  EnqueueGpuTask(std::move(callback), std::move(sync_tokens), /*make_current=*/false,
                 /*need_framebuffer=*/false);
  static_cast<void>(FlushGpuTasks(SyncMode::kNoBlock));
}

void SkiaOutputSurfaceGpuTaskQueue::SetNeedsMeasureNextDrawLatency() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  measure_next_post_ = true;
}

}  // namespace loom
