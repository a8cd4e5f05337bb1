#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GPU_TASK_SCHEDULER_HELPER_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GPU_TASK_SCHEDULER_HELPER_H_

#include <memory>
#include <vector>

#include "platform/base/callback.h"
#include "platform/base/platform_export.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/sequence_id.h"
#include "platform/gpu/sync_token.h"

namespace gpu {

// A display's GPU task sequence: the work it schedules runs there in hand-over order.
class LOOM_PLATFORM_EXPORT GpuTaskSchedulerHelper {
 public:
  explicit GpuTaskSchedulerHelper(std::unique_ptr<SingleTaskSequence> task_sequence);
  // Over a new sequence of `command_buffer_task_executor`.
  explicit GpuTaskSchedulerHelper(CommandBufferTaskExecutor* command_buffer_task_executor);
  GpuTaskSchedulerHelper(const GpuTaskSchedulerHelper&) = delete;
  GpuTaskSchedulerHelper& operator=(const GpuTaskSchedulerHelper&) = delete;
  ~GpuTaskSchedulerHelper();

  // Runs `callback` once on the sequence after every token in `sync_tokens` is released;
  // `report_callback`, when set, is told when the task became ready.
  void ScheduleGpuTask(base::OnceClosure callback, std::vector<SyncToken> sync_tokens,
                       ReportingCallback report_callback = ReportingCallback());
  // The same sequence, for work that may be held back while it is busy.
  void ScheduleOrRetainGpuTask(base::OnceClosure callback, std::vector<SyncToken> sync_tokens);

  SequenceId GetSequenceId() const { return task_sequence_->GetSequenceId(); }
  SingleTaskSequence* GetTaskSequence() const { return task_sequence_.get(); }

 private:
  const std::unique_ptr<SingleTaskSequence> task_sequence_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GPU_TASK_SCHEDULER_HELPER_H_
