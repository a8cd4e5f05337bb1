#include "platform/base/synchronization/condition_variable.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace base {
namespace {

// Two threads hand a turn back and forth, each waking the other with Signal: every wait gives
// the lock up, and takes it back as its holder.
TEST(ConditionVariableTest, SignalHandsTurnsBetweenTwoThreads) {
  constexpr int kRounds = 1000;
  struct {
    Lock lock;
    ConditionVariable changed;
    int turn GUARDED_BY(lock) = 0;
  } s;
  auto play = [&s](int me) {
    for (int round = 0; round < kRounds; ++round) {
      AutoLock hold(s.lock);
      while (s.turn % 2 != me) s.changed.Wait(s.lock);
      s.lock.AssertAcquired();
      ++s.turn;
      s.changed.Signal();
    }
  };
  std::thread other(play, 1);
  play(0);
  other.join();
  AutoLock hold(s.lock);
  EXPECT_EQ(s.turn, 2 * kRounds);
}

TEST(ConditionVariableTest, BroadcastWakesEveryWaiter) {
  constexpr int kWaiters = 4;
  struct {
    Lock lock;
    ConditionVariable changed;
    bool open GUARDED_BY(lock) = false;
    int waiting GUARDED_BY(lock) = 0;
    int through GUARDED_BY(lock) = 0;
  } s;
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&s] {
      AutoLock hold(s.lock);
      ++s.waiting;
      s.changed.Broadcast();
      while (!s.open) s.changed.Wait(s.lock);
      ++s.through;
    });
  }
  {
    AutoLock hold(s.lock);
    while (s.waiting < kWaiters) s.changed.Wait(s.lock);
    s.open = true;
  }
  // Outside the lock: every waiter wakes, whoever holds it first.
  s.changed.Broadcast();
  for (std::thread& waiter : waiters) waiter.join();
  AutoLock hold(s.lock);
  EXPECT_EQ(s.through, kWaiters);
}

}  // namespace
}  // namespace base
