/*
 * Drives the detector with frames drawn on surfaces of a real surface manager and checks which
 * events reach its observers, mostly at the exact limits of rate, size and duration. A test
 * creates a detector, adds an observer, draws updates while moving mock time, then reads the
 * events. Moving the clock with AdvanceClock runs no tasks, so observer messages and an expired
 * inactivity timer wait until Events or FastForwardBy runs them. Observers must be added before
 * the updates that are meant to count, because the detector keeps no history without one.
 */
#include "loom/service/frame_sinks/video_detector.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/settings/video_detector_features.h"
#include "platform/weft/receiver.h"
#include "testing/frame/compositor_frame_builder.h"
#include "testing/surfaces/fake_surface_client.h"

namespace loom {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr FrameSinkId kSinkId(1, 1);
constexpr FrameSinkId kOtherSinkId(2, 1);
// Exactly the smallest damage that counts, so a pixel less either way at scale 1 is ignored.
constexpr gfx::Size kVideoSize(VideoDetector::kMinDamageWidth, VideoDetector::kMinDamageHeight);
// Fast enough that the rate is never in doubt: fifteen updates span 14 * 10 = 140 ms.
constexpr base::TimeDelta kInterval = base::Milliseconds(10);

// Records what the detector tells it, as "started" and "ended".
class RecordingObserver : public wire::VideoDetectorObserver {
 public:
  weft::PendingRemote<wire::VideoDetectorObserver> BindNewRemote() {
    return receiver_.BindNewPipeAndPassRemote();
  }
  // Closes the receiving end while the detector still holds its remote.
  void Disconnect() { receiver_.reset(); }

  void OnVideoActivityStarted() override { events_.push_back("started"); }
  void OnVideoActivityEnded() override { events_.push_back("ended"); }

  std::vector<std::string> events_;

 private:
  weft::Receiver<wire::VideoDetectorObserver> receiver_{this};
};

// One surface per sink over a real surface manager on mock time; each update queues a new
// frame whose root pass has the given damage and draws it.
class VideoDetectorTest : public testing::Test {
 protected:
  VideoDetectorTest() {
    // The detector's ClientInfo reads the feature when it is constructed, so it has to be set
    // before a detector is created.
    feature_list_.InitAndEnableFeature(features::kVideoDetectorIgnoreNonVideoFrames);
  }

  // Registers `sink_ids`, or kSinkId by default.
  void CreateDetector(std::vector<FrameSinkId> sink_ids = {kSinkId}) {
    // When a test calls this again, the new detector is built before the old one is destroyed; the
    // old one's observers hear nothing further from it.
    detector_ = std::make_unique<VideoDetector>(sink_ids, &surface_manager_,
                                                task_environment_.GetMockTickClock());
  }

  RecordingObserver* AddObserver() {
    observers_.push_back(std::make_unique<RecordingObserver>());
    detector_->AddObserver(observers_.back()->BindNewRemote());
    return observers_.back().get();
  }

  Surface* SurfaceOf(const FrameSinkId& sink_id, float device_scale_factor = 1) {
    // Surfaces are kept by sink and scale factor, since a surface is created for one device scale
    // factor. Later updates with the same pair reuse the surface, which also lets a test redraw
    // its current frame.
    auto it = surfaces_.find({sink_id, device_scale_factor});
    if (it != surfaces_.end()) return it->second;
    const LocalSurfaceId id(next_parent_++, 1, base::UnguessableToken::Create());
    Surface* surface =
        surface_manager_
            .CreateSurface(client_.GetWeakPtr(),
                           SurfaceInfo(SurfaceId(sink_id, id), device_scale_factor, kFrameSize))
            .surface;
    surfaces_[{sink_id, device_scale_factor}] = surface;
    return surface;
  }

  // Queues a new frame with `damage` (in pixels) on the sink's surface and draws it.
  void Update(const gfx::Rect& damage, const FrameSinkId& sink_id = kSinkId,
              float device_scale_factor = 1, bool may_contain_video = true) {
    Surface* surface = SurfaceOf(sink_id, device_scale_factor);
    CompositorFrame frame = CompositorFrameBuilder(kFrameSize).Build();
    frame.metadata.device_scale_factor = device_scale_factor;
    frame.metadata.may_contain_video = may_contain_video;
    frame.render_pass_list.back()->damage_rect = damage;
    // The frame must become active at once, because the detector looks only at the active frame. A
    // failed assertion leaves this helper but does not stop the test that called it.
    ASSERT_EQ(surface->QueueFrame(std::move(frame), ++frame_index_, base::ScopedClosureRunner()),
              Surface::QueueFrameResult::kAcceptedActive);
    surface_manager_.SurfaceWillBeDrawn(surface);
  }

  // Large updates every kInterval, the first now, the last at now + `duration`; mock time
  // ends at the last one.
  void UpdateFor(base::TimeDelta duration, const FrameSinkId& sink_id = kSinkId) {
    // Both ends are drawn: 2990 ms gives 299 steps and 300 updates. The clock never passes `end`,
    // so a following call draws its first update at the same time as the last one here, as a new
    // frame.
    const base::TimeTicks end = task_environment_.NowTicks() + duration;
    Update(gfx::Rect(kVideoSize), sink_id);
    while (task_environment_.NowTicks() + kInterval <= end) {
      task_environment_.AdvanceClock(kInterval);
      Update(gfx::Rect(kVideoSize), sink_id);
    }
  }

  std::vector<std::string> Events(RecordingObserver* observer) {
    // Observer calls travel through a pipe and arrive as tasks, so they must be run before the
    // list is read. This also fires the inactivity timer if its deadline has passed.
    task_environment_.RunUntilIdle();
    return observer->events_;
  }

  static constexpr gfx::Size kFrameSize{1000, 800};

  // Declared ahead of the surface manager, whose initializer takes the task runner from it.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  base::test::ScopedFeatureList feature_list_;
  SurfaceManager surface_manager_{nullptr, kDefaultActivationDeadlineInFrames,
                                  task_environment_.GetMainThreadTaskRunner()};
  FakeSurfaceClient client_;
  std::map<std::pair<FrameSinkId, float>, Surface*> surfaces_;
  uint32_t next_parent_ = 1;
  // Raised before each use, so the first frame has index 1; the detector starts from 0 and would
  // not count a frame with index 0. It is shared by all surfaces and never reset, which keeps each
  // frame new to every detector of a test.
  uint64_t frame_index_ = 0;
  // Held until the test ends, so the pointers from AddObserver stay valid while the vector grows.
  std::vector<std::unique_ptr<RecordingObserver>> observers_;
  // Declared last and so destroyed first: the detector's destructor still calls the surface
  // manager.
  std::unique_ptr<VideoDetector> detector_;
};

TEST_F(VideoDetectorTest, StartsThreeSecondsAfterTheFirstUpdateOfTheRun) {
  CreateDetector();
  RecordingObserver* observer = AddObserver();
  // The run starts at 0 and its last update is at 2990 ms, 10 ms short of kMinVideoDuration.
  UpdateFor(base::Milliseconds(2990));
  EXPECT_THAT(Events(observer), IsEmpty());

  task_environment_.AdvanceClock(kInterval);
  Update(gfx::Rect(kVideoSize));
  EXPECT_THAT(Events(observer), ElementsAre("started"));

  // Further qualifying updates restart the timer but send no second start.
  UpdateFor(base::Seconds(1));
  EXPECT_THAT(Events(observer), ElementsAre("started"));
}

// At 66,666 us, fifteen updates span 14 * 66,666 = 933,324 us, so each full window qualifies, and
// the 100 updates cover about 6.6 s, well over the three needed. At the slower rate no window ever
// qualifies, so no run begins.
TEST_F(VideoDetectorTest, FifteenUpdatesMustFitInOneSecond) {
  struct Case {
    base::TimeDelta interval;
    bool video;
  };
  // Fifteen per second, and just under fourteen per second: fifteen updates span 1 s + 6 us.
  for (const Case& c :
       {Case{base::Microseconds(66666), true}, Case{base::Microseconds(71429), false}}) {
    CreateDetector();
    RecordingObserver* observer = AddObserver();
    for (int i = 0; i < 100; ++i) {
      Update(gfx::Rect(kVideoSize));
      task_environment_.AdvanceClock(c.interval);
    }
    EXPECT_EQ(Events(observer).size(), c.video ? 1u : 0u) << c.interval.InMicroseconds();
  }
}

TEST_F(VideoDetectorTest, FifteenUpdatesMaySpanExactlyOneSecond) {
  // After a pause, the window of the last fifteen updates holds fourteen from before it,
  // 130 ms apart at the ends, and the first one after it.
  for (auto [pause, run_breaks] :
       {std::pair{base::Milliseconds(870), false},
        std::pair{base::Milliseconds(870) + base::Microseconds(1), true}}) {
    CreateDetector();
    RecordingObserver* observer = AddObserver();
    // The last update is at 3000 ms and the fourteenth from the end at 2870 ms. An update at 3870
    // ms therefore closes a window of exactly 1 s and the run goes on; one microsecond later it is
    // broken.
    UpdateFor(base::Seconds(3));
    task_environment_.AdvanceClock(pause);
    // A broken run needs three new seconds; meanwhile activity ends.
    UpdateFor(base::Milliseconds(1500));
    const std::vector<std::string> expected = run_breaks
                                                  ? std::vector<std::string>{"started", "ended"}
                                                  : std::vector<std::string>{"started"};
    EXPECT_EQ(Events(observer), expected) << pause.InMicroseconds();
  }
}

TEST_F(VideoDetectorTest, EndsOneSecondAfterTheLastQualifyingUpdateAndMayStartAgain) {
  CreateDetector();
  RecordingObserver* observer = AddObserver();
  UpdateFor(base::Seconds(3));
  ASSERT_THAT(Events(observer), ElementsAre("started"));

  // FastForwardBy runs tasks as time passes, so the timer fires at its own deadline, here exactly
  // 1 s after the last update.
  task_environment_.FastForwardBy(base::Seconds(1) - base::Microseconds(1));
  EXPECT_THAT(Events(observer), ElementsAre("started"));
  task_environment_.FastForwardBy(base::Microseconds(1));
  EXPECT_THAT(Events(observer), ElementsAre("started", "ended"));

  // The pause ended the run: a new one needs its full three seconds.
  UpdateFor(base::Milliseconds(2990));
  EXPECT_THAT(Events(observer), ElementsAre("started", "ended"));
  task_environment_.AdvanceClock(kInterval);
  Update(gfx::Rect(kVideoSize));
  EXPECT_THAT(Events(observer), ElementsAre("started", "ended", "started"));
}

TEST_F(VideoDetectorTest, DamageBelowTheMinimumSizeInDipsIsIgnored) {
  struct Case {
    gfx::Rect damage;
    float device_scale_factor;
    bool counts;
  };
  const Case cases[] = {
      {gfx::Rect(kVideoSize), 1, true},
      {gfx::Rect(332, 250), 1, false},
      {gfx::Rect(333, 249), 1, false},
      {gfx::Rect(666, 500), 2, true},
      // 332.5 DIPs: the enclosing rect is 333 wide.
      {gfx::Rect(665, 500), 2, true},
      {gfx::Rect(664, 500), 2, false},
      {gfx::Rect(1, 0, 664, 500), 2, true},
  };
  for (const Case& c : cases) {
    CreateDetector();
    RecordingObserver* observer = AddObserver();
    // 301 updates 10 ms apart: the last one, at 3000 ms, is the first that can start activity.
    for (int i = 0; i <= 300; ++i) {
      Update(c.damage, kSinkId, c.device_scale_factor);
      task_environment_.AdvanceClock(kInterval);
    }
    EXPECT_EQ(Events(observer).size(), c.counts ? 1u : 0u)
        << c.damage.ToString() << " at " << c.device_scale_factor;
  }
}

// Large updates fall at 0, 10, ... 2990 ms with a small one 5 ms after each. The small ones leave
// the ring and the run's start untouched, so the large update at 3000 ms completes the run that
// began at 0.
TEST_F(VideoDetectorTest, SmallUpdatesNeitherCountNorBreakARun) {
  CreateDetector();
  RecordingObserver* observer = AddObserver();
  for (int i = 0; i < 300; ++i) {
    Update(gfx::Rect(kVideoSize));
    task_environment_.AdvanceClock(kInterval / 2);
    Update(gfx::Rect(332, 250));
    task_environment_.AdvanceClock(kInterval / 2);
  }
  EXPECT_THAT(Events(observer), IsEmpty());
  Update(gfx::Rect(kVideoSize));
  EXPECT_THAT(Events(observer), ElementsAre("started"));
}

TEST_F(VideoDetectorTest, TheSameFrameDrawnAgainIsNoUpdate) {
  CreateDetector();
  RecordingObserver* observer = AddObserver();
  // Twenty-one updates over 200 ms already form a good window, so only the missing duration holds
  // activity back. The redraws then last 4 s and would supply it if they counted.
  UpdateFor(kInterval * 20);
  for (int i = 0; i < 400; ++i) {
    task_environment_.AdvanceClock(kInterval);
    surface_manager_.SurfaceWillBeDrawn(SurfaceOf(kSinkId));
  }
  EXPECT_THAT(Events(observer), IsEmpty());
}

TEST_F(VideoDetectorTest, FramesThatDoNotSayTheyMayContainVideo) {
  for (bool ignore : {true, false}) {
    base::test::ScopedFeatureList feature;
    if (ignore) {
      feature.InitAndEnableFeature(features::kVideoDetectorIgnoreNonVideoFrames);
    } else {
      feature.InitAndDisableFeature(features::kVideoDetectorIgnoreNonVideoFrames);
    }
    // Created inside the scope of the override, since the setting is fixed when a sink's history
    // is created.
    CreateDetector();
    RecordingObserver* observer = AddObserver();
    for (int i = 0; i <= 300; ++i) {
      Update(gfx::Rect(kVideoSize), kSinkId, 1, /*may_contain_video=*/false);
      task_environment_.AdvanceClock(kInterval);
    }
    EXPECT_EQ(Events(observer).size(), ignore ? 0u : 1u) << ignore;
    detector_.reset();
  }
}

TEST_F(VideoDetectorTest, NoHistoryAdvancesWhileNobodyListens) {
  CreateDetector();
  // Four seconds would be enough for video, but with no observer the draws return before any time
  // is recorded. The run therefore starts with the first update after AddObserver and needs its
  // full three seconds.
  UpdateFor(base::Seconds(4));
  task_environment_.AdvanceClock(kInterval);
  RecordingObserver* observer = AddObserver();
  UpdateFor(base::Milliseconds(2990));
  EXPECT_THAT(Events(observer), IsEmpty());
  task_environment_.AdvanceClock(kInterval);
  Update(gfx::Rect(kVideoSize));
  EXPECT_THAT(Events(observer), ElementsAre("started"));
}

TEST_F(VideoDetectorTest, LaterObserverHearsTheCurrentStateOnly) {
  CreateDetector();
  RecordingObserver* first = AddObserver();
  RecordingObserver* second = AddObserver();
  UpdateFor(base::Seconds(3));
  // Told of the start on being added; the updates that follow must not tell it again.
  RecordingObserver* during_video = AddObserver();
  UpdateFor(base::Milliseconds(500));
  EXPECT_THAT(Events(first), ElementsAre("started"));
  EXPECT_THAT(Events(second), ElementsAre("started"));
  EXPECT_THAT(Events(during_video), ElementsAre("started"));

  task_environment_.FastForwardBy(base::Seconds(1));
  // Activity has ended by now, so the newcomer gets neither the past start nor the past end.
  RecordingObserver* after_video = AddObserver();
  EXPECT_THAT(Events(during_video), ElementsAre("started", "ended"));
  EXPECT_THAT(Events(after_video), IsEmpty());
}

TEST_F(VideoDetectorTest, OnlyRegisteredSinksAreWatchedAndRegistrationRestartsHistory) {
  CreateDetector({kSinkId});
  RecordingObserver* observer = AddObserver();
  UpdateFor(base::Seconds(4), kOtherSinkId);
  EXPECT_THAT(Events(observer), IsEmpty());

  detector_->OnFrameSinkIdRegistered(kOtherSinkId);
  UpdateFor(base::Seconds(2), kOtherSinkId);
  // The second registration replaces the history: 2 s before it and 2.99 s after it do not add up,
  // and the run begins again at this moment.
  detector_->OnFrameSinkIdRegistered(kOtherSinkId);
  UpdateFor(base::Milliseconds(2990), kOtherSinkId);
  EXPECT_THAT(Events(observer), IsEmpty());
  task_environment_.AdvanceClock(kInterval);
  Update(gfx::Rect(kVideoSize), kOtherSinkId);
  EXPECT_THAT(Events(observer), ElementsAre("started"));

  // From here on the sink's draws are not looked up successfully, so nothing restarts the timer
  // and the activity already begun times out.
  detector_->OnFrameSinkIdInvalidated(kOtherSinkId);
  UpdateFor(base::Seconds(4), kOtherSinkId);
  EXPECT_THAT(Events(observer), ElementsAre("started", "ended"));
}

TEST_F(VideoDetectorTest, DisconnectedAndInvalidObserversAreDropped) {
  CreateDetector();
  // An unbound remote is accepted and must not keep the others from being told.
  detector_->AddObserver(weft::PendingRemote<wire::VideoDetectorObserver>());
  RecordingObserver* gone = AddObserver();
  RecordingObserver* staying = AddObserver();
  gone->Disconnect();
  // Lets the closed pipe be noticed before the first event is sent.
  task_environment_.RunUntilIdle();
  UpdateFor(base::Seconds(3));
  task_environment_.FastForwardBy(base::Seconds(1));
  EXPECT_THAT(Events(gone), IsEmpty());
  EXPECT_THAT(Events(staying), ElementsAre("started", "ended"));
}

}  // namespace
}  // namespace loom
