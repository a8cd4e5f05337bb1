/*
 * Drives the begin frame source with hand-sent vsyncs on a mock clock and checks what its
 * observers receive. A fake output keeps the source's callback, so a test decides when a vsync
 * arrives and with what time, while a trace recorder shows the skips and rate changes that
 * observers can't see. Adding an observer can deliver a missed frame at once, so tests that count
 * vsync frames clear the recording first or allow for it.
 */
#include "loom/service/frame_sinks/gpu_vsync_begin_frame_source.h"

#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"
#include "testing/display/fake_output_surface.h"

namespace loom {
namespace {

// Must equal BeginFrameArgs::DefaultInterval(), as the test without vsyncs expects this interval
// from a source that was never told one.
constexpr base::TimeDelta kVSync = base::Microseconds(16666);
// Must match the traced name to the letter, or the check that no skip happened would pass without
// testing anything.
constexpr char kSkipEvent[] = "GpuVSyncBeginFrameSource::OnGpuVSync - skip_vsync";
constexpr char kIntervalEvent[] = "GpuVSyncBeginFrameSource::SetPreferredInterval";

// An output that hands its vsync callback to the test and records the enable calls.
class VSyncOutputSurface : public FakeOutputSurface {
 public:
  void SetGpuVSyncCallback(GpuVSyncCallback callback) override { callback_ = std::move(callback); }
  void SetGpuVSyncEnabled(bool enabled) override { enabled_calls_.push_back(enabled); }

  void VSync(base::TimeTicks time, base::TimeDelta interval = kVSync) {
    callback_.Run(time, interval);
  }
  const std::vector<bool>& enabled_calls() const { return enabled_calls_; }

 private:
  GpuVSyncCallback callback_;
  std::vector<bool> enabled_calls_;
};

class GpuVSyncBeginFrameSourceTest : public testing::Test {
 protected:
  base::TimeTicks Now() const { return task_environment_.NowTicks(); }

  // Vsyncs one interval apart starting now; the clock follows them.
  void RunVSyncs(int count) {
    for (int i = 0; i < count; ++i) {
      // The clock moves after each vsync, so it ends one interval past the last one.
      output_.VSync(Now());
      task_environment_.FastForwardBy(kVSync);
    }
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  base::test::ScopedTraceRecorder recorder_{{"gpu"}};
  VSyncOutputSurface output_;
  RecordingBeginFrameObserver observer_;
  // Declared last: its constructor hands a callback to the output, and it is destroyed before the
  // output and observer it points to.
  GpuVSyncBeginFrameSource source_{7, &output_};
};

TEST_F(GpuVSyncBeginFrameSourceTest, EveryVSyncIssuesAFrameWhileObserved) {
  source_.AddObserver(&observer_);
  const base::TimeTicks start = Now();
  RunVSyncs(2);
  source_.RemoveObserver(&observer_);

  // The first observer switches the signal on and the removal of the last switches it off.
  EXPECT_EQ(output_.enabled_calls(), (std::vector<bool>{true, false}));
  // The observer joined before any vsync and got a missed frame at once.
  ASSERT_EQ(observer_.received().size(), 3u);
  EXPECT_EQ(observer_.received()[0].type, BeginFrameArgs::MISSED);
  for (size_t i = 1; i < 3; ++i) {
    const BeginFrameArgs& args = observer_.received()[i];
    EXPECT_EQ(args.type, BeginFrameArgs::NORMAL);
    EXPECT_EQ(args.frame_id.source_id, source_.source_id());
    EXPECT_EQ(args.frame_time, start + kVSync * static_cast<int>(i - 1));
    EXPECT_EQ(args.deadline, args.frame_time + kVSync);
    EXPECT_EQ(args.interval, kVSync);
  }
  EXPECT_GT(observer_.received()[2].frame_id.sequence_number,
            observer_.received()[1].frame_id.sequence_number);
}

TEST_F(GpuVSyncBeginFrameSourceTest, HalfRateIssuesOnEveryOtherVSyncWithDoubleInterval) {
  // No vsync has come yet, so this is weighed against the default interval: 33,333 is above 32,832
  // µs.
  source_.SetPreferredInterval(base::Microseconds(33333));
  source_.AddObserver(&observer_);
  observer_.clear();
  const base::TimeTicks start = Now();
  RunVSyncs(5);

  // Vsyncs 0, 2 and 4 issue frames, while 1 and 3 are skipped.
  ASSERT_EQ(observer_.received().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const BeginFrameArgs& args = observer_.received()[i];
    EXPECT_EQ(args.frame_time, start + kVSync * static_cast<int>(2 * i)) << i;
    EXPECT_EQ(args.interval, kVSync * 2);
    EXPECT_EQ(args.deadline, args.frame_time + kVSync * 2);
  }
  EXPECT_EQ(recorder_.FindEvents(kSkipEvent).size(), 2u);
}

TEST_F(GpuVSyncBeginFrameSourceTest, PreferredIntervalThresholdAndOneTraceEventPerChange) {
  struct Case {
    base::TimeDelta preferred;
    bool half;
  };
  // Twice the vsync interval less half a millisecond: 32,832 µs.
  const Case cases[] = {{base::Microseconds(33333), true},  {base::Microseconds(33333), true},
                        {base::Microseconds(32832), false}, {base::Microseconds(32833), true},
                        {base::TimeDelta::Max(), true},     {base::TimeDelta(), false}};
  source_.AddObserver(&observer_);
  std::vector<bool> changes;
  bool half = false;
  for (const Case& c : cases) {
    source_.SetPreferredInterval(c.preferred);
    // The cases expect four changes, true, false, true and false, as the repeated 33,333 and the
    // maximum alter nothing.
    if (c.half != half) changes.push_back(c.half);
    half = c.half;
    observer_.clear();
    // An even count uses up the skip at half rate, so the next case starts on a vsync that issues.
    RunVSyncs(2);
    EXPECT_EQ(observer_.received().size(), c.half ? 1u : 2u) << c.preferred.InMicroseconds();
  }
  // Only changes of the decision are traced.
  const auto events = recorder_.FindEvents(kIntervalEvent);
  ASSERT_EQ(events.size(), changes.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(base::test::ScopedTraceRecorder::GetBoolArg(events[i], "run_at_half_refresh_rate"),
              changes[i]);
  }
}

TEST_F(GpuVSyncBeginFrameSourceTest, SwitchingHalfRateOrNeedingFramesResetsTheSkip) {
  source_.AddObserver(&observer_);
  source_.SetPreferredInterval(kVSync * 2);
  RunVSyncs(1);  // Issued; the next one would be skipped.
  // Each of these two calls changes the rate; without the reset the pending skip would eat the
  // next vsync.
  source_.SetPreferredInterval(kVSync);
  source_.SetPreferredInterval(kVSync * 2);
  observer_.clear();
  RunVSyncs(1);
  EXPECT_EQ(observer_.received().size(), 1u);

  // Stopping and starting to need frames clears the skip too.
  source_.RemoveObserver(&observer_);
  // The vsync just issued at half rate had set the skip again, so this restart has one to clear.
  source_.AddObserver(&observer_);
  observer_.clear();
  RunVSyncs(1);
  EXPECT_EQ(observer_.received().size(), 1u);
  EXPECT_TRUE(recorder_.FindEvents(kSkipEvent).empty());
}

TEST_F(GpuVSyncBeginFrameSourceTest, MissedArgsBeforeAnyVSync) {
  task_environment_.FastForwardBy(base::Milliseconds(5));
  source_.AddObserver(&observer_);
  ASSERT_EQ(observer_.received().size(), 1u);
  const BeginFrameArgs& args = observer_.received()[0];
  EXPECT_EQ(args.type, BeginFrameArgs::MISSED);
  EXPECT_EQ(args.frame_id.source_id, source_.source_id());
  // With no earlier frame there is no grid to snap to, so the frame starts at the current time.
  EXPECT_EQ(args.frame_time, Now());
  EXPECT_EQ(args.interval, kVSync);
  EXPECT_EQ(args.deadline, Now() + kVSync);
}

TEST_F(GpuVSyncBeginFrameSourceTest, MissedArgsBetweenVSyncsStartAtTheLatestGridTick) {
  RecordingBeginFrameObserver first;
  source_.AddObserver(&first);
  const base::TimeTicks vsync = Now();
  output_.VSync(vsync);

  // Two and a half intervals later the latest tick of the vsync grid is two intervals on.
  task_environment_.FastForwardBy(kVSync * 2 + kVSync / 2);
  source_.AddObserver(&observer_);
  ASSERT_EQ(observer_.received().size(), 1u);
  const BeginFrameArgs& args = observer_.received()[0];
  EXPECT_EQ(args.type, BeginFrameArgs::MISSED);
  EXPECT_EQ(args.frame_time, vsync + kVSync * 2);
  EXPECT_EQ(args.deadline, vsync + kVSync * 3);
  EXPECT_EQ(args.interval, kVSync);
  // The sequence number counts the two vsyncs that passed without a frame.
  EXPECT_EQ(args.frame_id.sequence_number, first.received().back().frame_id.sequence_number + 2);

  // Within the same interval a further observer gets the same frame.
  RecordingBeginFrameObserver late;
  task_environment_.FastForwardBy(kVSync / 4);
  source_.AddObserver(&late);
  ASSERT_EQ(late.received().size(), 1u);
  // At 45,831 µs after the vsync the latest tick is still 33,332, no later than the stored frame,
  // so no new args are made.
  EXPECT_EQ(late.received()[0].frame_id, args.frame_id);
  // Both are locals that die before the source, which must not keep pointers to them.
  source_.RemoveObserver(&late);
  source_.RemoveObserver(&first);
}

}  // namespace
}  // namespace loom
