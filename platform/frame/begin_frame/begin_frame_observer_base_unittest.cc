/*
 * Feeds frames to a minimal observer and checks which ones pass the base class filter and which
 * one is remembered as last used. The two are separate: a frame can reach the derived class and
 * still be refused there, and then the remembered args stay as they were.
 */
#include "platform/frame/begin_frame/begin_frame_observer_base.h"

#include <vector>

#include "gtest/gtest.h"

namespace loom {
namespace {

constexpr base::TimeTicks kObserverT0 = base::TimeTicks() + base::Seconds(10);
constexpr base::TimeDelta kObserverInterval = BeginFrameArgs::DefaultInterval();

BeginFrameArgs ObserverArgs(uint64_t source, uint64_t sequence, base::TimeTicks frame_time,
                            BeginFrameArgs::BeginFrameArgsType type = BeginFrameArgs::NORMAL) {
  return BeginFrameArgs::Create(source, sequence, frame_time, frame_time + kObserverInterval,
                                kObserverInterval, type);
}

// Records each frame that gets through the filter and answers with a preset verdict, so a test can
// tell delivery from use.
class TestObserver : public BeginFrameObserverBase {
 public:
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void set_wants_animate_only(bool wants) { wants_animate_only_begin_frames_ = wants; }
  void set_use_frames(bool use) { use_frames_ = use; }
  const std::vector<BeginFrameArgs>& seen() const { return seen_; }

 private:
  bool OnBeginFrameDerivedImpl(const BeginFrameArgs& args) override {
    // Recorded before the verdict is given, so refused frames count as seen too.
    seen_.push_back(args);
    return use_frames_;
  }

  std::vector<BeginFrameArgs> seen_;
  bool use_frames_ = true;
};

TEST(BeginFrameObserverBaseTest, FiltersAfterLastUsedFrame) {
  // The reference each case is compared with: source 1, number 5.
  const BeginFrameArgs last = ObserverArgs(1, 5, kObserverT0);
  BeginFrameArgs animate_only = ObserverArgs(1, 6, kObserverT0 + kObserverInterval);
  animate_only.animate_only = true;
  struct Case {
    const char* name;
    BeginFrameArgs args;
    bool wants_animate_only;
    bool passed;
  };
  // Only missed frames are compared with the last used one, which is why a repeated NORMAL frame
  // passes and the same frame as MISSED does not. For another source the start time decides, so
  // number 1 passes when it starts later and number 9 is dropped when it starts earlier.
  const Case cases[] = {
      {"normal newer", ObserverArgs(1, 6, kObserverT0 + kObserverInterval), false, true},
      {"normal not newer still passes", ObserverArgs(1, 5, kObserverT0), false, true},
      {"missed newer", ObserverArgs(1, 6, kObserverT0 + kObserverInterval, BeginFrameArgs::MISSED),
       false, true},
      {"missed same frame", ObserverArgs(1, 5, kObserverT0, BeginFrameArgs::MISSED), false, false},
      {"missed older", ObserverArgs(1, 4, kObserverT0 - kObserverInterval, BeginFrameArgs::MISSED),
       false, false},
      {"missed other source, later",
       ObserverArgs(2, 1, kObserverT0 + kObserverInterval, BeginFrameArgs::MISSED), false, true},
      {"missed other source, earlier",
       ObserverArgs(2, 9, kObserverT0 - kObserverInterval, BeginFrameArgs::MISSED), false, false},
      {"animate-only unwanted", animate_only, false, false},
      {"animate-only wanted", animate_only, true, true},
      {"invalid", BeginFrameArgs(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh observer for each case, so that no earlier row changes the last used frame.
    TestObserver observer;
    observer.set_wants_animate_only(c.wants_animate_only);
    // Always passes, being NORMAL and not animate-only, and so sets the last used frame.
    observer.OnBeginFrame(last);
    observer.OnBeginFrame(c.args);
    // One entry comes from the reference frame, and a second only if the case got through.
    ASSERT_EQ(observer.seen().size(), c.passed ? 2u : 1u);
    EXPECT_EQ(observer.LastUsedBeginFrameArgs(), c.passed ? c.args : last);
    EXPECT_EQ(observer.WantsAnimateOnlyBeginFrames(), c.wants_animate_only);
  }
}

TEST(BeginFrameObserverBaseTest, UnusedFrameIsNotRemembered) {
  TestObserver observer;
  observer.set_use_frames(false);
  observer.OnBeginFrame(ObserverArgs(1, 1, kObserverT0));
  EXPECT_EQ(observer.seen().size(), 1u);
  // Still the default args, since the only frame so far was refused.
  EXPECT_FALSE(observer.LastUsedBeginFrameArgs().IsValid());

  // So the same frame, delivered again as missed, still reaches the observer.
  observer.set_use_frames(true);
  // Any frame is newer than invalid args, so the missed check lets this one through.
  observer.OnBeginFrame(ObserverArgs(1, 1, kObserverT0, BeginFrameArgs::MISSED));
  EXPECT_EQ(observer.seen().size(), 2u);
  EXPECT_EQ(observer.LastUsedBeginFrameArgs().frame_id, BeginFrameId(1, 1));
}

}  // namespace
}  // namespace loom
