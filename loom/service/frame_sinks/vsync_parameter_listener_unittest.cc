/*
 * Feeds sequences of vsync parameters to a listener and compares what its observer receives with
 * the expected list. Each case gets a new listener and pipe through Relay, so no remembered phase
 * or interval carries over from one case to the next.
 */
#include "loom/service/frame_sinks/vsync_parameter_listener.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/receiver.h"

namespace loom {
namespace {

constexpr base::TimeDelta kVSyncInterval = base::Microseconds(16666);

// Compared member by member, so whole sequences can be checked for values, order and length at
// once.
struct Update {
  base::TimeTicks timebase;
  base::TimeDelta interval;
  friend bool operator==(const Update&, const Update&) = default;
};

class RecordingVSyncObserver : public wire::VSyncParameterObserver {
 public:
  void OnVSyncParametersUpdated(base::TimeTicks timebase, base::TimeDelta interval) override {
    updates_.push_back({timebase, interval});
  }
  const std::vector<Update>& updates() const { return updates_; }

 private:
  std::vector<Update> updates_;
};

base::TimeTicks At(int64_t micros) { return base::TimeTicks() + base::Microseconds(micros); }

class VSyncParameterListenerTest : public testing::Test {
 protected:
  // What reaches the observer of a fresh listener told `updates` in order.
  std::vector<Update> Relay(const std::vector<Update>& updates) {
    RecordingVSyncObserver observer;
    weft::Receiver<wire::VSyncParameterObserver> receiver(&observer);
    // The listener is declared last and destroyed first, while the receiver and the observer it
    // points to still exist.
    VSyncParameterListener listener(receiver.BindNewPipeAndPassRemote());
    for (const Update& update : updates)
      listener.OnVSyncParametersUpdated(update.timebase, update.interval);
    // Updates arrive through the pipe as tasks; without this the list would still be empty.
    task_environment_.RunUntilIdle();
    return observer.updates();
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
};

TEST_F(VSyncParameterListenerTest, FiltersJitterOfTheTimebase) {
  struct Case {
    const char* name;
    std::vector<Update> updates;
    std::vector<Update> sent;
  };
  const base::TimeDelta kOther = base::Microseconds(20000);
  // Skew is measured between phases, but the original timebase is what gets sent: 1030 + 16,666
  // has phase 1030, 30 us from 1000, and goes out as 17,696. A changed interval is sent even at an
  // equal phase. A zero interval is neither sent nor remembered, so the next valid update still
  // counts as the first. That first one passes even with timebase 0, which equals the initial
  // phase, because its interval differs from the initial zero.
  const Case cases[] = {
      {"timebases 10 us apart",
       {{At(1000), kVSyncInterval}, {At(1010), kVSyncInterval}},
       {{At(1000), kVSyncInterval}}},
      {"skew 24 us",
       {{At(1000), kVSyncInterval}, {At(1024), kVSyncInterval}},
       {{At(1000), kVSyncInterval}}},
      {"skew 25 us",
       {{At(1000), kVSyncInterval}, {At(1025), kVSyncInterval}},
       {{At(1000), kVSyncInterval}, {At(1025), kVSyncInterval}}},
      {"skew 25 us backwards",
       {{At(1000), kVSyncInterval}, {At(975), kVSyncInterval}},
       {{At(1000), kVSyncInterval}, {At(975), kVSyncInterval}}},
      // 16,660 µs later is 6 µs earlier on the next vsync.
      {"drift of 16,660 us",
       {{At(1000), kVSyncInterval}, {At(17660), kVSyncInterval}},
       {{At(1000), kVSyncInterval}}},
      {"whole intervals later",
       {{At(1000), kVSyncInterval}, {At(1000 + 3 * 16666), kVSyncInterval}},
       {{At(1000), kVSyncInterval}}},
      {"the timebase is sent, not its phase",
       {{At(1000), kVSyncInterval}, {At(1030 + 16666), kVSyncInterval}},
       {{At(1000), kVSyncInterval}, {At(1030 + 16666), kVSyncInterval}}},
      {"interval changes",
       {{At(1000), kVSyncInterval}, {At(1000), kOther}, {At(1000), kVSyncInterval}},
       {{At(1000), kVSyncInterval}, {At(1000), kOther}, {At(1000), kVSyncInterval}}},
      {"zero interval never sent",
       {{At(1000), base::TimeDelta()}, {At(1000), kVSyncInterval}, {At(5000), base::TimeDelta()}},
       {{At(1000), kVSyncInterval}}},
      {"first update sent whatever the timebase",
       {{base::TimeTicks(), kVSyncInterval}},
       {{base::TimeTicks(), kVSyncInterval}}},
      {"infinite timebase",
       {{base::TimeTicks::Max(), kVSyncInterval}, {base::TimeTicks::Max(), kVSyncInterval}},
       {{base::TimeTicks::Max(), kVSyncInterval}}},
      {"infinite interval",
       {{At(1000), base::TimeDelta::Max()}, {At(1010), base::TimeDelta::Max()}},
       {{At(1000), base::TimeDelta::Max()}}},
  };
  // The case name is printed on failure, as the table shares this one expectation.
  for (const Case& c : cases) EXPECT_EQ(Relay(c.updates), c.sent) << c.name;
}

}  // namespace
}  // namespace loom
