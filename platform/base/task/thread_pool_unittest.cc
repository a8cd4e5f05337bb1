#include "platform/base/task/thread_pool.h"

#include <atomic>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/base/threading/thread_task_runner_handle.h"

namespace base {
namespace {

using ::testing::ElementsAre;

constexpr TimeDelta kTimeout = test::kThreadTimeout;

TEST(ThreadPoolTest, AbsentUntilSomeoneCreatesIt) {
  EXPECT_EQ(ThreadPoolInstance::Get(), nullptr);
  {
    test::TaskEnvironment env;
    EXPECT_NE(ThreadPoolInstance::Get(), nullptr);
  }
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
                             order->push_back(i);
                             running->fetch_sub(1);
                           },
                           i, &order, &running, &overlapped, &on_sequence, sequence.get()));
  }
  WaitableEvent done;
  sequence->PostTask(FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&done)));
  ASSERT_TRUE(done.TimedWait(kTimeout));
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(on_sequence);
  EXPECT_FALSE(sequence->RunsTasksInCurrentSequence());
}

TEST(ThreadPoolTest, GoingPoolRunsWhatIsReadyAndWhatThatPostsButRefusesLaterPosts) {
  std::atomic<int> ran{0};
  scoped_refptr<SequencedTaskRunner> sequence;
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
  EXPECT_EQ(ran.load(), 2);
  EXPECT_FALSE(sequence->PostTask(FROM_HERE, BindOnce([] {})));
}

TEST(ThreadPoolTest, DelayedTasksOfASequenceRunInDeadlineOrder) {
  test::TaskEnvironment env;
  scoped_refptr<SequencedTaskRunner> sequence = ThreadPool::CreateSequencedTaskRunner({});
  std::vector<int> order;
  WaitableEvent done;
  auto record = [](std::vector<int>* order, int i) { order->push_back(i); };
  sequence->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 2), Milliseconds(20));
  sequence->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 1), Milliseconds(10));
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
  second->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 3), Seconds(1));
  first->PostTask(FROM_HERE, BindOnce(record, &order, 1));
  ThreadPool::PostTask(FROM_HERE, BindOnce(record, &order, 2));
  first->PostDelayedTask(FROM_HERE, BindOnce(record, &order, 4), Seconds(1));
  env.FastForwardBy(Seconds(1));
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 4));
}

}  // namespace
}  // namespace base
