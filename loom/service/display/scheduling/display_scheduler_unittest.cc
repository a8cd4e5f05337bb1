/*
 * Exercises the scheduler on mock time with a hand-driven begin-frame source, a real damage
 * tracker and a fake client that records draws and acks with their times. A test brings the
 * display into a state, calls Tick() to issue a begin frame, moves the clock so that deadlines
 * run, and compares what the client recorded with times derived from the issued args. Where timing
 * cannot show which path was taken, recorded trace events do. Since the scheduler reads its
 * features when constructed, tests that change them build it anew with CreateScheduler().
 */
#include "loom/service/display/scheduling/display_scheduler.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/aggregation/display_damage_tracker.h"
#include "loom/service/display/scheduling/hint_session.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/settings/display_scheduler_features.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_display_scheduler_client.h"
#include "testing/display/fake_surface_aggregator.h"

namespace loom {
namespace {

constexpr base::TimeDelta kInterval = base::Microseconds(16666);
// A third of kInterval in single precision, truncated: the default draw-time estimate.
constexpr base::TimeDelta kDrawEstimate = base::Microseconds(5555);

class DisplaySchedulerTest : public test::SurfaceTestBase {
 public:
  // A limit of one makes a single swap enough to throttle.
  void SetUp() override { CreateScheduler(PendingSwapParams(1)); }

  void CreateScheduler(PendingSwapParams params, bool wait_for_all_surfaces = false,
                       HintSessionFactory* hint_session_factory = nullptr) {
    // The old scheduler goes first, so that it has left the source and the tracker before its
    // successor registers with them.
    scheduler_.reset();
    scheduler_ = std::make_unique<DisplayScheduler>(
        &source_, task_environment_.GetMainThreadTaskRunner().get(), params, hint_session_factory,
        wait_for_all_surfaces);
    scheduler_->SetClient(&client_);
    scheduler_->SetDamageTracker(&tracker_);
  }

  // A visible display whose root surface has an active frame and is damaged.
  void MakeRootReady() {
    // The frame is queued before the surface becomes the root, so the root frame is not missing.
    // Becoming visible completes ShouldDraw() and starts observation, which the last check
    // confirms.
    Surface* root = CreateSurface(client_a_, root_id_);
    ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
    tracker_.SetNewRootSurface(root_id_);
    scheduler_->SetVisible(true);
    ASSERT_TRUE(source_.needs_begin_frames());
  }

  // The args the next Tick() will issue.
  BeginFrameArgs NextArgs() const {
    // Valid only if the clock does not move before Tick() and Tick() uses the default interval.
    // The number is read, not advanced.
    const base::TimeTicks now = task_environment_.NowTicks();
    return BeginFrameArgs::Create(source_.source_id(), next_sequence_number_, now, now + kInterval,
                                  kInterval, BeginFrameArgs::NORMAL);
  }

  BeginFrameArgs Tick(base::TimeDelta interval = kInterval) {
    ++next_sequence_number_;
    return source_.Tick(task_environment_.NowTicks(), interval);
  }

  DisplayScheduler& scheduler() { return *scheduler_; }
  DisplayDamageTracker& tracker() { return tracker_; }

  const SurfaceId root_id_ = MakeId(test::kSinkA, 1, 1, base::UnguessableToken::Create());
  // No test creates a surface for this id. Announcing its frame to the tracker is enough to make
  // it pending.
  const SurfaceId child_id_ = MakeId(test::kSinkB, 1, 1, base::UnguessableToken::Create());
  ManualBeginFrameSource source_;
  FakeSurfaceAggregator aggregator_;
  DisplayDamageTracker tracker_{&manager_, &aggregator_};
  FakeDisplaySchedulerClient client_;
  // Declared after the source and the tracker, and so destroyed before them: its destructor calls
  // both.
  std::unique_ptr<DisplayScheduler> scheduler_;
  uint64_t next_sequence_number_ = BeginFrameArgs::kStartingFrameNumber;
};

using TimeFromArgs = std::optional<base::TimeTicks> (*)(const BeginFrameArgs&);

// No value means that the draw or ack must not happen.
std::optional<base::TimeTicks> Never(const BeginFrameArgs&) { return std::nullopt; }
// An immediate deadline still runs as a task, but mock time does not move for it.
std::optional<base::TimeTicks> AtFrameTime(const BeginFrameArgs& args) { return args.frame_time; }
// The begin frame's deadline, moved earlier by the draw-time estimate.
std::optional<base::TimeTicks> AtRegularDeadline(const BeginFrameArgs& args) {
  return args.deadline - kDrawEstimate;
}
// Taken from the args as issued; the draw estimate does not apply here.
std::optional<base::TimeTicks> AtLateDeadline(const BeginFrameArgs& args) {
  return args.frame_time + args.interval;
}

void NothingMore(DisplaySchedulerTest*, const BeginFrameArgs&) {}
void AnnounceChildFrame(DisplaySchedulerTest* test, const BeginFrameArgs& next_args) {
  test->tracker().OnSurfaceDamageExpected(test->child_id_, next_args);
}
void Resize(DisplaySchedulerTest* test, const BeginFrameArgs&) { test->tracker().DisplayResized(); }
// One swap reaches the limit of the fixture, so the display is throttled before the frame begins.
void SwapInFlight(DisplaySchedulerTest* test, const BeginFrameArgs&) {
  test->scheduler().DidSwapBuffers();
}

// One row of the deadline table. The two expected times differ when a frame is acknowledged
// without a draw.
struct DeadlineCase {
  const char* name;
  bool wait_for_all_surfaces;
  // Brings the damaged, visible display into the mode before the begin frame `next_args`.
  void (*prepare)(DisplaySchedulerTest* test, const BeginFrameArgs& next_args);
  TimeFromArgs draw_at;
  TimeFromArgs ack_at;
};

// With a deadline one interval after the frame time, 16666 us, the expected offsets are 0 for
// immediate, 16666 - 5555 = 11111 us for regular and 16666 us for late. Waiting for every surface
// sets no timer, so within the test neither a draw nor an ack comes. A throttled frame is
// acknowledged undrawn at the late time.
const DeadlineCase kDeadlineCases[] = {
    {"ImmediateWhenEverySurfaceIsReady", false, NothingMore, AtFrameTime, AtFrameTime},
    {"RegularWhileASurfaceIsExpected", false, AnnounceChildFrame, AtRegularDeadline,
     AtRegularDeadline},
    {"LateWhileResizeDamageIsExpected", false, Resize, AtLateDeadline, AtLateDeadline},
    {"NoneWhileWaitingForEverySurface", true, AnnounceChildFrame, Never, Never},
    {"BlockedBySwapsInFlight", false, SwapInFlight, Never, AtLateDeadline},
};

class DisplaySchedulerDeadlineTest : public DisplaySchedulerTest,
                                     public testing::WithParamInterface<DeadlineCase> {
 public:
  // Replaces the base SetUp() so that the waiting option is in place from the start.
  void SetUp() override { CreateScheduler(PendingSwapParams(1), GetParam().wait_for_all_surfaces); }
};

// One begin frame per deadline mode: when the display draws and when the frame is acknowledged.
TEST_P(DisplaySchedulerDeadlineTest, DrawsAndAcksAtTheModesDeadline) {
  const DeadlineCase& c = GetParam();
  MakeRootReady();
  // Must come right before Tick(), since NextArgs() describes a frame issued at the current time.
  c.prepare(this, NextArgs());
  const BeginFrameArgs args = Tick();
  // Three intervals pass every finite deadline without another begin frame, so a second draw or
  // ack would show up in the counts.
  task_environment_.FastForwardBy(3 * kInterval);

  const auto draw_at = c.draw_at(args);
  ASSERT_EQ(client_.draws().size(), draw_at ? 1u : 0u);
  if (draw_at) {
    EXPECT_EQ(client_.draws()[0].drawn_at, *draw_at);
    EXPECT_EQ(client_.draws()[0].frame_time, args.frame_time);
    EXPECT_EQ(client_.draws()[0].expected_display_time, args.frame_time + args.interval);
  }
  const auto ack_at = c.ack_at(args);
  ASSERT_EQ(client_.finished_frames().size(), ack_at ? 1u : 0u);
  EXPECT_EQ(source_.did_finish_frame_count(), ack_at ? 1 : 0);
  if (ack_at) {
    const auto& finished = client_.finished_frames()[0];
    EXPECT_EQ(finished.finished_at, *ack_at);
    EXPECT_EQ(finished.ack.frame_id, args.frame_id);
    EXPECT_EQ(finished.ack.has_damage, draw_at.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplaySchedulerDeadlineTest, testing::ValuesIn(kDeadlineCases),
                         [](const testing::TestParamInfo<DeadlineCase>& info) {
                           return std::string(info.param.name);
                         });

// With every surface awaited, time alone does not end the frame; the last answer does.
TEST_F(DisplaySchedulerTest, WaitingForEverySurfaceDrawsOnceTheLastOneAnswers) {
  CreateScheduler(PendingSwapParams(1), /*wait_for_all_surfaces=*/true);
  MakeRootReady();
  base::test::ScopedTraceRecorder recorder({"loom"});
  tracker_.OnSurfaceDamageExpected(child_id_, NextArgs());
  const BeginFrameArgs args = Tick();
  // One interval reaches the late deadline too, and still nothing is drawn.
  task_environment_.FastForwardBy(kInterval);
  EXPECT_TRUE(client_.draws().empty());
  EXPECT_FALSE(recorder.FindEvents("Using infinite deadline").empty());

  // The surface answers without damaging the display: nothing is left to wait for.
  tracker_.OnSurfaceDamaged(child_id_, BeginFrameAck(args, /*has_damage=*/false));
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 1u);
  // The answer came one interval after the frame time, and the draw follows at that same moment.
  EXPECT_EQ(client_.draws()[0].drawn_at, args.frame_time + kInterval);
  ASSERT_EQ(client_.finished_frames().size(), 1u);
  EXPECT_TRUE(client_.finished_frames()[0].ack.has_damage);
}

TEST_F(DisplaySchedulerTest, SwapThrottledDisplaySkipsTheDrawAndAcksTheBeginFrame) {
  MakeRootReady();
  // Each draw reports its swap from within. With the limit at one, the first draw already marks
  // the GPU busy.
  client_.set_on_draw(
      base::BindRepeating(&DisplayScheduler::DidSwapBuffers, base::Unretained(scheduler_.get())));
  const BeginFrameArgs first = Tick();
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 1u);
  EXPECT_TRUE(source_.is_gpu_busy());

  // New damage, but the one swap allowed is still in flight.
  base::test::ScopedTraceRecorder recorder({"loom"});
  task_environment_.FastForwardBy(kInterval);
  tracker_.SetRootSurfaceDamaged();
  // Throttled, so this frame waits for the late deadline at 16666 us; the ack after 2 ms comes
  // well before it.
  const BeginFrameArgs second = Tick();
  EXPECT_FALSE(recorder.FindEvents("Swap throttled").empty());

  // The ack of the first swap reschedules: the frame is drawn at once.
  task_environment_.FastForwardBy(base::Milliseconds(2));
  scheduler_->DidReceiveSwapBuffersAck();
  EXPECT_FALSE(source_.is_gpu_busy());
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 2u);
  EXPECT_EQ(client_.draws()[1].drawn_at, second.frame_time + base::Milliseconds(2));
  task_environment_.FastForwardBy(kInterval);

  // Throttled again by the second swap: the third frame is skipped but still acknowledged.
  tracker_.SetRootSurfaceDamaged();
  recorder.Clear();
  const BeginFrameArgs third = Tick();
  // No ack arrives for the second swap, so the frame runs to its late deadline.
  task_environment_.FastForwardBy(2 * kInterval);
  EXPECT_EQ(client_.draws().size(), 2u);
  EXPECT_FALSE(recorder.FindEvents("Swap throttled").empty());
  ASSERT_EQ(client_.finished_frames().size(), 3u);
  EXPECT_EQ(client_.finished_frames()[0].ack.frame_id, first.frame_id);
  EXPECT_EQ(client_.finished_frames()[1].ack.frame_id, second.frame_id);
  EXPECT_EQ(client_.finished_frames()[2].ack.frame_id, third.frame_id);
  EXPECT_FALSE(client_.finished_frames()[2].ack.has_damage);
  EXPECT_EQ(client_.finished_frames()[2].finished_at, third.frame_time + kInterval);
}

TEST_F(DisplaySchedulerTest, LateDeadlineEqualToTheRunningOneLeavesTheTimerAlone) {
  MakeRootReady();
  scheduler_->DidSwapBuffers();
  scheduler_->DidSwapBuffers();  // two in flight, one allowed
  Tick();
  // Started after Tick(), whose own new deadline would otherwise be recorded.
  base::test::ScopedTraceRecorder recorder({"loom"});
  scheduler_->DidReceiveSwapBuffersAck();  // still one in flight: still late
  EXPECT_FALSE(recorder.FindEvents("Using existing deadline").empty());
  EXPECT_TRUE(recorder.FindEvents("Using new deadline").empty());
}

TEST_F(DisplaySchedulerTest, RootFrameThatArrivesLateIsDrawnAtOnce) {
  MakeRootReady();
  Tick();
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 1u);

  // The display resizes: a new root surface whose frame is not there yet.
  const SurfaceId new_root_id =
      MakeId(test::kSinkA, 2, 1, root_id_.local_surface_id().embed_token());
  // Created without a frame, so the tracker reports the root frame as missing once this becomes
  // the root.
  Surface* new_root = CreateSurface(client_a_, new_root_id);
  task_environment_.FastForwardBy(kInterval);
  tracker_.SetNewRootSurface(new_root_id);
  base::test::ScopedTraceRecorder recorder({"loom"});
  const BeginFrameArgs second = Tick();
  EXPECT_FALSE(recorder.FindEvents("Root frame missing").empty());

  task_environment_.FastForwardBy(base::Milliseconds(3));
  EXPECT_EQ(client_.draws().size(), 1u);
  // The arriving frame makes the open begin frame reschedule from late to immediate, 3 ms in.
  ASSERT_EQ(Queue(new_root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 2u);
  EXPECT_EQ(client_.draws()[1].drawn_at, second.frame_time + base::Milliseconds(3));
  ASSERT_EQ(client_.finished_frames().size(), 2u);
  EXPECT_EQ(client_.finished_frames()[1].ack.frame_id, second.frame_id);
  EXPECT_TRUE(client_.finished_frames()[1].ack.has_damage);
}

TEST_F(DisplaySchedulerTest, ResizeDelaysOnlyTheFirstDrawWhenTheRootDoesNotResubmit) {
  MakeRootReady();
  tracker_.DisplayResized();
  // Resize damage is expected and the root does not answer, so the first draw waits the full
  // interval.
  const BeginFrameArgs first = Tick();
  task_environment_.FastForwardBy(2 * kInterval);
  ASSERT_EQ(client_.draws().size(), 1u);
  EXPECT_EQ(client_.draws()[0].drawn_at, first.frame_time + first.interval);

  // Later damage that is not the root's is drawn as soon as every surface is ready.
  scheduler_->SetNeedsOneBeginFrame(true);
  const BeginFrameArgs second = Tick();
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 2u);
  // Immediate, because the first successful draw reset the expected resize damage; otherwise this
  // draw would be late as well.
  EXPECT_EQ(client_.draws()[1].drawn_at, second.frame_time);
  EXPECT_FALSE(tracker_.expecting_resize_damage());
}

TEST_F(DisplaySchedulerTest, RootFrameThatNeverArrivesStopsTheBeginFrames) {
  MakeRootReady();
  Tick();
  task_environment_.RunUntilIdle();
  tracker_.SetNewRootSurface(MakeId(test::kSinkA, 2, 1, root_id_.local_surface_id().embed_token()));
  // With a draw wanted, the missing root frame is the one thing that holds it back.
  scheduler_->SetNeedsOneBeginFrame(true);
  const BeginFrameArgs args = Tick();
  task_environment_.FastForwardBy(2 * kInterval);

  EXPECT_EQ(client_.draws().size(), 1u);
  ASSERT_EQ(client_.finished_frames().size(), 2u);
  EXPECT_EQ(client_.finished_frames()[1].ack.frame_id, args.frame_id);
  EXPECT_FALSE(client_.finished_frames()[1].ack.has_damage);
  EXPECT_EQ(client_.finished_frames()[1].finished_at, args.frame_time + kInterval);
  EXPECT_FALSE(source_.needs_begin_frames());
  // One start from MakeRootReady() and one stop at the last deadline.
  EXPECT_EQ(client_.observing_changes(), (std::vector<bool>{true, false}));
}

TEST_F(DisplaySchedulerTest, EveryBeginFrameIsAcknowledgedExactlyOnce) {
  MakeRootReady();
  std::vector<BeginFrameId> issued;
  // Ticks come 4 ms apart, sooner than the regular deadline at 11111 us or the late one at 16666
  // us. A frame still open is thus finished by the next OnBeginFrame() before the new one starts.
  for (int i = 0; i < 6; ++i) {
    if (i % 2 == 0) tracker_.SetRootSurfaceDamaged();
    // A surface announced for odd frames keeps their deadline open until the next tick.
    if (i % 2 == 1) tracker_.OnSurfaceDamageExpected(child_id_, NextArgs());
    issued.push_back(Tick().frame_id);
    task_environment_.FastForwardBy(base::Milliseconds(4));
  }
  // Lets the last frame reach its own deadline, as no further one will finish it.
  task_environment_.FastForwardBy(2 * kInterval);

  // Kept in order, so comparing with `issued` finds gaps, repeats and swapped acks alike.
  std::vector<BeginFrameId> acked;
  for (const auto& finished : client_.finished_frames()) acked.push_back(finished.ack.frame_id);
  // The last frame found nothing to draw at its deadline and stopped observing.
  EXPECT_EQ(acked, issued);
  EXPECT_EQ(source_.did_finish_frame_count(), static_cast<int>(issued.size()));
}

TEST_F(DisplaySchedulerTest, BeginFrameDuringDamageIsHandledByAPostedTask) {
  // The source has a frame under way before the display is damaged.
  Surface* root = CreateSurface(client_a_, root_id_);
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  scheduler_->SetVisible(true);
  // Nothing needs drawing yet, so the scheduler is not observing and does not receive this frame.
  const BeginFrameArgs missed = Tick();
  ASSERT_TRUE(client_.finished_frames().empty());

  // Damage starts observation, and the source hands over the missed frame from within.
  tracker_.SetNewRootSurface(root_id_);
  EXPECT_TRUE(client_.finished_frames().empty());
  // The posted task takes the frame now and its immediate deadline runs next, which gives one draw
  // and one ack.
  task_environment_.RunUntilIdle();
  ASSERT_EQ(client_.draws().size(), 1u);
  ASSERT_EQ(client_.finished_frames().size(), 1u);
  EXPECT_EQ(client_.finished_frames()[0].ack.frame_id, missed.frame_id);
}

TEST_F(DisplaySchedulerTest, NewerBeginFrameCancelsThePostedOne) {
  Surface* root = CreateSurface(client_a_, root_id_);
  ASSERT_EQ(Queue(root, MakeFrame()), Surface::QueueFrameResult::kAcceptedActive);
  scheduler_->SetVisible(true);
  Tick();
  tracker_.SetNewRootSurface(root_id_);  // posts the missed frame
  // Arrives outside damage handling, so it is taken directly and cancels the deferred frame before
  // that could open.
  const BeginFrameArgs newer = Tick();
  task_environment_.RunUntilIdle();

  // The missed frame was never opened, so it gets no ack of its own.
  ASSERT_EQ(client_.finished_frames().size(), 1u);
  EXPECT_EQ(client_.finished_frames()[0].ack.frame_id, newer.frame_id);
}

struct SwapLimitCase {
  int64_t interval_us;
  int32_t expected_limit;
};

class DisplaySchedulerSwapLimitTest : public DisplaySchedulerTest,
                                      public testing::WithParamInterface<SwapLimitCase> {};

// Default 1; 2 below 11.5 ms; 3 below 8.5 ms. The source hears that the GPU is busy when the
// limit is reached.
TEST_P(DisplaySchedulerSwapLimitTest, LimitFollowsTheInterval) {
  PendingSwapParams params(1);
  params.limit_below_11_5ms = 2;
  params.limit_below_8_5ms = 3;
  CreateScheduler(params);
  MakeRootReady();
  // The limit depends on the interval of the current begin frame, so one has to be taken first.
  // Its draw stays queued, as no tasks run in this test.
  Tick(base::Microseconds(GetParam().interval_us));
  // For a limit of 3 the busy state must read false, false, true.
  for (int32_t swaps = 1; swaps <= GetParam().expected_limit; ++swaps) {
    scheduler_->DidSwapBuffers();
    EXPECT_EQ(source_.is_gpu_busy(), swaps == GetParam().expected_limit) << swaps;
  }
}

// The pairs 11500 and 11499, 8500 and 8499 sit on both sides of the bounds, which are exclusive.
INSTANTIATE_TEST_SUITE_P(Intervals, DisplaySchedulerSwapLimitTest,
                         testing::Values(SwapLimitCase{16666, 1}, SwapLimitCase{11500, 1},
                                         SwapLimitCase{11499, 2}, SwapLimitCase{8500, 2},
                                         SwapLimitCase{8499, 3}));

TEST_F(DisplaySchedulerTest, FastIntervalWithoutItsOwnLimitTakesTheNextOne) {
  PendingSwapParams params(2);
  params.limit_below_11_5ms = 4;
  CreateScheduler(params);
  MakeRootReady();
  Tick(base::Microseconds(8499));
  // 8499 us without a limit of its own uses 4, not the default 2, so three swaps are still below
  // it.
  for (int i = 0; i < 3; ++i) scheduler_->DidSwapBuffers();
  EXPECT_FALSE(source_.is_gpu_busy());
  scheduler_->DidSwapBuffers();
  EXPECT_TRUE(source_.is_gpu_busy());
}

TEST_F(DisplaySchedulerTest, PendingSwapSpansAreNumberedFromOne) {
  base::test::ScopedTraceRecorder recorder({"loom"});
  scheduler_->DidSwapBuffers();
  scheduler_->DidSwapBuffers();
  scheduler_->DidReceiveSwapBuffersAck();

  const auto spans = recorder.FindEvents("DisplayScheduler:pending_swaps");
  // Two begins and one end. The end carries 3 - 2 = 1, the oldest swap in flight.
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].phase, TRACE_EVENT_PHASE_ASYNC_BEGIN);
  EXPECT_EQ(spans[0].id, 1u);
  EXPECT_EQ(spans[1].id, 2u);
  EXPECT_EQ(spans[2].phase, TRACE_EVENT_PHASE_ASYNC_END);
  EXPECT_EQ(spans[2].id, 1u);
}

TEST_F(DisplaySchedulerTest, LostOutputSurfaceStopsDrawing) {
  MakeRootReady();
  const BeginFrameArgs args = Tick();
  // The immediate draw of this frame is queued but has not run when the surface is lost.
  scheduler_->OutputSurfaceLost();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(client_.draws().empty());
  ASSERT_EQ(client_.finished_frames().size(), 1u);
  EXPECT_EQ(client_.finished_frames()[0].finished_at, args.frame_time);
  EXPECT_FALSE(client_.finished_frames()[0].ack.has_damage);
  EXPECT_FALSE(source_.needs_begin_frames());

  // Damage no longer restarts the begin frames.
  tracker_.SetRootSurfaceDamaged();
  EXPECT_FALSE(source_.needs_begin_frames());
}

TEST_F(DisplaySchedulerTest, SetVisibleWithTheSameValueDoesNothing) {
  MakeRootReady();
  Tick();
  base::test::ScopedTraceRecorder recorder({"loom"});
  scheduler_->SetVisible(true);
  // That method traces on entry, so the lack of an event shows that SetVisible() returned early.
  EXPECT_TRUE(recorder.FindEvents("DisplayScheduler::ScheduleBeginFrameDeadline").empty());
  scheduler_->SetVisible(false);
  EXPECT_FALSE(recorder.FindEvents("DisplayScheduler::ScheduleBeginFrameDeadline").empty());
}

TEST_F(DisplaySchedulerTest, ForceImmediateSwapDrawsAndAcksTheOpenFrame) {
  MakeRootReady();
  // Keeps the frame open until its regular deadline, so the forced swap comes before it.
  tracker_.OnSurfaceDamageExpected(child_id_, NextArgs());
  const BeginFrameArgs args = Tick();
  // Draws within the call: no task has run by the time the results are checked.
  scheduler_->ForceImmediateSwapIfPossible();
  ASSERT_EQ(client_.draws().size(), 1u);
  ASSERT_EQ(client_.finished_frames().size(), 1u);
  EXPECT_EQ(client_.finished_frames()[0].ack.frame_id, args.frame_id);
  // Passes the old deadline. The timer was stopped, so no second ack follows.
  task_environment_.FastForwardBy(kInterval);
  EXPECT_EQ(client_.finished_frames().size(), 1u);

  // Outside a begin frame there is nothing to acknowledge.
  tracker_.SetRootSurfaceDamaged();
  scheduler_->ForceImmediateSwapIfPossible();
  EXPECT_EQ(client_.draws().size(), 2u);
  EXPECT_EQ(client_.finished_frames().size(), 1u);
}

TEST_F(DisplaySchedulerTest, DynamicDrawEstimateMovesTheDeadline) {
  base::test::ScopedFeatureList features;
  features.InitAndEnableFeature(features::kDynamicSchedulerForDraw);
  // Built after the feature is on, because the percentiles are read in the constructor.
  CreateScheduler(PendingSwapParams(1));
  client_.set_estimated_draw_time(base::Milliseconds(3));
  MakeRootReady();
  tracker_.OnSurfaceDamageExpected(child_id_, NextArgs());
  const BeginFrameArgs args = Tick();
  task_environment_.FastForwardBy(kInterval);
  ASSERT_EQ(client_.draws().size(), 1u);
  // The client's 3 ms replace the default 5555 us.
  EXPECT_EQ(client_.draws()[0].drawn_at, args.deadline - base::Milliseconds(3));
}

TEST_F(DisplaySchedulerTest, DynamicClientEstimateGoesToTheSourceAndTheDrawKeepsTheDefault) {
  base::test::ScopedFeatureList features;
  features.InitWithFeatures(
      {features::kDynamicSchedulerForDraw, features::kDynamicSchedulerForClients}, {});
  CreateScheduler(PendingSwapParams(1));
  client_.set_estimated_draw_time(base::Milliseconds(3));
  EXPECT_EQ(source_.deadline_offset_source(), scheduler_.get());
  EXPECT_EQ(scheduler_->GetDeadlineOffset(kInterval), base::Milliseconds(3));

  MakeRootReady();
  tracker_.OnSurfaceDamageExpected(child_id_, NextArgs());
  const BeginFrameArgs args = Tick();
  task_environment_.FastForwardBy(kInterval);
  ASSERT_EQ(client_.draws().size(), 1u);
  // With both features on, the draw does not subtract the 3 ms itself but the default 5555 us.
  EXPECT_EQ(client_.draws()[0].drawn_at, args.deadline - kDrawEstimate);
}

TEST_F(DisplaySchedulerTest, DefaultDeadlineOffsetIsAThirdOfTheInterval) {
  // Without the client feature the scheduler does not register as an offset source.
  EXPECT_EQ(source_.deadline_offset_source(), nullptr);
  EXPECT_EQ(scheduler_->GetDeadlineOffset(kInterval), kDrawEstimate);
  EXPECT_EQ(scheduler_->GetDeadlineOffset(base::TimeDelta()), base::TimeDelta());
}

// Writes into a list owned by the factory, so durations outlive the session that reported them.
class RecordingHintSession : public HintSession {
 public:
  explicit RecordingHintSession(std::vector<base::TimeDelta>* durations) : durations_(durations) {}
  void ReportFrameDuration(base::TimeDelta frame_duration) override {
    durations_->push_back(frame_duration);
  }

 private:
  std::vector<base::TimeDelta>* durations_;
};

// Records each requested target and hands out sessions that point into `durations`; it must
// outlive their use.
class RecordingHintSessionFactory : public HintSessionFactory {
 public:
  std::unique_ptr<HintSession> CreateHintSession(base::flat_set<int32_t> thread_ids,
                                                 base::TimeDelta target_duration) override {
    targets.push_back(target_duration);
    return std::make_unique<RecordingHintSession>(&durations);
  }

  std::vector<base::TimeDelta> targets;
  std::vector<base::TimeDelta> durations;
};

TEST_F(DisplaySchedulerTest, HintSessionTargetComesFromTheFeatureWithinRange) {
  struct Case {
    const char* param;
    int64_t expected_ms;
  };
  // 0 and 1001 lie just outside the accepted range of 1 to 1000 and fall back to 12; the bounds
  // themselves are kept.
  const Case kCases[] = {{"0", 12}, {"1", 1}, {"1000", 1000}, {"1001", 12}, {"x", 12}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.param);
    base::test::ScopedFeatureList features;
    features.InitAndEnableFeatureWithParameters(features::kAdpf,
                                                {{"AdpfTargetDurationMs", c.param}});
    RecordingHintSessionFactory factory;
    CreateScheduler(PendingSwapParams(1), false, &factory);
    scheduler_->ReportFrameTime(base::Milliseconds(5), {1, 2});
    EXPECT_EQ(factory.targets, std::vector<base::TimeDelta>{base::Milliseconds(c.expected_ms)});
    // The scheduler belongs to the fixture, while the factory it points to ends with this
    // iteration.
    scheduler_.reset();
  }
}

TEST_F(DisplaySchedulerTest, HintSessionIsRemadeOnlyForOtherThreads) {
  base::HistogramTester histograms;
  RecordingHintSessionFactory factory;
  CreateScheduler(PendingSwapParams(1), false, &factory);
  scheduler_->ReportFrameTime(base::Milliseconds(5), {1, 2});
  // Same threads, same session; the later call with {1, 3} discards it and creates another.
  scheduler_->ReportFrameTime(base::Milliseconds(6), {1, 2});
  EXPECT_EQ(factory.targets.size(), 1u);
  scheduler_->ReportFrameTime(base::Milliseconds(7), {1, 3});
  EXPECT_EQ(factory.targets.size(), 2u);
  EXPECT_EQ(factory.durations,
            (std::vector<base::TimeDelta>{base::Milliseconds(5), base::Milliseconds(6),
                                          base::Milliseconds(7)}));
  histograms.ExpectTotalCount("Compositing.Display.AdpfHintUs", 3);
}

TEST_F(DisplaySchedulerTest, NoHintSessionWithoutAFactory) {
  EXPECT_EQ(HintSessionFactory::Create({1, 2}), nullptr);
  base::HistogramTester histograms;
  // SetUp() passed no factory, so the report returns before the histogram.
  scheduler_->ReportFrameTime(base::Milliseconds(5), {1, 2});
  histograms.ExpectTotalCount("Compositing.Display.AdpfHintUs", 0);
}

}  // namespace
}  // namespace loom
