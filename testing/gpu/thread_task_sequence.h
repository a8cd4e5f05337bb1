#ifndef TESTING_GPU_THREAD_TASK_SEQUENCE_H_
#define TESTING_GPU_THREAD_TASK_SEQUENCE_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/gpu/command_buffer/service/command_buffer_task_executor.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"

namespace loom {

// A GPU sequence on another thread's runner, so that its user may block on it. Tests give no
// sync tokens. Appends "gpu task" to `log` as each task starts; the log is read by the test
// only while the thread is idle.
class ThreadTaskSequence : public gpu::SingleTaskSequence {
 public:
  ThreadTaskSequence(base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                     std::vector<std::string>* log)
      : task_runner_(std::move(task_runner)), log_(log) {}

  void ScheduleTask(base::OnceClosure task,
                    std::vector<gpu::SyncToken> sync_token_fences) override {
    CHECK(sync_token_fences.empty());
    task_runner_->PostTask(FROM_HERE,
                           base::BindOnce(
                               [](std::vector<std::string>* log, base::OnceClosure task) {
                                 log->push_back("gpu task");
                                 std::move(task).Run();
                               },
                               log_, std::move(task)));
  }

 private:
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::vector<std::string>* const log_;
};

// An executor whose sequences are ThreadTaskSequences on one runner.
class ThreadTaskExecutor : public gpu::CommandBufferTaskExecutor {
 public:
  ThreadTaskExecutor(base::scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                     std::vector<std::string>* log)
      : task_runner_(std::move(task_runner)), log_(log) {}

  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override {
    return std::make_unique<ThreadTaskSequence>(task_runner_, log_);
  }

 private:
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::vector<std::string>* const log_;
};

}  // namespace loom

#endif  // TESTING_GPU_THREAD_TASK_SEQUENCE_H_
