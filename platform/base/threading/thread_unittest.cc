#include "platform/base/threading/thread.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/run_loop.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using test::kThreadTimeout;
using ::testing::ElementsAre;

// Records, from its own thread, where Init and CleanUp run relative to its tasks.
class RecordingThread : public Thread {
 public:
  RecordingThread() : Thread("RecordingThread") {}
  ~RecordingThread() override { Stop(); }

  void Record(const std::string& what) {
    AutoLock lock(lock_);
    log_.push_back(what);
  }
  std::vector<std::string> log() {
    AutoLock lock(lock_);
    return log_;
  }

 protected:
  void Init() override {
    Record(ThreadTaskRunnerHandle::Get() == task_runner() ? "init on runner" : "init");
  }
  void CleanUp() override { Record("cleanup"); }

 private:
  Lock lock_;
  std::vector<std::string> log_;
};

TEST(ThreadTest, RunsInitTasksThenCleanUpOnStop) {
  RecordingThread thread;
  Thread::Options options;
  options.stack_size = 256 * 1024;
  options.priority = ThreadPriority::kDisplay;
  ASSERT_TRUE(thread.StartWithOptions(options));
  ASSERT_TRUE(thread.WaitUntilThreadStarted());
  for (const char* name : {"a", "b"}) {
    thread.task_runner()->PostTask(
        FROM_HERE, BindOnce(&RecordingThread::Record, Unretained(&thread), std::string(name)));
  }
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_THAT(thread.log(), ElementsAre("init on runner", "a", "b", "cleanup"));
  // The runner outlives the thread but refuses work.
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] { ADD_FAILURE(); })));
}

TEST(ThreadTest, StopDropsDelayedTasksNotYetDue) {
  Thread thread("Dropper");
  ASSERT_TRUE(thread.Start());
  bool ran = false;
  thread.task_runner()->PostDelayedTask(FROM_HERE, BindOnce([](bool* ran) { *ran = true; }, &ran),
                                        Seconds(3600));
  thread.Stop();
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, HopAndReplyWithWaitableEvent) {
  Thread thread("Hop");
  ASSERT_TRUE(thread.Start());
  WaitableEvent done;
  bool ran_on_thread = false;
  thread.task_runner()->PostTask(
      FROM_HERE, BindOnce(
                     [](Thread* thread, bool* ran_on_thread, WaitableEvent* done) {
                       *ran_on_thread = thread->task_runner()->BelongsToCurrentThread();
                       done->Signal();
                     },
                     &thread, &ran_on_thread, &done));
  ASSERT_TRUE(done.TimedWait(kThreadTimeout));
  EXPECT_TRUE(ran_on_thread);
  EXPECT_FALSE(thread.task_runner()->BelongsToCurrentThread());
}

// Posts a task with `delay` to `thread` and waits for it: how long after the post it ran, or
// nothing if it did not run in time.
std::optional<TimeDelta> RunDelayed(Thread& thread, TimeDelta delay) {
  WaitableEvent done;
  const TimeTicks posted = TimeTicks::Now();
  TimeTicks ran;
  thread.task_runner()->PostDelayedTask(FROM_HERE,
                                        BindOnce(
                                            [](TimeTicks* ran, WaitableEvent* done) {
                                              *ran = TimeTicks::Now();
                                              done->Signal();
                                            },
                                            &ran, &done),
                                        delay);
  if (!done.TimedWait(kThreadTimeout)) return std::nullopt;
  return ran - posted;
}

TEST(ThreadTest, DelayedTaskRunsAfterItsDelay) {
  Thread thread("Delayed");
  ASSERT_TRUE(thread.Start());
  const std::optional<TimeDelta> waited = RunDelayed(thread, Milliseconds(30));
  ASSERT_TRUE(waited);
  EXPECT_GE(*waited, Milliseconds(30));
}

// A thread that has just run out of work is on its way to sleep: a task posted at once, one
// posted once it sleeps, and a delayed task posted around then must each run, and the delayed
// one no earlier than due.
TEST(ThreadTest, TasksPostedToAThreadGoingIdleRunWhenTheyArrive) {
  Thread thread("Idle");
  ASSERT_TRUE(thread.Start());
  for (TimeDelta pause : {TimeDelta(), Microseconds(10), Milliseconds(2)}) {
    SCOPED_TRACE(pause.InMicroseconds());
    WaitableEvent idle;
    thread.task_runner()->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&idle)));
    ASSERT_TRUE(idle.TimedWait(kThreadTimeout));
    const TimeTicks until = TimeTicks::Now() + pause;
    while (TimeTicks::Now() < until) {
    }
    WaitableEvent ran;
    thread.task_runner()->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&ran)));
    EXPECT_TRUE(ran.TimedWait(kThreadTimeout));

    const std::optional<TimeDelta> waited = RunDelayed(thread, Microseconds(300));
    ASSERT_TRUE(waited);
    EXPECT_GE(*waited, Microseconds(300));
  }
}

// A thread asleep until a far delayed task is due wakes for a nearer one posted later.
TEST(ThreadTest, ANearerDelayedTaskWakesAThreadWaitingForAFarOne) {
  Thread thread("FarAndNear");
  ASSERT_TRUE(thread.Start());
  thread.task_runner()->PostDelayedTask(FROM_HERE, BindOnce([] {}), Seconds(3600));
  const TimeTicks until = TimeTicks::Now() + Milliseconds(2);
  while (TimeTicks::Now() < until) {
  }
  const std::optional<TimeDelta> waited = RunDelayed(thread, Milliseconds(1));
  ASSERT_TRUE(waited);
  EXPECT_GE(*waited, Milliseconds(1));
}

// Immediate tasks run in posting order before delayed ones that fall due meanwhile; delayed
// tasks run by run time, and those due at the same time in posting order.
TEST(ThreadTest, ImmediateAndDelayedTasksKeepTheirOrder) {
  RecordingThread thread;
  ASSERT_TRUE(thread.Start());
  WaitableEvent hold;
  thread.task_runner()->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Wait, Unretained(&hold)));
  const struct {
    const char* name;
    TimeDelta delay;
  } kPosts[] = {{"late", Milliseconds(2)},
                {"x", TimeDelta()},
                {"early 1", Milliseconds(1)},
                {"y", -Milliseconds(1)},
                {"early 2", Milliseconds(1)}};
  for (const auto& post : kPosts) {
    thread.task_runner()->PostDelayedTask(
        FROM_HERE, BindOnce(&RecordingThread::Record, Unretained(&thread), std::string(post.name)),
        post.delay);
  }
  // Everything is due before the thread looks at its queue again.
  const TimeTicks until = TimeTicks::Now() + Milliseconds(3);
  while (TimeTicks::Now() < until) {
  }
  hold.Signal();
  WaitableEvent done;
  thread.task_runner()->PostDelayedTask(
      FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)), Milliseconds(3));
  ASSERT_TRUE(done.TimedWait(kThreadTimeout));
  EXPECT_THAT(thread.log(), ElementsAre("init on runner", "x", "y", "early 1", "early 2", "late"));
}

// Posters on several threads race the target thread going to sleep again and again: every
// task runs, none waits for a later post to wake the thread.
TEST(ThreadTest, RacingPostersNeverLeaveATaskAsleep) {
  constexpr int kPosters = 3;
  constexpr int kHops = 2000;
  Thread target("Target");
  ASSERT_TRUE(target.Start());
  std::vector<std::unique_ptr<Thread>> posters;
  std::vector<std::unique_ptr<WaitableEvent>> finished;
  for (int i = 0; i < kPosters; ++i) {
    posters.push_back(std::make_unique<Thread>("Poster"));
    ASSERT_TRUE(posters.back()->Start());
    finished.push_back(std::make_unique<WaitableEvent>());
  }
  for (int i = 0; i < kPosters; ++i) {
    // Each hop waits for the one before to run, so the target sleeps between most of them.
    posters[i]->task_runner()->PostTask(
        FROM_HERE, BindOnce(
                       [](SingleThreadTaskRunner* target, WaitableEvent* finished) {
                         for (int hop = 0; hop < kHops; ++hop) {
                           WaitableEvent ran;
                           target->PostTask(FROM_HERE,
                                            BindOnce(&WaitableEvent::Signal, Unretained(&ran)));
                           if (!ran.TimedWait(kThreadTimeout)) return;
                         }
                         finished->Signal();
                       },
                       Unretained(target.task_runner().get()), Unretained(finished[i].get())));
  }
  for (const auto& done : finished) EXPECT_TRUE(done->TimedWait(kThreadTimeout * 2));
}

TEST(ThreadTest, ReplyReachesTheMainThreadRunLoop) {
  test::TaskEnvironment env;
  Thread thread("Replier");
  ASSERT_TRUE(thread.Start());
  RunLoop run_loop;
  int reply = 0;
  thread.task_runner()->PostTask(
      FROM_HERE,
      BindOnce(
          [](scoped_refptr<SingleThreadTaskRunner> main, int* reply, RepeatingClosure quit) {
            main->PostTask(FROM_HERE, BindOnce(
                                          [](int* reply, RepeatingClosure quit) {
                                            *reply = 42;
                                            quit.Run();
                                          },
                                          reply, quit));
          },
          env.GetMainThreadTaskRunner(), &reply, run_loop.QuitClosure()));
  run_loop.Run();
  EXPECT_EQ(reply, 42);
}

}  // namespace
}  // namespace base
