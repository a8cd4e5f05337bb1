#include "platform/base/test/task_environment.h"

#include <mutex>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/run_loop.h"
#include "platform/base/task/single_thread_task_runner_impl.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/task/thread_pool_impl.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base::test {
namespace {

constexpr int kSystemTimeWorkers = 4;

// Puts every pool sequence on the mock clock of the main thread.
class MockTimeThreadPool : public ThreadPoolInstance {
 public:
  explicit MockTimeThreadPool(scoped_refptr<TestMockTimeTaskRunner> main_runner)
      : main_runner_(std::move(main_runner)) {}

  scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(const TaskTraits&) override {
    return main_runner_->CreateSiblingSequence();
  }

  scoped_refptr<SingleThreadTaskRunner> CreateCOMSTATaskRunner(
      const TaskTraits&, SingleThreadTaskRunnerThreadMode) override {
    std::lock_guard<std::mutex> lock(lock_);
    if (!shared_com_runner_) shared_com_runner_ = main_runner_->CreateSiblingSequence();
    return shared_com_runner_;
  }

 private:
  const scoped_refptr<TestMockTimeTaskRunner> main_runner_;
  std::mutex lock_;
  scoped_refptr<TestMockTimeTaskRunner> shared_com_runner_;
};

}  // namespace

TaskEnvironment::TaskEnvironment(TimeSource time_source) {
  CHECK(!ThreadTaskRunnerHandle::IsSet()) << "this thread already runs tasks";
  CHECK(!ThreadPoolInstance::Get()) << "a thread pool already exists";
  scoped_refptr<SingleThreadTaskRunner> main_runner;
  if (time_source == TimeSource::MOCK_TIME) {
    mock_task_runner_ = MakeRefCounted<TestMockTimeTaskRunner>();
    RunLoop::RegisterDelegateForCurrentThread(mock_task_runner_.get());
    ThreadPoolInstance::Set(std::make_unique<MockTimeThreadPool>(mock_task_runner_));
    main_runner = mock_task_runner_;
  } else {
    real_task_runner_ =
        MakeRefCounted<internal::SingleThreadTaskRunnerImpl>(internal::CurrentSequenceId());
    RunLoop::RegisterDelegateForCurrentThread(real_task_runner_.get());
    ThreadPoolInstance::Set(
        std::make_unique<internal::ThreadPoolImpl>("TaskEnvironment", kSystemTimeWorkers));
    main_runner = real_task_runner_;
  }
  handle_ = std::make_unique<ThreadTaskRunnerHandle>(std::move(main_runner));
}

TaskEnvironment::~TaskEnvironment() {
  // The pool first: its last tasks may still post to the main thread.
  ThreadPoolInstance::Set(nullptr);
  if (mock_task_runner_) {
    mock_task_runner_->ClearPendingTasks();
    RunLoop::UnregisterDelegateForCurrentThread(mock_task_runner_.get());
  } else {
    real_task_runner_->Shutdown();
    RunLoop::UnregisterDelegateForCurrentThread(real_task_runner_.get());
  }
  handle_.reset();
}

scoped_refptr<SingleThreadTaskRunner> TaskEnvironment::GetMainThreadTaskRunner() {
  if (mock_task_runner_) return mock_task_runner_;
  return real_task_runner_;
}

void TaskEnvironment::RunUntilIdle() {
  if (mock_task_runner_) {
    mock_task_runner_->RunUntilIdle();
  } else {
    RunLoop().RunUntilIdle();
  }
}

void TaskEnvironment::FastForwardBy(TimeDelta delta) { mock_runner().FastForwardBy(delta); }

void TaskEnvironment::FastForwardUntilNoTasksRemain() {
  mock_runner().FastForwardUntilNoTasksRemain();
}

void TaskEnvironment::AdvanceClock(TimeDelta delta) { mock_runner().AdvanceMockTickClock(delta); }

const TickClock* TaskEnvironment::GetMockTickClock() const {
  return mock_runner().GetMockTickClock();
}

size_t TaskEnvironment::GetPendingMainThreadTaskCount() const {
  return mock_runner().GetPendingTaskCount();
}

TimeDelta TaskEnvironment::NextMainThreadPendingTaskDelay() const {
  return mock_runner().NextPendingTaskDelay();
}

scoped_refptr<TestMockTimeTaskRunner> TaskEnvironment::CreateMockTimeSequence() {
  return mock_runner().CreateSiblingSequence();
}

TimeTicks TaskEnvironment::NowTicks() const {
  return mock_task_runner_ ? mock_task_runner_->NowTicks() : TimeTicks::Now();
}

TestMockTimeTaskRunner& TaskEnvironment::mock_runner() const {
  CHECK(mock_task_runner_) << "needs TimeSource::MOCK_TIME";
  return *mock_task_runner_;
}

}  // namespace base::test
