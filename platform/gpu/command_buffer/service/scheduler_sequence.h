#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_SEQUENCE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_SEQUENCE_H_

#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/command_buffer/service/scheduler.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"

namespace gpu {

// A sequence of `scheduler` whose tasks run on `task_runner`, for as long as this object lives:
// its destruction throws away the tasks not yet started. The scheduler must outlive it.
class LOOM_PLATFORM_EXPORT SchedulerSequence : public SingleTaskSequence {
 public:
  // `target_thread_is_shared` only says whether other work shares the runner's thread; every
  // sequence takes turns with the others on its thread either way.
  SchedulerSequence(Scheduler* scheduler,
                    base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                    bool target_thread_is_shared);
  SchedulerSequence(const SchedulerSequence&) = delete;
  SchedulerSequence& operator=(const SchedulerSequence&) = delete;
  ~SchedulerSequence() override;

  SequenceId GetSequenceId() override;
  using SingleTaskSequence::ScheduleTask;
  void ScheduleTask(base::OnceClosure task, std::vector<SyncToken> sync_token_fences,
                    ReportingCallback report_callback) override;
  void ScheduleOrRetainTask(base::OnceClosure task,
                            std::vector<SyncToken> sync_token_fences) override;

 private:
  Scheduler* const scheduler_;
  const SequenceId sequence_id_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_SEQUENCE_H_
