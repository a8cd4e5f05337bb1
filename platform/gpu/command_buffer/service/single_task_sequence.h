#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_

#include <vector>

#include "platform/base/callback.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// One sequence of GPU work: tasks run one at a time, in the order scheduled.
class SingleTaskSequence {
 public:
  virtual ~SingleTaskSequence() = default;

  // Runs `task` once on the sequence after every token in `sync_token_fences` is released.
  virtual void ScheduleTask(base::OnceClosure task, std::vector<SyncToken> sync_token_fences) = 0;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SINGLE_TASK_SEQUENCE_H_
