/*
 * Exercises the scheduler on three real threads that share one sync-point manager. Stream pairs a
 * sequence with the client state whose tokens its tasks release. The usual test queues a release
 * held behind an event, queues a waiter on its token, then signals the event and watches the
 * outcome through timed waits. Tasks carry raw pointers to the test's locals, so a test must see
 * them finished or destroyed before those locals die; flushes and declaration order serve that.
 */
#include "platform/gpu/command_buffer/service/scheduler.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/threading/thread.h"
#include "platform/gpu/command_buffer/service/gpu_task_scheduler_helper.h"
#include "platform/gpu/command_buffer/service/scheduler_sequence.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"

namespace gpu {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// A stream of sync tokens released by tasks of its own sequence.
struct Stream {
  // The state is created with the sequence's id, so `sequence` has to be declared, and thus built,
  // before `state`. Inside the initializers `id` is the parameter, so it does not matter that the
  // member comes last.
  Stream(Scheduler* scheduler, SyncPointManager* manager,
         base::scoped_refptr<base::SingleThreadTaskRunner> runner, uint64_t id)
      : sequence(std::make_unique<SchedulerSequence>(scheduler, std::move(runner), false)),
        state(manager->CreateSyncPointClientState(CommandBufferNamespace::kInProcess,
                                                  CommandBufferId::FromUnsafeValue(id),
                                                  sequence->GetSequenceId())),
        id(id) {}
  // The sequence goes first, which throws away its unstarted tasks and lets a running one finish;
  // only then is the state they release through destroyed. The state is null when a test has
  // destroyed it itself.
  ~Stream() {
    sequence.reset();
    if (state) state->Destroy();
  }

  // Only names a release count. It neither queues nor promises the release, so tests can ask for
  // counts that never come.
  SyncToken Token(uint64_t release) const {
    return SyncToken(CommandBufferNamespace::kInProcess, CommandBufferId::FromUnsafeValue(id),
                     release);
  }
  // Queues a task that blocks until `go` is signalled, then releases `release`.
  void QueueRelease(base::WaitableEvent* go, uint64_t release, base::WaitableEvent* done) {
    // The closure holds its own reference to the state, but `go` and `done` are raw pointers and
    // must outlive the task.
    sequence->ScheduleTask(
        base::BindOnce(
            [](base::scoped_refptr<SyncPointClientState> state, base::WaitableEvent* go,
               uint64_t release, base::WaitableEvent* done) {
              // The wait is bounded so that a forgotten signal fails the test instead of blocking
              // the thread for good; the release goes ahead either way.
              EXPECT_TRUE(go->TimedWait(kTimeout));
              state->ReleaseFenceSync(release);
              // Signalled after the release, so whoever sees `done` knows the token has been
              // released.
              if (done) done->Signal();
            },
            state, go, release, done),
        {});
  }

  std::unique_ptr<SchedulerSequence> sequence;
  base::scoped_refptr<SyncPointClientState> state;
  const uint64_t id;
};

class SchedulerTest : public testing::Test {
 protected:
  SchedulerTest() {
    for (base::Thread* thread : {&thread_a_, &thread_b_, &thread_c_}) EXPECT_TRUE(thread->Start());
  }
  // Stopping the threads in the destructor's body, before members are destroyed, means no task
  // still runs on them when the scheduler and the manager go.
  ~SchedulerTest() override {
    for (base::Thread* thread : {&thread_a_, &thread_b_, &thread_c_}) thread->Stop();
  }

  // Does not keep the event alive: it must outlive the closure.
  static base::OnceClosure Signal(base::WaitableEvent* event) {
    return base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(event));
  }

  // Declared before the scheduler, which keeps a pointer to it, so that it is destroyed after the
  // scheduler.
  SyncPointManager manager_;
  Scheduler scheduler_{&manager_, GpuPreferences()};
  base::Thread thread_a_{"gpu a"};
  base::Thread thread_b_{"gpu b"};
  base::Thread thread_c_{"gpu c"};
};

// Releases the two tokens in both orders, so that a scheduler heeding only the first or only the
// last token in the list fails one of the rounds.
TEST_F(SchedulerTest, TaskWaitingOnTwoSequencesRunsOnlyAfterBothRelease) {
  for (const bool a_first : {true, false}) {
    SCOPED_TRACE(a_first);
    Stream a(&scheduler_, &manager_, thread_a_.task_runner(), 1);
    Stream b(&scheduler_, &manager_, thread_b_.task_runner(), 2);
    SchedulerSequence waiter(&scheduler_, thread_c_.task_runner(), false);
    // Declared after the streams, these events are destroyed before them, so the flushes at the
    // end of the round must come first.
    base::WaitableEvent go_a, go_b, a_done, b_done, waiter_ran;
    a.QueueRelease(&go_a, 1, &a_done);
    b.QueueRelease(&go_b, 1, &b_done);
    std::atomic<bool> ran{false};
    waiter.ScheduleTask(base::BindOnce(
                            [](std::atomic<bool>* ran, base::WaitableEvent* event) {
                              *ran = true;
                              event->Signal();
                            },
                            &ran, &waiter_ran),
                        {a.Token(1), b.Token(1)});

    (a_first ? go_a : go_b).Signal();
    ASSERT_TRUE((a_first ? a_done : b_done).TimedWait(kTimeout));
    // One token is released by now and the other still held: with `a_first` true, a's release 1 is
    // made while b's task blocks on `go_b`.
    EXPECT_FALSE(ran);
    (a_first ? go_b : go_a).Signal();
    ASSERT_TRUE(waiter_ran.TimedWait(kTimeout));
    EXPECT_TRUE(manager_.IsSyncTokenReleased(a.Token(1)));
    EXPECT_TRUE(manager_.IsSyncTokenReleased(b.Token(1)));
    // The releasing tasks may still be signalling their events.
    thread_a_.FlushForTesting();
    thread_b_.FlushForTesting();
  }
}

// Tasks 0 to 9 may run at once; tasks 10 to 299 can run only after `go`. The order must be the
// same on both sides of that pause.
TEST_F(SchedulerTest, TasksOfOneSequenceRunOnceInHandOverOrder) {
  Stream blocker(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  SchedulerSequence sequence(&scheduler_, thread_b_.task_runner(), false);
  base::WaitableEvent go, done;
  blocker.QueueRelease(&go, 1, nullptr);
  // Needs no lock: the tasks that append to it belong to one sequence, and the test reads it only
  // after `done`.
  std::vector<int> order;
  constexpr int kTasks = 300;
  for (int i = 0; i < kTasks; ++i) {
    // The tenth task waits on the blocker: the ones behind it wait too.
    std::vector<SyncToken> tokens;
    if (i == 10) tokens.push_back(blocker.Token(1));
    sequence.ScheduleTask(
        base::BindOnce([](std::vector<int>* order, int i) { order->push_back(i); }, &order, i),
        std::move(tokens));
  }
  // Queued last, so its signal means that the 300 tasks before it have run.
  sequence.ScheduleTask(Signal(&done), {});
  go.Signal();
  ASSERT_TRUE(done.TimedWait(kTimeout));
  // The size shows a lost or repeated task. It is an assertion that ends the test, since the loop
  // below would otherwise index past the end of a short vector.
  ASSERT_EQ(order.size(), static_cast<size_t>(kTasks));
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[i], i);
}

// Waits that nothing can satisfy are dropped: the waiter runs instead of hanging.
TEST_F(SchedulerTest, ImpossibleWaitsAreDropped) {
  struct Case {
    const char* name;
    // Sets the stream up and returns the token to wait on.
    SyncToken (*token)(Stream& stream, base::WaitableEvent* go);
  };
  const Case cases[] = {
      {"release count never reached",
       [](Stream& stream, base::WaitableEvent* go) {
         // The sequence releases count 1 and then has no work left that could reach 5, so a wait
         // for 5 has to end. Signalling `go` at once keeps the releasing task from sitting out its
         // timeout.
         stream.QueueRelease(go, 1, nullptr);
         go->Signal();
         return stream.Token(5);
       }},
      {"no earlier work on the releasing sequence",
       [](Stream& stream, base::WaitableEvent*) { return stream.Token(1); }},
      {"stream destroyed",
       [](Stream& stream, base::WaitableEvent*) {
         // Clearing the pointer after destroying the state keeps the Stream destructor from
         // destroying it a second time.
         stream.state->Destroy();
         stream.state = nullptr;
         return stream.Token(1);
       }},
      {"unknown stream",
       [](Stream& stream, base::WaitableEvent*) {
         // The only stream in this test has id 1, so 999 names none.
         return SyncToken(CommandBufferNamespace::kInProcess, CommandBufferId::FromUnsafeValue(999),
                          1);
       }},
      {"other namespace",
       [](Stream& stream, base::WaitableEvent*) {
         // The id is that of a live stream but the namespace is not, so a lookup by id alone would
         // find the wrong stream.
         return SyncToken(CommandBufferNamespace::kGpuIo,
                          CommandBufferId::FromUnsafeValue(stream.id), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
    SchedulerSequence waiter(&scheduler_, thread_b_.task_runner(), false);
    base::WaitableEvent go, ran;
    // Must come before the waiter is scheduled: by then the releasing task is queued, or the state
    // already destroyed, as the case requires.
    const SyncToken token = c.token(stream, &go);
    waiter.ScheduleTask(Signal(&ran), {token});
    EXPECT_TRUE(ran.TimedWait(kTimeout));
  }
}

TEST_F(SchedulerTest, WaitIsDroppedWhenTheReleasingSequenceIsDestroyed) {
  // The releasing sequence's only task is stuck behind a token that comes later.
  Stream gate(&scheduler_, &manager_, thread_c_.task_runner(), 3);
  Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  SchedulerSequence waiter(&scheduler_, thread_b_.task_runner(), false);
  base::WaitableEvent go_gate, ran;
  gate.QueueRelease(&go_gate, 1, nullptr);
  // This task gives the stream's sequence earlier work. Without it the wait below would be dropped
  // at once, as in the "no earlier work" case, and the destruction would not be what ends it.
  stream.sequence->ScheduleTask(base::BindOnce([] { ADD_FAILURE() << "ran after destruction"; }),
                                {gate.Token(1)});
  waiter.ScheduleTask(Signal(&ran), {stream.Token(1)});
  EXPECT_FALSE(ran.IsSignaled());
  // Destroys the sequence alone and leaves the client state in place, so it is the loss of the
  // sequence that ends the wait.
  stream.sequence.reset();
  EXPECT_TRUE(ran.TimedWait(kTimeout));
  go_gate.Signal();
  // The gate's task still waits on `go_gate`; let it finish before the event dies.
  thread_c_.FlushForTesting();
}

// The second task waits for a release that only the third would make. Tasks of a sequence run in
// order, so honouring the wait would block both for good.
TEST_F(SchedulerTest, WaitOnItsOwnLaterReleaseIsDropped) {
  Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  base::WaitableEvent ran;
  stream.sequence->ScheduleTask(base::BindOnce([] {}), {});
  stream.sequence->ScheduleTask(Signal(&ran), {stream.Token(1)});
  stream.sequence->ScheduleTask(
      base::BindOnce(&SyncPointClientState::ReleaseFenceSync, stream.state, uint64_t{1}), {});
  EXPECT_TRUE(ran.TimedWait(kTimeout));
}

TEST_F(SchedulerTest, DestroyingASequenceRunsNoneOfItsQueuedTasks) {
  Stream gate(&scheduler_, &manager_, thread_c_.task_runner(), 3);
  base::WaitableEvent go_gate;
  gate.QueueRelease(&go_gate, 1, nullptr);
  auto sequence = std::make_unique<SchedulerSequence>(&scheduler_, thread_a_.task_runner(), false);
  // Lives inside a task's closure, so its destructor counts closures destroyed, whether or not
  // they ran.
  struct Counted {
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() { ++*destroyed; }
    int* destroyed;
  };
  int destroyed = 0;
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i) {
    // Only the first task waits on the gate, but order holds the other 19 behind it, so none can
    // start before the sequence is destroyed.
    sequence->ScheduleTask(
        base::BindOnce([](std::atomic<int>* ran, Counted*) { ++*ran; }, &ran,
                       base::Owned(std::make_unique<Counted>(&destroyed))),
        i == 0 ? std::vector<SyncToken>{gate.Token(1)} : std::vector<SyncToken>{});
  }
  // The closures are destroyed before this returns, which is why the count is checked with no
  // wait.
  sequence.reset();
  EXPECT_EQ(destroyed, 20);
  // Opening the gate now gives a dropped task its chance to run by mistake, which `ran` would
  // show.
  go_gate.Signal();
  thread_a_.FlushForTesting();
  thread_c_.FlushForTesting();
  EXPECT_EQ(ran, 0);
}

// A sequence whose thread stopped: its tasks are destroyed unrun, those queued once the runner
// refuses their run and later ones at once, as if on that thread, so that what they own and
// what their waiters wait for ends where it would have.
TEST_F(SchedulerTest, TasksOfAStoppedThreadAreDroppedAsIfOnThatThread) {
  // The checker belongs to the thread that constructs the object, and the destructor verifies that
  // destruction counts as happening there, even once that thread has stopped.
  struct MadeOnTheThread {
    explicit MadeOnTheThread(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~MadeOnTheThread() {
      EXPECT_TRUE(checker.CalledOnValidSequence());
      ++*destroyed;
    }
    base::SequenceChecker checker;
    std::atomic<int>* destroyed;
  };
  Stream gate(&scheduler_, &manager_, thread_c_.task_runner(), 3);
  base::WaitableEvent go_gate;
  gate.QueueRelease(&go_gate, 1, nullptr);
  SchedulerSequence sequence(&scheduler_, thread_a_.task_runner(), false);
  std::atomic<int> destroyed{0};
  std::vector<std::unique_ptr<MadeOnTheThread>> objects;
  base::WaitableEvent made;
  // The objects have to be made by a task on thread a, or their checkers would belong to the
  // test's thread.
  sequence.ScheduleTask(base::BindOnce(
                            [](std::vector<std::unique_ptr<MadeOnTheThread>>* objects,
                               std::atomic<int>* destroyed, base::WaitableEvent* made) {
                              for (int i = 0; i < 3; ++i)
                                objects->push_back(std::make_unique<MadeOnTheThread>(destroyed));
                              made->Signal();
                            },
                            &objects, &destroyed, &made),
                        {});
  ASSERT_TRUE(made.TimedWait(kTimeout));
  std::atomic<int> ran{0};
  // Moves the object into the closure, so an index can be used only once.
  auto owning = [&](int i) {
    return base::BindOnce([](std::atomic<int>* ran, MadeOnTheThread*) { ++*ran; }, &ran,
                          base::Owned(std::move(objects[i])));
  };
  // Held by the gate, so it is still queued when thread a stops.
  sequence.ScheduleTask(owning(0), {gate.Token(1)});
  // A release the stopped thread will never make: the wait on it ends when its task is dropped.
  Stream stopped(&scheduler_, &manager_, thread_a_.task_runner(), 4);
  stopped.sequence->ScheduleTask(
      base::BindOnce(&SyncPointClientState::ReleaseFenceSync, stopped.state, uint64_t{1}),
      {gate.Token(1)});
  SchedulerSequence waiter(&scheduler_, thread_b_.task_runner(), false);
  base::WaitableEvent waiter_ran;
  waiter.ScheduleTask(Signal(&waiter_ran), {stopped.Token(1)});
  thread_a_.Stop();
  // Queued behind the task that waits on the gate, so no run has been refused yet and nothing is
  // destroyed at this point.
  sequence.ScheduleTask(owning(1), {});
  EXPECT_EQ(destroyed, 0);
  // The wait ends on the gate's thread, whose run the stopped thread refuses.
  go_gate.Signal();
  const base::TimeTicks give_up = base::TimeTicks::Now() + kTimeout;
  // Polls because the tasks are dropped on another thread and signal no event. Two are expected:
  // the objects of `owning(0)` and `owning(1)`.
  while (destroyed < 2 && base::TimeTicks::Now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(destroyed, 2) << "the dropped tasks' objects were not destroyed";
  // Release 1 was never made; the waiter runs because the task that would have made it was
  // dropped.
  EXPECT_TRUE(waiter_ran.TimedWait(kTimeout));
  // The refusal is known by now, so the task is destroyed before ScheduleTask returns and the
  // count is 3 without waiting.
  sequence.ScheduleTask(owning(2), {});
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(ran, 0);
}

TEST_F(SchedulerTest, ReportCallbackGetsTheReadyTimeAndBlockingTimeIsTaken) {
  Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  SchedulerSequence waiter(&scheduler_, thread_b_.task_runner(), false);
  base::WaitableEvent go, ran;
  stream.QueueRelease(&go, 1, nullptr);
  // Written by the reporting callback and read here without a lock, so the callback must have run
  // before the task signals `ran`.
  base::TimeTicks ready;
  const base::TimeTicks before = base::TimeTicks::Now();
  waiter.ScheduleTask(
      Signal(&ran), {stream.Token(1)},
      base::BindOnce([](base::TimeTicks* out, base::TimeTicks time) { *out = time; }, &ready));
  go.Signal();
  ASSERT_TRUE(ran.TimedWait(kTimeout));
  EXPECT_GE(ready, before);
  EXPECT_LE(ready, base::TimeTicks::Now());
  // Taking the total also clears it, so a second call with no new waits gives zero.
  EXPECT_GT(scheduler_.TakeTotalBlockingTime(), base::TimeDelta());
  EXPECT_EQ(scheduler_.TakeTotalBlockingTime(), base::TimeDelta());
}

// True means the callback will be posted to the given runner once the token is released; false
// means there is nothing to wait for.
TEST_F(SchedulerTest, WaitNonThreadSafePostsToTheRunnerOrRefuses) {
  Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  base::WaitableEvent go, ran;
  stream.QueueRelease(&go, 1, nullptr);
  EXPECT_TRUE(manager_.WaitNonThreadSafe(stream.Token(1), SequenceId(), UINT32_MAX,
                                         thread_b_.task_runner(), Signal(&ran)));
  // The releasing task is still blocked on `go`, so the wait above was accepted for a token truly
  // pending.
  EXPECT_FALSE(manager_.IsSyncTokenReleased(stream.Token(1)));
  go.Signal();
  ASSERT_TRUE(ran.TimedWait(kTimeout));
  EXPECT_TRUE(manager_.IsSyncTokenReleased(stream.Token(1)));
  // Released already: nothing to wait for.
  EXPECT_FALSE(manager_.WaitNonThreadSafe(stream.Token(1), SequenceId(), UINT32_MAX,
                                          thread_b_.task_runner(), base::BindOnce([] {})));
}

// Releasing 2 after 3 must not lower the count: it stays at 3, so 1 and 3 are released and 4 is
// not.
TEST_F(SchedulerTest, ReleaseCoversEveryEarlierCount) {
  Stream stream(&scheduler_, &manager_, thread_a_.task_runner(), 1);
  stream.state->ReleaseFenceSync(3);
  stream.state->ReleaseFenceSync(2);
  EXPECT_TRUE(stream.state->IsFenceSyncReleased(1));
  EXPECT_TRUE(stream.state->IsFenceSyncReleased(3));
  EXPECT_FALSE(stream.state->IsFenceSyncReleased(4));
}

// The two forms must share one sequence; on separate ones the 2 could overtake the 1, or `done`
// could be signalled before both.
TEST_F(SchedulerTest, HelperSchedulesBothFormsOnItsSequence) {
  CommandBufferTaskExecutor executor(GpuPreferences(), GpuFeatureInfo(), &manager_, &scheduler_,
                                     thread_a_.task_runner(), /*shared_image_manager=*/nullptr);
  GpuTaskSchedulerHelper helper(&executor);
  EXPECT_FALSE(helper.GetSequenceId().is_null());
  EXPECT_EQ(helper.GetSequenceId(), helper.GetTaskSequence()->GetSequenceId());
  std::vector<int> order;
  base::WaitableEvent done;
  helper.ScheduleGpuTask(base::BindOnce([](std::vector<int>* o) { o->push_back(1); }, &order), {});
  helper.ScheduleOrRetainGpuTask(
      base::BindOnce([](std::vector<int>* o) { o->push_back(2); }, &order), {});
  helper.ScheduleGpuTask(Signal(&done), {});
  ASSERT_TRUE(done.TimedWait(kTimeout));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace gpu
