/*
 * Passes GPU work on to the one task sequence it owns, which is fixed at construction: either
 * handed in or newly made by an executor. Scheduling moves the closure, its tokens and any report
 * callback straight through, so nothing is queued or kept here.
 */
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"

#include <utility>

#include "platform/base/check.h"

namespace gpu {

GpuTaskSchedulerHelper::GpuTaskSchedulerHelper(std::unique_ptr<SingleTaskSequence> task_sequence)
    : task_sequence_(std::move(task_sequence)) {
  DCHECK(task_sequence_);
}

// Delegates, so the null check on the sequence covers this path too. The executor is dereferenced
// before that check and must not be null.
GpuTaskSchedulerHelper::GpuTaskSchedulerHelper(
    CommandBufferTaskExecutor* command_buffer_task_executor)
    : GpuTaskSchedulerHelper(command_buffer_task_executor->CreateSequence()) {}

GpuTaskSchedulerHelper::~GpuTaskSchedulerHelper() = default;

void GpuTaskSchedulerHelper::ScheduleGpuTask(base::OnceClosure callback,
                                             std::vector<SyncToken> sync_tokens,
                                             ReportingCallback report_callback) {
  task_sequence_->ScheduleTask(std::move(callback), std::move(sync_tokens),
                               std::move(report_callback));
}

void GpuTaskSchedulerHelper::ScheduleOrRetainGpuTask(base::OnceClosure callback,
                                                     std::vector<SyncToken> sync_tokens) {
  task_sequence_->ScheduleOrRetainTask(std::move(callback), std::move(sync_tokens));
}

}  // namespace gpu
