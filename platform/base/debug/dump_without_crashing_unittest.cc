/*
 * Tests the per-location throttle with a clock that moves only when told to. The fixture clears
 * the process-wide dump state and installs that clock before each test, then undoes both
 * afterwards, so tests do not throttle each other.
 */
#include "platform/base/debug/dump_without_crashing.h"

#include "gtest/gtest.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/time/tick_clock.h"

namespace base::debug {
namespace {

class ManualClock : public TickClock {
 public:
  TimeTicks NowTicks() const override { return now_; }
  void Advance(TimeDelta delta) { now_ += delta; }

 private:
  TimeTicks now_ = TimeTicks() + Seconds(1000);
};

class DumpWithoutCrashingTest : public testing::Test {
 protected:
  DumpWithoutCrashingTest() {
    ResetDumpWithoutCrashingForTesting();
    SetDumpWithoutCrashingClockForTesting(&clock_);
  }
  ~DumpWithoutCrashingTest() override {
    // The global state points at clock_, so it is detached before that member is destroyed.
    SetDumpWithoutCrashingClockForTesting(nullptr);
    ResetDumpWithoutCrashingForTesting();
  }

  ManualClock clock_;
};

TEST_F(DumpWithoutCrashingTest, ThrottlesPerLocation) {
  const Location here("passes", "loom/public/cpp/compositing/compositor_frame_wire_traits", 40);
  const Location elsewhere("passes", "loom/public/cpp/compositing/compositor_frame_wire_traits",
                           41);
  base::test::ScopedLogCapture capture;
  EXPECT_TRUE(DumpWithoutCrashing(here, Seconds(300)));
  EXPECT_TRUE(capture.Contains("DumpWithoutCrashing at passes@"));
  EXPECT_TRUE(DumpWithoutCrashing(elsewhere, Seconds(300)));

  clock_.Advance(Seconds(300) - Microseconds(1));
  EXPECT_FALSE(DumpWithoutCrashing(here, Seconds(300)));
  clock_.Advance(Microseconds(1));
  EXPECT_TRUE(DumpWithoutCrashing(here, Seconds(300)));
  EXPECT_FALSE(DumpWithoutCrashing(here, Seconds(300)));
  // The three are the first dump at each location and the one at `here` exactly 300 s later;
  // dropped calls are not counted.
  EXPECT_EQ(GetDumpWithoutCrashingCountForTesting(), 3u);
}

TEST_F(DumpWithoutCrashingTest, SameLocationTextFromDifferentPointersIsOneLocation) {
  // The string holds its own copy of the text, so its pointer differs from the literal's.
  std::string file = "a.cc";
  EXPECT_TRUE(DumpWithoutCrashing(Location("f", "a.cc", 1)));
  EXPECT_FALSE(DumpWithoutCrashing(Location("f", file.c_str(), 1)));
}

TEST_F(DumpWithoutCrashingTest, ThrottleIsMeasuredFromTheLastDumpTaken) {
  const Location here = FROM_HERE;
  EXPECT_TRUE(DumpWithoutCrashing(here, Seconds(10)));
  clock_.Advance(Seconds(9));
  EXPECT_FALSE(DumpWithoutCrashing(here, Seconds(10)));
  clock_.Advance(Seconds(1));
  // The dump was taken at 1000 s and the call at 1009 s dropped; at 1010 s the full 10 s have
  // passed since the dump, though only 1 s since the dropped call.
  EXPECT_TRUE(DumpWithoutCrashing(here, Seconds(10)));
}

}  // namespace
}  // namespace base::debug
