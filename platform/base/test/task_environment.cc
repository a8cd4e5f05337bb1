/*
 * Builds and tears down what a test's thread needs: a task runner, a run loop delegate, a thread
 * pool and, with mock time, replaced global clocks. The constructor fills one of two runner
 * members, and the other methods tell the mode by whether mock_task_runner_ is set. In mock mode
 * the pool hands out siblings of the main runner, so pool tasks land in the same queue that the
 * test drives. The global clock functions reach that queue's clock through an atomic pointer,
 * which is set before the overrides go in and cleared after they come out.
 */
#include "platform/base/test/task_environment.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/run_loop.h"
#include "platform/base/task/single_thread_task_runner_impl.h"
#include "platform/base/task/thread_pool.h"
#include "platform/base/task/thread_pool_impl.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/time/time_override.h"

namespace base::test {
namespace {

constexpr int kSystemTimeWorkers = 4;

// Puts every pool sequence on the mock clock of the main thread.
class MockTimeThreadPool : public ThreadPoolInstance {
 public:
  explicit MockTimeThreadPool(scoped_refptr<TestMockTimeTaskRunner> main_runner)
      : main_runner_(std::move(main_runner)) {}

  // The traits are ignored. Each call makes a new sequence, so tasks of two runners interleave by
  // run time but do not count as being on the same sequence.
  scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(const TaskTraits&) override {
    return main_runner_->CreateSiblingSequence();
  }

  scoped_refptr<SingleThreadTaskRunner> CreateCOMSTATaskRunner(
      const TaskTraits&, SingleThreadTaskRunnerThreadMode) override {
    // Callers share one sequence whatever thread mode they ask for; the lock keeps two threads
    // from each making one on first use.
    std::lock_guard<std::mutex> lock(lock_);
    if (!shared_com_runner_) shared_com_runner_ = main_runner_->CreateSiblingSequence();
    return shared_com_runner_;
  }

 private:
  const scoped_refptr<TestMockTimeTaskRunner> main_runner_;
  std::mutex lock_;
  scoped_refptr<TestMockTimeTaskRunner> shared_com_runner_;
};

// What the overridden clocks read while a MOCK_TIME environment lives. The origins are
// written before the clock is published.
std::atomic<const TickClock*> g_mock_clock{nullptr};
Time g_mock_time_origin;
TimeTicks g_mock_ticks_origin;

// The acquire load pairs with the release store in InstallMockClockOverrides, so a thread that
// sees the pointer also sees both origins. The pointer must not be null here.
TimeTicks MockTimeTicksNow() { return g_mock_clock.load(std::memory_order_acquire)->NowTicks(); }

Time MockTimeNow() { return g_mock_time_origin + (MockTimeTicksNow() - g_mock_ticks_origin); }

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
    InstallMockClockOverrides();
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
    // Runs while the clock overrides and the default runner are still in place, because destroying
    // a task may read the time or post.
    mock_task_runner_->ClearPendingTasks();
    RunLoop::UnregisterDelegateForCurrentThread(mock_task_runner_.get());
    // The overrides must go before the pointer is cleared, or a TimeTicks::Now() in between would
    // call through null.
    time_overrides_.reset();
    g_mock_clock.store(nullptr, std::memory_order_release);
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

// Pool and sibling tasks sit in the same queue but are not counted, since the count is per runner.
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

void TaskEnvironment::InstallMockClockOverrides() {
  g_mock_time_origin = subtle::TimeNowIgnoringOverride();
  g_mock_ticks_origin = mock_task_runner_->NowTicks();
  g_mock_clock.store(mock_task_runner_->GetMockTickClock(), std::memory_order_release);
  // Comes last: from here on TimeTicks::Now() goes through g_mock_clock, which must already be
  // set.
  time_overrides_ =
      std::make_unique<subtle::ScopedTimeClockOverrides>(&MockTimeNow, &MockTimeTicksNow);
}

// Stops a test that uses a mock-only method on real time, instead of letting it dereference null.
TestMockTimeTaskRunner& TaskEnvironment::mock_runner() const {
  CHECK(mock_task_runner_) << "needs TimeSource::MOCK_TIME";
  return *mock_task_runner_;
}

}  // namespace base::test
