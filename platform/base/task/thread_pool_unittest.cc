/*
 * Checks what callers may count on from the pool: order within a sequence, deadline order of
 * delayed tasks, one shared COM thread, and what still runs while a pool goes. Tasks on real
 * threads report through plain locals, and the test reads these only after an event signalled by a
 * later step, or after the pool is destroyed. The cases about a going pool build a
 * `ThreadPoolImpl` directly, so that they fix the number of workers and the moment of destruction.
 * The mock-time case needs no events, as the main thread runs everything itself.
 */
#include "platform/base/task/thread_pool.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/task/thread_pool_impl.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr TimeDelta kTimeout = test::kThreadTimeout;

TEST(ThreadPoolTest, AbsentUntilSomeoneCreatesIt) {
  EXPECT_EQ(ThreadPoolInstance::Get(), nullptr);
  {
    test::TaskEnvironment env;
    EXPECT_NE(ThreadPoolInstance::Get(), nullptr);
  }
  // The environment takes its pool along when it goes, so that no test inherits one from another.
  EXPECT_EQ(ThreadPoolInstance::Get(), nullptr);
}

TEST(ThreadPoolTest, SequenceRunsItsTasksInOrderOneAtATime) {
  test::TaskEnvironment env;
  scoped_refptr<SequencedTaskRunner> sequence = ThreadPool::CreateSequencedTaskRunner({MayBlock()});
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  bool on_sequence = true;
  for (int i = 0; i < 50; ++i) {
    sequence->PostTask(FROM_HERE,
                       BindOnce(
                           [](int i, std::vector<int>* order, std::atomic<int>* running,
                              bool* overlapped, bool* on_sequence, SequencedTaskRunner* sequence) {
                             *overlapped |= running->fetch_add(1) != 0;
                             *on_sequence &= sequence->RunsTasksInCurrentSequence() &&
                                             SequencedTaskRunnerHandle::Get() == sequence;
                             // The vector has no lock: it relies on the very rule under test, that
                             // tasks of one sequence never overlap.
                             order->push_back(i);
                             running->fetch_sub(1);
                           },
                           i, &order, &running, &overlapped, &on_sequence, sequence.get()));
  }
  // Posted behind the 50 tasks on the same sequence, so its signal means that all of them have
  // finished and their writes can be read here.
  WaitableEvent done;
  sequence->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)));
  ASSERT_TRUE(done.TimedWait(kTimeout));
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(on_sequence);
  // The main thread belongs to no sequence of the pool, so the runner must deny it.
  EXPECT_FALSE(sequence->RunsTasksInCurrentSequence());
}

TEST(ThreadPoolTest, GoingPoolRunsWhatIsReadyAndWhatThatPostsButRefusesLaterPosts) {
  std::atomic<int> ran{0};
  scoped_refptr<SequencedTaskRunner> sequence;
  // Nobody signals this, so the first task holds its sequence for the full 100 ms. It is declared
  // outside the block, like `ran`, because tasks still use both while the environment is being
  // destroyed.
  WaitableEvent never;
  {
    test::TaskEnvironment env;
    sequence = ThreadPool::CreateSequencedTaskRunner({});
    // Busy while the pool starts to go, with a task queued behind it that posts a follow-up.
    sequence->PostTask(FROM_HERE,
                       BindOnce([](WaitableEvent* never) { never->TimedWait(Milliseconds(100)); },
                                Unretained(&never)));
    sequence->PostTask(FROM_HERE,
                       BindOnce(
                           [](std::atomic<int>* ran) {
                             ++*ran;
                             SequencedTaskRunnerHandle::Get()->PostTask(
                                 FROM_HERE,
                                 BindOnce([](std::atomic<int>* ran) { ++*ran; }, Unretained(ran)));
                           },
                           Unretained(&ran)));
  }
  // One count from the queued task and one from its follow-up, which was posted while that task
  // still ran and so before the pool could find itself idle.
  EXPECT_EQ(ran.load(), 2);
  // The runner outlives the pool by holding a reference to the pool's core, which now answers
  // posts with false.
  EXPECT_FALSE(sequence->PostTask(FROM_HERE, BindOnce([] {})));
}

// Two sequences of a pool about to go, and what their tasks did.
class GoingPoolScene {
 public:
  // Takes the pool as an argument because it is never installed as the process's instance.
  explicit GoingPoolScene(ThreadPoolInstance& pool)
      : first(pool.CreateSequencedTaskRunner({})), second(pool.CreateSequencedTaskRunner({})) {}

  void Record(std::string entry) {
    // Pool workers and the test's own thread may both record, hence the lock.
    AutoLock hold(lock_);
    log_.push_back(std::move(entry));
  }
  std::vector<std::string> log() {
    AutoLock hold(lock_);
    return log_;
  }

  const scoped_refptr<SequencedTaskRunner> first;
  const scoped_refptr<SequencedTaskRunner> second;
  // Signalled just before the pool starts to go.
  WaitableEvent going;
  WaitableEvent done;
  // Assigned by a task on a pool worker. The test touches it only after the workers are joined,
  // and must join it before the scene dies, since destroying a joinable `std::thread` ends the
  // process.
  std::thread outsider;

 private:
  Lock lock_;
  std::vector<std::string> log_ GUARDED_BY(lock_);
};

// On `first`: as the pool goes, posts a delayed task to `second` and waits for it.
void WaitForADelayedTask(GoingPoolScene* scene) {
  ASSERT_TRUE(scene->going.TimedWait(kTimeout));
  auto delayed = [](GoingPoolScene* scene) {
    scene->Record("delayed");
    scene->done.Signal();
  };
  // The pool may find no ready task for these 20 ms, yet the caller still counts as running, so
  // the other worker stays, wakes at the deadline and runs this.
  scene->second->PostDelayedTask(FROM_HERE, BindOnce(delayed, scene), Milliseconds(20));
  if (scene->done.TimedWait(kTimeout)) scene->Record("waited");
}

// On `first`: runs until another thread has posted to `second` while the pool goes.
void RunWhileAnotherThreadPosts(GoingPoolScene* scene) {
  scene->outsider = std::thread([scene] {
    ASSERT_TRUE(scene->going.TimedWait(kTimeout));
    // Posts before signalling `done`: the task on `first` keeps running until then, so the pool
    // cannot have begun to refuse posts.
    scene->second->PostTask(FROM_HERE, BindOnce(&GoingPoolScene::Record, Unretained(scene),
                                                std::string("posted")));
    scene->done.Signal();
  });
  // May be recorded before or after "posted", as the two tasks run on different workers.
  if (scene->done.TimedWait(kTimeout)) scene->Record("running");
}

// On `second`: a task due long after the pool goes.
void PostATaskDueInAnHour(GoingPoolScene* scene) {
  auto record = [](GoingPoolScene* scene, std::string entry) { scene->Record(std::move(entry)); };
  // Records "dropped" when the closure bound to it is destroyed, whether it ran or not. A task
  // that did run would therefore leave both "ran" and "dropped", and the expected lone "dropped"
  // proves that it never ran.
  ScopedClosureRunner on_destruction(BindOnce(record, scene, std::string("dropped")));
  scene->second->PostDelayedTask(
      FROM_HERE,
      BindOnce([](GoingPoolScene* scene, ScopedClosureRunner) { scene->Record("ran"); }, scene,
               std::move(on_destruction)),
      Seconds(3600));
}

// A pool that goes runs every task that is ready, or becomes ready while a task still runs,
// however long that takes: a slow machine loses nothing. It drops only the delayed tasks not yet
// due once it is idle, and does not wait for them.
TEST(ThreadPoolTest, AGoingPoolRunsEverythingUntilIdleAndDropsOnlyDelayedTasksNotYetDue) {
  struct Case {
    const char* name;
    void (*task)(GoingPoolScene*);
    // Whether `task` runs on `first` or is called directly on the test's thread, before the pool
    // starts to go.
    bool on_first;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a running task waits for a delayed task", &WaitForADelayedTask, true,
       {"delayed", "waited"}},
      {"another thread posts while a task runs", &RunWhileAnotherThreadPosts, true,
       {"posted", "running"}},
      {"a task is due long after the pool goes", &PostATaskDueInAnHour, false, {"dropped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two workers, because a task that blocks on `first` takes one and the task it waits for on
    // `second` needs the other.
    auto pool = std::make_unique<internal::ThreadPoolImpl>("Going", 2);
    GoingPoolScene scene(*pool);
    if (c.on_first) {
      scene.first->PostTask(FROM_HERE, BindOnce(c.task, &scene));
    } else {
      c.task(&scene);
    }
    scene.going.Signal();
    // Returns once the workers are joined and the leftover delayed tasks destroyed, so no task
    // uses `scene` after this and the log is complete.
    pool.reset();
    // Only one of the cases starts this thread; in the others it is not joinable.
    if (scene.outsider.joinable()) scene.outsider.join();
    // Compares without order, since entries from two sequences may arrive either way round.
    EXPECT_THAT(scene.log(), UnorderedElementsAreArray(c.expected));
    EXPECT_FALSE(scene.first->PostTask(FROM_HERE, BindOnce([] {})));
  }
}

TEST(ThreadPoolTest, DelayedTasksOfASequenceRunInDeadlineOrder) {
  test::TaskEnvironment env;
  scoped_refptr<SequencedTaskRunner> sequence = ThreadPool::CreateSequencedTaskRunner({});
  std::vector<int> order;
  WaitableEvent done;
  auto record = [](std::vector<int>* order, int i) { order->push_back(i); };
  // Posted against deadline order: the task due at 20 ms goes in before the one due at 10 ms, so
  // running in posting order would give 2, 1.
  sequence->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 2), Milliseconds(20));
  sequence->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 1), Milliseconds(10));
  // Due last on the same sequence, so both records are in place when it signals.
  sequence->PostDelayedTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)),
                            Milliseconds(30));
  ASSERT_TRUE(done.TimedWait(kTimeout));
  EXPECT_THAT(order, ElementsAre(1, 2));
}

TEST(ThreadPoolTest, SharedComRunnerIsOneThread) {
  test::TaskEnvironment env;
  scoped_refptr<SingleThreadTaskRunner> a = ThreadPool::CreateCOMSTATaskRunner({});
  scoped_refptr<SingleThreadTaskRunner> b = ThreadPool::CreateCOMSTATaskRunner({});
  EXPECT_EQ(a, b);
  WaitableEvent done;
  bool belongs = false;
  a->PostTask(FROM_HERE, BindOnce(
                             [](SingleThreadTaskRunner* a, bool* belongs, WaitableEvent* done) {
                               *belongs = a->BelongsToCurrentThread() &&
                                          ThreadTaskRunnerHandle::Get() == a;
                               // Signalled after `*belongs` is written, so the main thread reads
                               // the finished value.
                               done->Signal();
                             },
                             a.get(), &belongs, &done));
  ASSERT_TRUE(done.TimedWait(kTimeout));
  EXPECT_TRUE(belongs);
}

TEST(ThreadPoolTest, MockTimeSequencesRunDeterministicallyOnTheMainThread) {
  test::TaskEnvironment env{test::TaskEnvironment::TimeSource::MOCK_TIME};
  std::vector<int> order;
  auto record = [](std::vector<int>* order, int i) { order->push_back(i); };
  scoped_refptr<SequencedTaskRunner> first = ThreadPool::CreateSequencedTaskRunner({MayBlock()});
  scoped_refptr<SequencedTaskRunner> second = ThreadPool::CreateSequencedTaskRunner({});
  // Posted first but due in a second, so it runs after the two immediate tasks. It shares its
  // deadline with the task that records 4 on another sequence, and the tie goes to the one posted
  // earlier.
  second->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 3), Seconds(1));
  first->PostTask(FROM_HERE, BindOnce(record, &order, 1));
  ThreadPool::PostTask(FROM_HERE, BindOnce(record, &order, 2));
  first->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 4), Seconds(1));
  // Advances exactly to the deadline, which must count as due for 3 and 4 to run.
  env.FastForwardBy(Seconds(1));
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4));
}

}  // namespace
}  // namespace base
