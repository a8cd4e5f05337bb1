/*
 * Checks who hears a memory-pressure notification, on which sequence, and what happens when
 * listeners are destroyed around it. Listeners made on the test's own sequence are called
 * directly; those on a mock sequence, or notified from another thread, hear only after
 * RunUntilIdle has run the posted task. Callbacks append to local vectors, which must outlive the
 * listeners that hold pointers to them. The last test covers the installed monitor.
 */
#include "platform/base/memory/memory_pressure_listener.h"

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/memory/memory_pressure_monitor.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/test/test_mock_time_task_runner.h"

namespace base {
namespace {

using Level = MemoryPressureListener::MemoryPressureLevel;

class MemoryPressureListenerTest : public testing::Test {
 protected:
  std::unique_ptr<MemoryPressureListener> MakeListener(std::vector<Level>* heard) {
    return std::make_unique<MemoryPressureListener>(
        BindRepeating([](std::vector<Level>* log, Level level) { log->push_back(level); }, heard));
  }

  // Gives the test thread a current sequence, to which listeners made in a test bind. Without one
  // they would be called on whichever thread notifies.
  test::TaskEnvironment task_environment_{test::TaskEnvironment::TimeSource::MOCK_TIME};
};

TEST_F(MemoryPressureListenerTest, LevelValues) {
  EXPECT_EQ(MemoryPressureListener::MEMORY_PRESSURE_LEVEL_NONE, 0);
  EXPECT_EQ(MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE, 1);
  EXPECT_EQ(MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL, 2);
}

TEST_F(MemoryPressureListenerTest, NotificationReachesEveryLiveListener) {
  std::vector<Level> first, second;
  auto a = MakeListener(&first);
  auto b = MakeListener(&second);
  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL);
  // Destroyed between the two notifications, so the second list ends with the first level. Both
  // are raised on the listeners' own sequence, so no task has to run before the lists are checked.
  b.reset();
  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE);
  EXPECT_EQ(first, (std::vector<Level>{MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL,
                                       MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE}));
  EXPECT_EQ(second, (std::vector<Level>{MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL}));
}

TEST_F(MemoryPressureListenerTest, ListenerMayDestroyAnotherDuringNotification) {
  std::vector<Level> heard;
  std::unique_ptr<MemoryPressureListener> victim = MakeListener(&heard);
  MemoryPressureListener killer(BindRepeating(
      [](std::unique_ptr<MemoryPressureListener>* target, Level) { target->reset(); }, &victim));
  // Registration order puts the victim first; destroy it from the second on the next round.
  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE);
  // Within the first round the victim hears the level and then the killer destroys it. The second
  // round reaches just the killer, whose reset() of a null pointer does nothing, so the count
  // stays 1.
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(victim, nullptr);
  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE);
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(MemoryPressureListenerTest, ListenerOfAnotherSequenceHearsOnItsSequence) {
  scoped_refptr<TestMockTimeTaskRunner> sequence = task_environment_.CreateMockTimeSequence();
  std::vector<Level> heard;
  bool on_sequence = false;
  std::unique_ptr<MemoryPressureListener> listener;
  // Has to run on `sequence`, because the listener's constructor takes the runner that is current
  // at that moment.
  auto create = [&] {
    listener = std::make_unique<MemoryPressureListener>(BindRepeating(
        [](std::vector<Level>* log, bool* on_sequence, TestMockTimeTaskRunner* runner,
           Level level) {
          *on_sequence = runner->RunsTasksInCurrentSequence();
          log->push_back(level);
        },
        &heard, &on_sequence, Unretained(sequence.get())));
  };
  // The task holds a bare pointer to the local lambda, so it has to run before this scope ends;
  // the RunUntilIdle() below sees to that.
  sequence->PostTask(FROM_HERE, BindOnce([](decltype(create)* f) { (*f)(); }, &create));
  task_environment_.RunUntilIdle();
  ASSERT_NE(listener, nullptr);

  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL);
  EXPECT_TRUE(heard.empty());  // Posted, not run on the notifying sequence.
  task_environment_.RunUntilIdle();
  EXPECT_EQ(heard, (std::vector<Level>{MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL}));
  EXPECT_TRUE(on_sequence);
  // The listener is destroyed on its own sequence, so its destruction cannot fall between the
  // liveness check and the callback in RunIfAlive.
  sequence->DeleteSoon(FROM_HERE, std::move(listener));
  task_environment_.RunUntilIdle();
}

// A notification already posted to a listener that is destroyed before it runs is dropped.
TEST_F(MemoryPressureListenerTest, PostedNotificationToDestroyedListenerIsDropped) {
  scoped_refptr<TestMockTimeTaskRunner> sequence = task_environment_.CreateMockTimeSequence();
  std::vector<Level> heard;
  std::unique_ptr<MemoryPressureListener> killer, victim;
  auto create = [&] {
    // The killer is created before the victim, so it registers first and its delivery is also
    // posted first.
    killer = std::make_unique<MemoryPressureListener>(BindRepeating(
        [](std::unique_ptr<MemoryPressureListener>* target, Level) { target->reset(); }, &victim));
    victim = MakeListener(&heard);
  };
  sequence->PostTask(FROM_HERE, BindOnce([](decltype(create)* f) { (*f)(); }, &create));
  task_environment_.RunUntilIdle();

  // Both deliveries are posted; the killer's runs first and destroys the victim.
  MemoryPressureListener::NotifyMemoryPressure(
      MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(victim, nullptr);
  // The victim's task still ran: it held a reference to the registration, found the flag cleared
  // and left the callback alone.
  EXPECT_TRUE(heard.empty());
  sequence->DeleteSoon(FROM_HERE, std::move(killer));
  task_environment_.RunUntilIdle();
}

TEST_F(MemoryPressureListenerTest, NotificationFromAnotherThreadIsPostedToTheListener) {
  std::vector<Level> heard;
  auto listener = MakeListener(&heard);
  // The new thread is not on the listener's sequence, so Deliver posts instead of calling. `heard`
  // is therefore touched on the test thread alone and needs no lock.
  std::thread([] {
    MemoryPressureListener::NotifyMemoryPressure(
        MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL);
  }).join();
  EXPECT_TRUE(heard.empty());
  task_environment_.RunUntilIdle();
  EXPECT_EQ(heard, (std::vector<Level>{MemoryPressureListener::MEMORY_PRESSURE_LEVEL_CRITICAL}));
}

// A monitor whose level the test sets directly. The base constructor installs it and the base
// destructor removes it, so its scope decides what Get() returns.
class FakeMonitor : public MemoryPressureMonitor {
 public:
  MemoryPressureLevel GetCurrentPressureLevel() const override { return level; }
  MemoryPressureLevel level = MemoryPressureListener::MEMORY_PRESSURE_LEVEL_NONE;
};

TEST(MemoryPressureMonitorTest, AbsentUnlessInstalled) {
  EXPECT_EQ(MemoryPressureMonitor::Get(), nullptr);
  {
    FakeMonitor monitor;
    monitor.level = MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE;
    ASSERT_EQ(MemoryPressureMonitor::Get(), &monitor);
    EXPECT_EQ(MemoryPressureMonitor::Get()->GetCurrentPressureLevel(),
              MemoryPressureListener::MEMORY_PRESSURE_LEVEL_MODERATE);
  }
  EXPECT_EQ(MemoryPressureMonitor::Get(), nullptr);
}

}  // namespace
}  // namespace base
