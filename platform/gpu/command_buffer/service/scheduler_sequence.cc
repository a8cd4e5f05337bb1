/*
 * Ties one scheduler sequence to an object's lifetime: the constructor creates it, the destructor
 * destroys it, and both ways of scheduling reach the scheduler under the stored id.
 */
#include "platform/gpu/command_buffer/service/scheduler_sequence.h"

#include <utility>

namespace gpu {

// The id comes from a call through `scheduler_`, so that member must stay declared before
// `sequence_id_`.
SchedulerSequence::SchedulerSequence(Scheduler* scheduler,
                                     base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                                     [[maybe_unused]] bool target_thread_is_shared)
    : scheduler_(scheduler), sequence_id_(scheduler_->CreateSequence(std::move(task_runner))) {}

SchedulerSequence::~SchedulerSequence() { scheduler_->DestroySequence(sequence_id_); }

SequenceId SchedulerSequence::GetSequenceId() { return sequence_id_; }

void SchedulerSequence::ScheduleTask(base::OnceClosure task,
                                     std::vector<SyncToken> sync_token_fences,
                                     ReportingCallback report_callback) {
  scheduler_->ScheduleTask(sequence_id_, std::move(task), std::move(sync_token_fences),
                           std::move(report_callback));
}

// Holds nothing back: the task is handed over at once, with an empty reporting callback.
void SchedulerSequence::ScheduleOrRetainTask(base::OnceClosure task,
                                             std::vector<SyncToken> sync_token_fences) {
  ScheduleTask(std::move(task), std::move(sync_token_fences), ReportingCallback());
}

}  // namespace gpu
