#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_

#include <vector>

#include "platform/base/callback.h"
#include "platform/base/time/time.h"
#include "platform/gpu/sequence_id.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// Told the time at which a task became ready to run (every token it waited for released).
using ReportingCallback = base::OnceCallback<void(base::TimeTicks task_ready)>;

// One sequence of GPU work: tasks run one at a time, in the order scheduled.
class SingleTaskSequence {
 public:
  virtual ~SingleTaskSequence() = default;

  virtual SequenceId GetSequenceId() = 0;

  // Runs `task` once on the sequence after every token in `sync_token_fences` is released (or
  // its wait dropped, when the token can never be released). `report_callback`, when set, is
  // told the time the task became ready, just before it runs.
  virtual void ScheduleTask(base::OnceClosure task, std::vector<SyncToken> sync_token_fences,
                            ReportingCallback report_callback) = 0;
  void ScheduleTask(base::OnceClosure task, std::vector<SyncToken> sync_token_fences) {
    ScheduleTask(std::move(task), std::move(sync_token_fences), ReportingCallback());
  }

  // As ScheduleTask; for work that may be held back while the sequence is busy.
  virtual void ScheduleOrRetainTask(base::OnceClosure task,
                                    std::vector<SyncToken> sync_token_fences) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_
