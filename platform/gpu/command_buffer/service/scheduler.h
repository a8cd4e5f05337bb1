#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/time/time.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/gpu_preferences.h"
#include "platform/gpu/sequence_id.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// Runs the tasks of its sequences, each sequence on its own task runner, one task at a time in
// the order scheduled; a task starts only once every sync token it waits for is released or
// its wait is dropped by the sync-point manager. Thread-safe. The sync-point manager must
// outlive the scheduler; the scheduler's state stays alive while tasks it posted are pending,
// so runners may outlive it. Once a sequence's runner drops or refuses a run (its thread
// stopped), the sequence's tasks are destroyed unrun, then and whenever scheduled after, as if
// on that thread, so that waits on them end and the objects they own end quietly.
class LOOM_PLATFORM_EXPORT Scheduler {
 public:
  Scheduler(SyncPointManager* sync_point_manager, const GpuPreferences& gpu_preferences);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  SequenceId CreateSequence(base::scoped_refptr<base::SingleThreadTaskRunner> task_runner);
  // Tasks still queued are destroyed unrun; a task running on another thread finishes.
  void DestroySequence(SequenceId sequence_id);

  // Ignored for an unknown or destroyed sequence (the task is destroyed unrun).
  void ScheduleTask(SequenceId sequence_id, base::OnceClosure closure,
                    std::vector<SyncToken> sync_token_fences, ReportingCallback report_callback);

  // Time tasks spent waiting for their tokens, from being scheduled to being ready, since the
  // last call, over all sequences.
  base::TimeDelta TakeTotalBlockingTime();

  SyncPointManager* sync_point_manager() const { return sync_point_manager_; }
  const GpuPreferences& gpu_preferences() const { return gpu_preferences_; }

 private:
  class State;

  SyncPointManager* const sync_point_manager_;
  const GpuPreferences gpu_preferences_;
  const base::scoped_refptr<State> state_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_SCHEDULER_H_
