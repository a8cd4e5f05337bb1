/*
 * Drives an ExternalBeginFrameSource by hand, with a client that records the requests for frames
 * and observers that record what reaches them. The tests cover when the client is called, which
 * observers get a frame, when a joining observer is handed a missed one, and how pausing spreads.
 * Frames come from the fixture's Frame(), so the same sequence number gives the same args again
 * for comparison.
 */
#include "platform/frame/begin_frame/external_begin_frame_source.h"

#include <vector>

#include "gtest/gtest.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"

namespace loom {
namespace {

constexpr base::TimeTicks kStartTime = base::TimeTicks() + base::Seconds(10);
constexpr base::TimeDelta kExternalInterval = BeginFrameArgs::DefaultInterval();

class RecordingClient : public ExternalBeginFrameSourceClient {
 public:
  void OnNeedsBeginFrames(bool needs) override { calls.push_back(needs); }
  std::vector<bool> calls;
};

class ExternalBeginFrameSourceTest : public testing::Test {
 protected:
  // Frames lie one interval apart, each with its deadline at the next one's time: Frame(1) is at
  // kStartTime plus one interval and is due at Frame(2)'s time.
  BeginFrameArgs Frame(uint64_t sequence) {
    const base::TimeTicks frame_time =
        kStartTime + kExternalInterval * static_cast<int64_t>(sequence);
    return BeginFrameArgs::Create(source_.source_id(), sequence, frame_time,
                                  frame_time + kExternalInterval, kExternalInterval,
                                  BeginFrameArgs::NORMAL);
  }

  // Declared before source_, which takes its address and must be destroyed first.
  RecordingClient client_;
  ExternalBeginFrameSource source_{&client_, 0};
};

TEST_F(ExternalBeginFrameSourceTest, NeedsBeginFramesFollowsObservers) {
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  source_.AddObserver(&b);
  source_.RemoveObserver(&a);
  // Only the first observer's arrival counts: adding b and removing a leave the list non-empty, so
  // the client hears nothing more.
  EXPECT_EQ(client_.calls, std::vector<bool>{true});
  source_.RemoveObserver(&b);
  // Removing b twice must not produce a second false.
  source_.RemoveObserver(&b);
  EXPECT_EQ(client_.calls, (std::vector<bool>{true, false}));
}

TEST_F(ExternalBeginFrameSourceTest, HandsFramesToObservers) {
  RecordingBeginFrameObserver a, b;
  source_.AddObserver(&a);
  source_.AddObserver(&b);
  source_.OnBeginFrame(Frame(1));
  source_.RemoveObserver(&b);
  source_.OnBeginFrame(Frame(2));
  ASSERT_EQ(a.received().size(), 2u);
  EXPECT_EQ(a.received()[1], Frame(2));
  ASSERT_EQ(b.received().size(), 1u);
  EXPECT_EQ(b.received()[0], Frame(1));
}

TEST_F(ExternalBeginFrameSourceTest, LateObserverGetsLastFrameAsMissed) {
  RecordingBeginFrameObserver early, late;
  source_.AddObserver(&early);
  source_.OnBeginFrame(Frame(1));
  source_.AddObserver(&late);
  ASSERT_EQ(late.received().size(), 1u);
  EXPECT_EQ(late.received()[0].type, BeginFrameArgs::MISSED);
  EXPECT_EQ(late.received()[0].frame_id, Frame(1).frame_id);
  EXPECT_EQ(late.received()[0].deadline, Frame(1).deadline);
  // The missed frame goes to the newcomer alone; early still has just the one it got from
  // OnBeginFrame.
  EXPECT_EQ(early.received().size(), 1u);
}

TEST_F(ExternalBeginFrameSourceTest, NoMissedFrameWhenNotNewer) {
  RecordingBeginFrameObserver observer;
  // Nothing issued yet.
  source_.AddObserver(&observer);
  EXPECT_TRUE(observer.received().empty());
  EXPECT_FALSE(source_.GetMissedBeginFrameArgs(&observer).IsValid());

  // The observer already used the last frame: leaving and rejoining brings nothing.
  source_.OnBeginFrame(Frame(1));
  source_.RemoveObserver(&observer);
  source_.AddObserver(&observer);
  // The count stays at 1 because the last frame is not newer than the one the observer used.
  EXPECT_EQ(observer.received().size(), 1u);
  EXPECT_FALSE(source_.GetMissedBeginFrameArgs(&observer).IsValid());

  // A frame issued while it was away is handed over on rejoining.
  source_.RemoveObserver(&observer);
  // The source has no observers here but still remembers the frame, which makes it available on
  // rejoining.
  source_.OnBeginFrame(Frame(2));
  // Asking for the missed args does not use them up, so AddObserver below still delivers them.
  EXPECT_EQ(source_.GetMissedBeginFrameArgs(&observer).type, BeginFrameArgs::MISSED);
  source_.AddObserver(&observer);
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[1].frame_id, Frame(2).frame_id);
}

TEST_F(ExternalBeginFrameSourceTest, AnimateOnlyFramesOnlyToObserversThatWantThem) {
  RecordingBeginFrameObserver plain, animating;
  animating.set_wants_animate_only(true);
  source_.AddObserver(&plain);
  source_.AddObserver(&animating);
  BeginFrameArgs args = Frame(1);
  args.animate_only = true;
  source_.OnBeginFrame(args);
  // OnBeginFrame offers the frame to both observers; it is FilterAndIssueBeginFrame that holds it
  // back from this one.
  EXPECT_TRUE(plain.received().empty());
  EXPECT_EQ(animating.received().size(), 1u);
}

TEST_F(ExternalBeginFrameSourceTest, PauseReachesObserversAndLateJoiners) {
  RecordingBeginFrameObserver early, late;
  source_.AddObserver(&early);
  source_.OnSetBeginFrameSourcePaused(true);
  // Repeating the current state must notify nobody, or early would record true twice.
  source_.OnSetBeginFrameSourcePaused(true);
  source_.AddObserver(&late);
  source_.OnSetBeginFrameSourcePaused(false);
  EXPECT_EQ(early.paused_changes(), (std::vector<bool>{true, false}));
  // The true comes from AddObserver, as the source was already paused, and the false from the
  // later change.
  EXPECT_EQ(late.paused_changes(), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace loom
