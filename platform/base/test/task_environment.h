#ifndef PLATFORM_BASE_TEST_TASK_ENVIRONMENT_H_
#define PLATFORM_BASE_TEST_TASK_ENVIRONMENT_H_

#include <cstddef>
#include <memory>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/task/single_thread_task_runner.h"
#include "platform/base/test/test_mock_time_task_runner.h"
#include "platform/base/time/tick_clock.h"
#include "platform/base/time/time.h"

namespace base {

class ThreadTaskRunnerHandle;
namespace subtle {
class ScopedTimeClockOverrides;
}
namespace internal {
class SingleThreadTaskRunnerImpl;
}

namespace test {

// Gives a test's thread a task runner (the current default), a RunLoop and a thread pool,
// for the environment's lifetime. Pending tasks are destroyed with it.
//
// With MOCK_TIME the main runner is a TestMockTimeTaskRunner and time moves only through
// FastForwardBy and friends (or a RunLoop that has nothing ready to run). TimeTicks::Now()
// then reads the mock clock, and Time::Now() moves with it from the real time at the
// environment's start; only one such environment may exist at a time in the process. Thread-pool
// sequences are then further sequences on the same mock clock, run on the main thread in
// deadline and posting order, so that tests of several sequences are deterministic. Otherwise
// the main runner and the pool run on real time and real threads.
class TaskEnvironment {
 public:
  enum class TimeSource { DEFAULT, SYSTEM_TIME, MOCK_TIME };

  explicit TaskEnvironment(TimeSource time_source = TimeSource::DEFAULT);
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;
  ~TaskEnvironment();

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner();

  // Runs the main thread's ready tasks (with MOCK_TIME also the pool's) until none is ready.
  void RunUntilIdle();

  // MOCK_TIME only; see TestMockTimeTaskRunner.
  void FastForwardBy(TimeDelta delta);
  void FastForwardUntilNoTasksRemain();
  // Moves the mock clock without running anything.
  void AdvanceClock(TimeDelta delta);
  const TickClock* GetMockTickClock() const;
  size_t GetPendingMainThreadTaskCount() const;
  TimeDelta NextMainThreadPendingTaskDelay() const;
  // Another sequence on the mock clock, driven with the main thread's.
  scoped_refptr<TestMockTimeTaskRunner> CreateMockTimeSequence();

  // The mock clock's time with MOCK_TIME, else TimeTicks::Now().
  TimeTicks NowTicks() const;

 private:
  void InstallMockClockOverrides();
  TestMockTimeTaskRunner& mock_runner() const;

  scoped_refptr<TestMockTimeTaskRunner> mock_task_runner_;
  scoped_refptr<internal::SingleThreadTaskRunnerImpl> real_task_runner_;
  std::unique_ptr<ThreadTaskRunnerHandle> handle_;
  std::unique_ptr<subtle::ScopedTimeClockOverrides> time_overrides_;
};

}  // namespace test
}  // namespace base

#endif  // PLATFORM_BASE_TEST_TASK_ENVIRONMENT_H_
