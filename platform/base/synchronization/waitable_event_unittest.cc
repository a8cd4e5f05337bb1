/*
 * Drives the event through its public calls, mostly on one thread, where a wait can only succeed
 * if the signal is already there. The last test alone adds a second thread, and deletes the event
 * while that thread may still be on its way out of Signal().
 */
#include "platform/base/synchronization/waitable_event.h"

#include <thread>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"

namespace base {
namespace {

TEST(WaitableEventTest, ManualResetStaysSignaledUntilReset) {
  WaitableEvent event;
  EXPECT_FALSE(event.IsSignaled());
  event.Signal();
  EXPECT_TRUE(event.IsSignaled());
  EXPECT_TRUE(event.IsSignaled());
  EXPECT_TRUE(event.TimedWait(TimeDelta()));
  event.Reset();
  EXPECT_FALSE(event.IsSignaled());
}

TEST(WaitableEventTest, AutomaticResetReleasesOneWait) {
  WaitableEvent event(WaitableEvent::ResetPolicy::kAutomatic,
                      WaitableEvent::InitialState::kSignaled);
  EXPECT_TRUE(event.TimedWait(Milliseconds(1)));
  EXPECT_FALSE(event.IsSignaled());
  event.Signal();
  // This query takes the signal with it, which is why the same query right after it answers false.
  EXPECT_TRUE(event.IsSignaled());
  EXPECT_FALSE(event.IsSignaled());
}

TEST(WaitableEventTest, TimedWaitTimesOutWhenNobodySignals) {
  WaitableEvent event;
  const TimeTicks start = TimeTicks::Now();
  EXPECT_FALSE(event.TimedWait(Milliseconds(20)));
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(20));
}

TEST(WaitableEventTest, WaiterMayDestroyTheEventOnceWoken) {
  for (int i = 0; i < 20; ++i) {
    auto* event = new WaitableEvent;
    std::thread signaler([event] { event->Signal(); });
    ASSERT_TRUE(event->TimedWait(test::kThreadTimeout));
    delete event;
    signaler.join();
  }
}

}  // namespace
}  // namespace base
