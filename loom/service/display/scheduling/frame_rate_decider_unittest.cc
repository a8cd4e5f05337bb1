/*
 * Drives the decider through whole aggregations and checks the exact list of intervals its client
 * receives. A fake client answers preference queries from a map and records what is sent; the
 * fixture creates surfaces, queues frames and reports drawings through the surface manager.
 * Because an interval slower than the current one is sent only at its seventh equal computation,
 * the tests count aggregations: six must send nothing, the seventh sends once. Cases that loop
 * build a new decider each time, so the count starts afresh.
 */
#include "loom/service/display/scheduling/frame_rate_decider.h"

#include <map>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/unguessable_token.h"

namespace loom {
namespace {

constexpr base::TimeDelta k60Hz = base::Microseconds(16666);
constexpr base::TimeDelta k30Hz = base::Microseconds(33333);

class FakeDeciderClient : public FrameRateDecider::Client {
 public:
  struct Preference {
    base::TimeDelta interval;
    wire::CompositorFrameSinkType type;
  };

  void SetPreferredFrameInterval(base::TimeDelta interval) override { sent.push_back(interval); }
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(
      const FrameSinkId& id, wire::CompositorFrameSinkType* type) override {
    // A sink missing from the map reports no preference and an unspecified type, so the decider
    // counts it neither as a video nor as a layer tree.
    auto it = preferences.find(id);
    const Preference preference =
        it != preferences.end()
            ? it->second
            : Preference{base::TimeDelta::Max(), wire::CompositorFrameSinkType::kUnspecified};
    if (type) *type = preference.type;
    return preference.interval;
  }

  std::map<FrameSinkId, Preference> preferences;
  // Keeps every call in order, so a repeated or premature send fails the comparisons as surely as
  // a wrong value.
  std::vector<base::TimeDelta> sent;
};

class FrameRateDeciderTest : public test::SurfaceTestBase {
 protected:
  void CreateDecider(bool hw_multiple_refresh_rates, bool set_frame_rate_supported,
                     std::vector<base::TimeDelta> supported = {k60Hz, k30Hz}) {
    decider_ = std::make_unique<FrameRateDecider>(&manager_, &client_, hw_multiple_refresh_rates,
                                                  set_frame_rate_supported);
    // This already triggers an evaluation, but with nothing drawn it yields at most zero, which
    // equals the initial interval, so `sent` stays empty.
    decider_->SetSupportedFrameIntervals(std::move(supported));
  }

  Surface* MakeSurface(FakeSurfaceClient& surface_client, const FrameSinkId& sink,
                       base::TimeDelta interval, wire::CompositorFrameSinkType type) {
    // Stored under the sink, not the surface, since the decider asks by frame sink id.
    client_.preferences[sink] = {interval, type};
    Surface* surface =
        CreateSurface(surface_client, MakeId(sink, 1, 1, base::UnguessableToken::Create()));
    // Gives the surface an active frame at once, so tests can draw it without going through
    // Aggregate.
    NewFrame(surface);
    return surface;
  }

  void NewFrame(Surface* surface) {
    // A fatal failure here returns only from this helper; the calling test goes on.
    ASSERT_EQ(Queue(surface, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  }

  // One aggregation drawing `surfaces`, each with a new frame.
  void Aggregate(const std::vector<Surface*>& surfaces) {
    // Frames are queued before the bracket opens, so each drawing sees an index that differs from
    // the previous aggregation and counts as an update.
    for (Surface* surface : surfaces) NewFrame(surface);
    // Destroyed when the function returns, after all drawings, so the decision has been made by
    // the time the caller checks `sent`.
    FrameRateDecider::ScopedAggregate aggregate(decider_.get());
    for (Surface* surface : surfaces) manager_.SurfaceWillBeDrawn(surface);
  }

  FakeDeciderClient client_;
  std::unique_ptr<FrameRateDecider> decider_;
};

TEST_F(FrameRateDeciderTest, SlowsDownAfterSevenAggregationsAndSpeedsUpAtOnce) {
  CreateDecider(/*hw_multiple_refresh_rates=*/true, /*set_frame_rate_supported=*/false);
  Surface* video =
      MakeSurface(client_b_, test::kSinkB, k30Hz, wire::CompositorFrameSinkType::kVideo);
  // The first computation differs from the initial zero and sets the count to 0; the sixth brings
  // it to 5, one short of the threshold.
  for (int i = 0; i < 6; ++i) Aggregate({video});
  EXPECT_TRUE(client_.sent.empty());
  Aggregate({video});
  EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{k30Hz});

  // The video is no longer drawn: no preference, sent at once.
  Aggregate({});
  EXPECT_EQ(client_.sent, (std::vector<base::TimeDelta>{k30Hz, base::TimeDelta()}));
}

TEST_F(FrameRateDeciderTest, WithoutHardwareSupportAVideoNeedsCompany) {
  CreateDecider(/*hw_multiple_refresh_rates=*/false, /*set_frame_rate_supported=*/false);
  Surface* video =
      MakeSurface(client_b_, test::kSinkB, k30Hz, wire::CompositorFrameSinkType::kVideo);
  // A layer tree reporting Max is what the decider counts as company for the video: one fixed sink
  // plus one such tree exceeds 1.
  Surface* page = MakeSurface(client_c_, test::kSinkC, base::TimeDelta::Max(),
                              wire::CompositorFrameSinkType::kLayerTree);
  // Only the video shows new frames: the page without preference counts but is not updated.
  Aggregate({video, page});
  // The page must still be drawn each time, because the company count uses drawn sinks. Only the
  // video supplies an interval here. With the aggregation above, this makes seven computations of
  // 33333.
  for (int i = 0; i < 6; ++i) {
    NewFrame(video);
    FrameRateDecider::ScopedAggregate aggregate(decider_.get());
    manager_.SurfaceWillBeDrawn(video);
    manager_.SurfaceWillBeDrawn(page);
  }
  EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{k30Hz});

  // A video alone does not toggle: back to no preference at once.
  Aggregate({video});
  // With the page gone the sum is 1, so zero is computed; being below 33333, it is not delayed.
  EXPECT_EQ(client_.sent, (std::vector<base::TimeDelta>{k30Hz, base::TimeDelta()}));
}

TEST_F(FrameRateDeciderTest, PicksTheSupportedIntervalForTheShortestPreference) {
  struct Case {
    int64_t preferred_us;
    int64_t expected_us;
  };
  // 16700 is within 500 µs of 16666; 25000 takes the largest supported interval below it.
  const Case kCases[] = {{16700, 16666}, {25000, 16666}, {33333, 33333}, {40000, 33333}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.preferred_us);
    client_.sent.clear();
    // Hardware support lets a single video decide. The second argument is false, so the preference
    // is always mapped to a supported interval.
    CreateDecider(true, false);
    // Deriving the id from the preference gives each case its own sink.
    const FrameSinkId sink(100 + static_cast<uint32_t>(c.preferred_us), 1);
    FakeSurfaceClient surface_client;
    Surface* video = MakeSurface(surface_client, sink, base::Microseconds(c.preferred_us),
                                 wire::CompositorFrameSinkType::kVideo);
    // Seven are needed even for 16666, because the decider starts at zero and any positive
    // interval counts as slower than that.
    for (int i = 0; i < 7; ++i) Aggregate({video});
    EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{base::Microseconds(c.expected_us)});
    // Takes the decider off the manager's observers before the sink is invalidated and the next
    // case starts.
    decider_.reset();
    manager_.InvalidateFrameSinkId(sink);
  }
}

TEST_F(FrameRateDeciderTest, NearlyEqualPreferencesGoToAnOutputThatTakesAnyRate) {
  struct Case {
    int64_t second_us;
    int64_t expected_us;
  };
  // 234 µs apart: one interval, sent as it is. 534 µs apart: the supported interval below.
  const Case kCases[] = {{16900, 16666}, {17200, 8333}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.second_us);
    client_.sent.clear();
    // 16666 is deliberately not supported. Receiving it shows that the value was passed through,
    // while 8333 shows that it was mapped: 33333 is longer than the minimum, which leaves 8333.
    CreateDecider(true, /*set_frame_rate_supported=*/true, {base::Microseconds(8333), k30Hz});
    FakeSurfaceClient first_client, second_client;
    const FrameSinkId first_sink(200, static_cast<uint32_t>(c.second_us));
    const FrameSinkId second_sink(201, static_cast<uint32_t>(c.second_us));
    Surface* first =
        MakeSurface(first_client, first_sink, k60Hz, wire::CompositorFrameSinkType::kVideo);
    Surface* second = MakeSurface(second_client, second_sink, base::Microseconds(c.second_us),
                                  wire::CompositorFrameSinkType::kVideo);
    // Both surfaces get new frames each time, so both preferences enter the comparison.
    for (int i = 0; i < 7; ++i) Aggregate({first, second});
    EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{base::Microseconds(c.expected_us)});
    decider_.reset();
    manager_.InvalidateFrameSinkId(first_sink);
    manager_.InvalidateFrameSinkId(second_sink);
  }
}

TEST_F(FrameRateDeciderTest, UnchangedFramesAreNotUpdates) {
  CreateDecider(true, false);
  Surface* video =
      MakeSurface(client_b_, test::kSinkB, k30Hz, wire::CompositorFrameSinkType::kVideo);
  // First seen: an update, which restarts the count toward slowing down.
  Aggregate({video});
  // Six computations so far, with the count at 5.
  for (int i = 0; i < 5; ++i) Aggregate({video});
  // The same frame drawn again (twice in one aggregation, too) changes nothing, not even the
  // count: the seventh computation comes with the next new frame.
  {
    // Both drawings match the index stored by the previous aggregation, so no sink is updated and
    // the evaluation ends before SetPreferredInterval.
    FrameRateDecider::ScopedAggregate aggregate(decider_.get());
    manager_.SurfaceWillBeDrawn(video);
    manager_.SurfaceWillBeDrawn(video);
  }
  EXPECT_TRUE(client_.sent.empty());
  // Brings the count from 5 to 6. Had the redraw reset it, nothing would be sent here.
  Aggregate({video});
  EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{k30Hz});
}

TEST_F(FrameRateDeciderTest, SurfaceDrawnTwiceKeepsTheIndexOfItsFirstDrawing) {
  CreateDecider(true, false);
  Surface* video =
      MakeSurface(client_b_, test::kSinkB, k30Hz, wire::CompositorFrameSinkType::kVideo);
  {
    // A new frame activates between the two drawings of this aggregation.
    FrameRateDecider::ScopedAggregate aggregate(decider_.get());
    manager_.SurfaceWillBeDrawn(video);
    NewFrame(video);
    // The map still holds the index from before NewFrame, although this drawing already sees the
    // later one.
    manager_.SurfaceWillBeDrawn(video);
  }
  // So the frame drawn next, without a newer one, is an update: the second computation.
  {
    FrameRateDecider::ScopedAggregate aggregate(decider_.get());
    manager_.SurfaceWillBeDrawn(video);
  }
  // Computations three to six. If the second drawing had replaced the stored index, the
  // aggregation above would not have counted and the send below would come one aggregation too
  // late.
  for (int i = 0; i < 4; ++i) Aggregate({video});
  EXPECT_TRUE(client_.sent.empty());
  Aggregate({video});
  EXPECT_EQ(client_.sent, std::vector<base::TimeDelta>{k30Hz});
}

TEST_F(FrameRateDeciderTest, SingleRateOutputDecidesNothing) {
  // With one interval and no direct frame rate, the decider ignores drawings and skips every
  // evaluation.
  CreateDecider(true, false, {k60Hz});
  EXPECT_FALSE(decider_->multiple_refresh_rates_supported());
  Surface* video =
      MakeSurface(client_b_, test::kSinkB, k30Hz, wire::CompositorFrameSinkType::kVideo);
  // Ten is more than the seven that would otherwise cause a send, so the empty list is not just
  // the delay.
  for (int i = 0; i < 10; ++i) Aggregate({video});
  EXPECT_TRUE(client_.sent.empty());
}

}  // namespace
}  // namespace loom
