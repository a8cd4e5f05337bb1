/*
 * Drives RunOn through its outcomes against real threads: the task runs, the runner drops it, it
 * is not started in time, or it is still running at the timeout. Flags set by the task and by the
 * destructor of its bound state show what happened, and when, relative to RunOn's return.
 */
#include "platform/base/test/run_on.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"

namespace base::test {
namespace {

constexpr TimeDelta kRunOnShortWait = Milliseconds(100);

// Sets its flag when destroyed, to tell when a task's bound state is gone.
class RunOnBoundWitness {
 public:
  explicit RunOnBoundWitness(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
  ~RunOnBoundWitness() { *destroyed_ = true; }

 private:
  std::atomic<bool>* destroyed_;
};

TEST(RunOnTest, RunsTheTaskOnTheRunnerAndReturnsOnceItRan) {
  Thread thread("runner");
  ASSERT_TRUE(thread.Start());
  std::thread::id ran_on;
  EXPECT_TRUE(
      RunOn(thread.task_runner().get(),
            BindOnce([](std::thread::id* id) { *id = std::this_thread::get_id(); }, &ran_on)));
  EXPECT_NE(ran_on, std::thread::id());
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

// The stopped thread's runner does not run the task; destroying the posted closure wakes the
// waiter through the handoff's Drop.
TEST(RunOnTest, ATaskTheRunnerDropsFailsAtOnceWithItsBoundStateGone) {
  Thread thread("stopped");
  ASSERT_TRUE(thread.Start());
  // Taken before Stop, so the test still holds a runner to post to afterwards.
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();
  thread.Stop();
  std::atomic<bool> destroyed = false;
  bool ran = false;
  const TimeTicks start = TimeTicks::Now();
  EXPECT_FALSE(RunOn(runner.get(),
                     BindOnce([](bool* ran, RunOnBoundWitness*) { *ran = true; }, &ran,
                              Owned(std::make_unique<RunOnBoundWitness>(&destroyed))),
                     Seconds(10)));
  // Well under the 10 second timeout, so the failure came from the drop and not from the wait
  // running out.
  EXPECT_LT(TimeTicks::Now() - start, Seconds(5));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(destroyed);
}

// The case that left a task holding the returned caller's frame.
TEST(RunOnTest, ATaskNotStartedInTimeNeverRuns) {
  Thread thread("busy");
  ASSERT_TRUE(thread.Start());
  // Keeps the runner's only thread blocked, so the task posted next stays queued past the short
  // wait.
  WaitableEvent release;
  thread.task_runner()->PostTask(
      FROM_HERE, BindOnce([](WaitableEvent* release) { release->Wait(); }, Unretained(&release)));
  std::atomic<bool> ran = false;
  std::atomic<bool> destroyed = false;
  EXPECT_FALSE(RunOn(thread.task_runner().get(),
                     BindOnce([](std::atomic<bool>* ran, RunOnBoundWitness*) { *ran = true; }, &ran,
                              Owned(std::make_unique<RunOnBoundWitness>(&destroyed))),
                     kRunOnShortWait));
  // Checked while the runner is still blocked: the waiter itself took back the task and destroyed
  // it before RunOn returned.
  EXPECT_TRUE(destroyed);
  release.Signal();
  thread.Stop();
  EXPECT_FALSE(ran);
}

TEST(RunOnTest, ATaskRunningAtTheTimeoutIsWaitedForAndStillFails) {
  Thread thread("slow");
  ASSERT_TRUE(thread.Start());
  ScopedLogCapture log;
  std::atomic<bool> started = false;
  std::atomic<bool> finished = false;
  // The wait must end while the task runs. A task the runner was too slow to start never runs,
  // so a longer wait is tried.
  for (TimeDelta timeout = Milliseconds(100); !started; timeout *= 2) {
    // The timeout doubles from 100 ms, so the last one tried is 51.2 s; the next, 102.4 s, exceeds
    // the 90 s limit and fails here.
    ASSERT_LT(timeout, kThreadTimeout) << "the runner never started the task";
    // Runs until the wait reports it still running: past the timeout, whenever it started.
    EXPECT_FALSE(RunOn(
        thread.task_runner().get(),
        BindOnce(
            [](ScopedLogCapture* log, std::atomic<bool>* started, std::atomic<bool>* finished) {
              *started = true;
              // Ends the task even if the expected log line never appears.
              const TimeTicks give_up = TimeTicks::Now() + kThreadTimeout;
              while (!log->Contains("still running") && TimeTicks::Now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
              *finished = true;
            },
            &log, &started, &finished),
        timeout));
  }
  // RunOn returned false, yet only after the task had set this as its last step.
  EXPECT_TRUE(finished);
  EXPECT_TRUE(log.Contains("still running"));
}

}  // namespace
}  // namespace base::test
