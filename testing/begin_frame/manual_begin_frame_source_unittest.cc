/*
 * Drives the manual source with recording observers and checks what each side saw. One test
 * follows numbering, deadlines and demand for frames; the other covers an observer that joins
 * after a tick and the values the source records.
 */
#include "testing/begin_frame/manual_begin_frame_source.h"

#include "gtest/gtest.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"

namespace loom {
namespace {

constexpr base::TimeTicks kT0 = base::TimeTicks() + base::Seconds(10);

TEST(ManualBeginFrameSourceTest, TicksOnDemandWithRisingSequenceNumbers) {
  ManualBeginFrameSource source;
  RecordingBeginFrameObserver observer;
  source.AddObserver(&observer);
  // Demand follows the observers: the first one added switches it on, and removing the last
  // switches it off.
  EXPECT_TRUE(source.needs_begin_frames());
  const BeginFrameArgs first = source.Tick(kT0);
  const BeginFrameArgs second = source.Tick(kT0 + base::Milliseconds(5), base::Milliseconds(5));
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[0], first);
  EXPECT_EQ(first.frame_id, BeginFrameId(source.source_id(), 1));
  EXPECT_EQ(second.frame_id, BeginFrameId(source.source_id(), 2));
  // The frame starts at 5 ms and its interval is 5 ms, so it is due at 5 + 5 = 10 ms after kT0.
  EXPECT_EQ(second.deadline, kT0 + base::Milliseconds(10));
  EXPECT_EQ(second.type, BeginFrameArgs::NORMAL);
  source.RemoveObserver(&observer);
  EXPECT_FALSE(source.needs_begin_frames());
}

TEST(ManualBeginFrameSourceTest, LateObserverGetsMissedFrameAndFinishesAreCounted) {
  ManualBeginFrameSource source;
  RecordingBeginFrameObserver early, late;
  source.AddObserver(&early);
  source.Tick(kT0);
  // Must come after the tick: only then is there a last frame to hand over as missed.
  source.AddObserver(&late);
  ASSERT_EQ(late.received().size(), 1u);
  EXPECT_EQ(late.received()[0].type, BeginFrameArgs::MISSED);

  source.DidFinishFrame(&late);
  EXPECT_EQ(source.did_finish_frame_count(), 1);
  EXPECT_EQ(source.last_finished_observer(), &late);
  source.SetPreferredInterval(base::Milliseconds(33));
  EXPECT_EQ(source.preferred_interval(), base::Milliseconds(33));
  // The observers are declared after the source and so are destroyed before it; removing them
  // first leaves it no pointers to dead objects.
  source.RemoveObserver(&early);
  source.RemoveObserver(&late);
}

}  // namespace
}  // namespace loom
