#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "platform/base/bind.h"
#include "platform/power_scheduler/power_mode_arbiter.h"

namespace loom::test {
namespace {

class CompositorFrameSinkSupportBeginFrameTest : public CompositorFrameSinkSupportTest {
 protected:
  void ObserveSource() {
    support_->SetBeginFrameSource(&source_);
    support_->SetNeedsBeginFrame(true);
  }

  // A reply callback that appends the returned ids to `replies_` under `name`.
  CompositorFrameSinkSupport::SubmitCompositorFrameSyncCallback Reply(std::string name) {
    return base::BindOnce(
        [](std::vector<std::string>* log, std::string entry,
           std::vector<ReturnedResource> resources) {
          entry += ":";
          // Appended piecewise: g++ 12 at -O3 warns falsely (-Wrestrict) inside libstdc++
          // on `" " + std::to_string(...)`.
          for (const ReturnedResource& resource : resources) {
            entry += ' ';
            entry += std::to_string(resource.id.GetUnsafeValue());
          }
          log->push_back(std::move(entry));
        },
        &replies_, std::move(name));
  }

  size_t begin_frames_sent() const { return client_.begin_frames().size(); }

  std::vector<std::string> replies_;
};

TEST_F(CompositorFrameSinkSupportBeginFrameTest, UnresponsiveClientIsThrottledThenStopped) {
  ObserveSource();
  for (int i = 0; i < 10; ++i) TickAfter();
  ASSERT_EQ(begin_frames_sent(), 10u);
  EXPECT_EQ(source_.did_finish_frame_count(), 0);

  // Ten unanswered: withheld while under a second has passed since the last one sent. Nobody
  // will answer a withheld frame, so the sink finishes it on the source itself.
  TickAfter();
  TickAfter(base::Milliseconds(900));
  EXPECT_EQ(begin_frames_sent(), 10u);
  EXPECT_EQ(source_.did_finish_frame_count(), 2);
  TickAfter(base::Milliseconds(100));
  EXPECT_EQ(begin_frames_sent(), 11u);
  TickAfter();
  EXPECT_EQ(begin_frames_sent(), 11u);

  // Every second one more, up to a hundred unanswered; then none, however long the gap.
  while (begin_frames_sent() < 100u) TickAfter(base::Seconds(1));
  TickAfter(base::Seconds(1));
  TickAfter(base::Seconds(30));
  EXPECT_EQ(begin_frames_sent(), 100u);

  // Answering the last one sent unthrottles at once.
  support_->DidNotProduceFrame(BeginFrameAck(client_.begin_frames().back().args, false));
  TickAfter();
  EXPECT_EQ(begin_frames_sent(), 101u);
}

// A frame that costs more to receive than the client's budget for a display frame holds its
// begin frames back until as many display frames have paid for it; the frame itself is taken
// and acknowledged as usual.
TEST_F(CompositorFrameSinkSupportBeginFrameTest, BeginFramesWaitUntilReceivingAFrameIsPaidFor) {
  ObserveSource();
  const int64_t cost = FrameArrivalCost(MakeFrame({1}));
  // Budgets of a fraction of the frame's cost, rounded up: that many display frames pay it.
  for (const int64_t fraction : {1, 2, 3, 4}) {
    SCOPED_TRACE(fraction);
    support_->SetArrivalBudgetForTesting((cost + fraction - 1) / fraction);
    TickAfter();
    ASSERT_FALSE(client_.begin_frames().empty());
    CompositorFrame frame = MakeFrame({1});
    frame.metadata.begin_frame_ack = BeginFrameAck(client_.begin_frames().back().args, true);
    client_.Clear();
    ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);

    int withheld = 0;
    while (begin_frames_sent() == 0 && withheld < 10) {
      TickAfter();
      if (begin_frames_sent() == 0) ++withheld;
    }
    EXPECT_EQ(withheld, fraction - 1);
    EXPECT_EQ(client_.acks().size(), 1u);
  }
}

// All sinks of one client owe together, and each display frame pays once for all of them: a
// frame from each of two sinks of one client holds both back a display frame longer than one
// frame each from two clients.
TEST_F(CompositorFrameSinkSupportBeginFrameTest, AClientsSinksShareOneArrivalDebt) {
  struct Case {
    const char* what;
    FrameSinkId second_sink;
    int withheld;
  } const cases[] = {
      {"two sinks of one client", FrameSinkId(kSinkId.client_id(), 7), 1},
      {"sinks of two clients", FrameSinkId(9, 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCompositorFrameSinkClient client;
    client_.Clear();
    std::unique_ptr<CompositorFrameSinkSupport> second = MakeSupport(c.second_sink, false, &client);
    ObserveSource();
    second->SetBeginFrameSource(&source_);
    second->SetNeedsBeginFrame(true);
    const int64_t cost = FrameArrivalCost(MakeFrame());
    support_->SetArrivalBudgetForTesting(cost);
    second->SetArrivalBudgetForTesting(cost);
    TickAfter();
    ASSERT_FALSE(client_.begin_frames().empty());
    ASSERT_FALSE(client.begin_frames().empty());
    const std::pair<CompositorFrameSinkSupport*, FakeCompositorFrameSinkClient*> sinks[] = {
        {support_.get(), &client_}, {second.get(), &client}};
    for (auto [support, sink_client] : sinks) {
      CompositorFrame frame = MakeFrame();
      frame.metadata.begin_frame_ack = BeginFrameAck(sink_client->begin_frames().back().args, true);
      sink_client->Clear();
      const LocalSurfaceId surface(1, 1, base::UnguessableToken::Create());
      ASSERT_EQ(support->MaybeSubmitCompositorFrame(surface, std::move(frame), std::nullopt, 0, {}),
                SubmitResult::kAccepted);
    }

    int withheld = 0;
    while (client_.begin_frames().empty() && withheld < 10) {
      TickAfter();
      EXPECT_EQ(client.begin_frames().size(), client_.begin_frames().size());
      if (client_.begin_frames().empty()) ++withheld;
    }
    EXPECT_EQ(withheld, c.withheld);
  }
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, TraceIdCarriesSinkIdsAndSequence) {
  FakeCompositorFrameSinkClient client;
  support_ = MakeSupport(FrameSinkId(0x12345, 0x6789A), /*is_root=*/false, &client);
  ObserveSource();
  TickAfter();
  TickAfter();
  ASSERT_EQ(client.begin_frames().size(), 2u);
  EXPECT_EQ(static_cast<uint64_t>(client.begin_frames()[1].args.trace_id),
            (uint64_t{0x2345} << 48) | (uint64_t{0x789A} << 32) | 2u);
  // Without an active surface the client must draw, not only animate.
  EXPECT_FALSE(client.begin_frames()[1].args.animate_only);
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, SyncReplyWaitsForAckThenBeginFrame) {
  ObserveSource();
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame({1})), SubmitResult::kAccepted);
  client_.Clear();

  // Activation releases the first frame (its resource waits for this frame's reply) and acks
  // this one; the reply still waits for a begin frame.
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame({2}), Reply("sync")), SubmitResult::kAccepted);
  EXPECT_TRUE(replies_.empty());
  EXPECT_TRUE(client_.acks().empty());
  EXPECT_TRUE(client_.returns().empty());

  TickAfter();
  EXPECT_EQ(replies_, (std::vector<std::string>{"sync: 1"}));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, SyncReplyWaitsForBeginFrameThenAck) {
  ObserveSource();
  ASSERT_EQ(Submit(Id(1, 1), MakePendingFrame(), Reply("sync")), SubmitResult::kAccepted);
  TickAfter();
  EXPECT_TRUE(replies_.empty());

  // The deadline passes; the next begin frame activates the frame, which acks it.
  TickAfter(base::Seconds(1));
  EXPECT_EQ(replies_, (std::vector<std::string>{"sync:"}));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, SecondSubmissionWhileReplyPendingIsRefused) {
  ObserveSource();
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame(), Reply("first")), SubmitResult::kAccepted);
  Surface* surface = SurfaceFor(Id(1, 1));

  // Answered at once with its own resources; nothing of it is queued.
  EXPECT_EQ(Submit(Id(1, 1), MakeFrame({7}), Reply("second")), SubmitResult::kAccepted);
  EXPECT_EQ(Submit(Id(1, 1), MakeFrame({8})), SubmitResult::kAccepted);
  EXPECT_EQ(replies_, (std::vector<std::string>{"second: 7"}));
  ASSERT_EQ(client_.acks().size(), 1u);
  EXPECT_EQ(Ids(client_.acks()[0]), (std::vector<uint32_t>{8}));
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u);

  // The first reply still follows its own begin frame.
  TickAfter();
  EXPECT_EQ(replies_, (std::vector<std::string>{"second: 7", "first:"}));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, PresentationDetailsTravelWithNextBeginFrame) {
  support_->SetBeginFrameSource(&source_);
  const base::TimeTicks received = task_environment_.NowTicks();
  CompositorFrame frame = MakeFrame();
  const uint32_t token = frame.metadata.frame_token;
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);

  gfx::SwapTimings timings;
  timings.swap_start = received + base::Milliseconds(5);
  gfx::PresentationFeedback feedback(received + base::Milliseconds(9), base::TimeDelta(), 0);
  feedback.ready_timestamp = received + base::Milliseconds(7);
  support_->OnSurfacePresented(token, received + base::Milliseconds(2), timings, feedback);

  // The client asked for no begin frames, yet one carries the details.
  TickAfter();
  ASSERT_EQ(begin_frames_sent(), 1u);
  const auto& details = client_.begin_frames()[0].details;
  ASSERT_TRUE(details.contains(token));
  EXPECT_EQ(details.at(token).received_compositor_frame_timestamp, received);
  EXPECT_EQ(details.at(token).presentation_feedback.available_timestamp, timings.swap_start);
  EXPECT_EQ(details.at(token).presentation_feedback.latch_timestamp, feedback.ready_timestamp);
  TickAfter();
  EXPECT_EQ(begin_frames_sent(), 1u);
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, ReusedTokenKeepsFirstReceiptTimeThenHasNone) {
  const base::TimeTicks first_received = task_environment_.NowTicks();
  CompositorFrame frame = MakeFrame();
  const uint32_t token = frame.metadata.frame_token;
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);
  task_environment_.AdvanceClock(base::Milliseconds(10));
  CompositorFrame reused = MakeFrame();
  reused.metadata.frame_token = token;
  // Replacing the first frame reports its (failed) presentation under the shared token.
  ASSERT_EQ(Submit(Id(1, 1), std::move(reused)), SubmitResult::kAccepted);
  auto details = support_->TakeFrameTimingDetailsMap();
  ASSERT_TRUE(details.contains(token));
  EXPECT_EQ(details.at(token).received_compositor_frame_timestamp, first_received);

  // The second frame's report finds no receipt time left.
  const gfx::PresentationFeedback feedback(task_environment_.NowTicks(), base::TimeDelta(), 0);
  support_->OnSurfacePresented(token, base::TimeTicks(), gfx::SwapTimings(), feedback);
  details = support_->TakeFrameTimingDetailsMap();
  ASSERT_TRUE(details.contains(token));
  EXPECT_TRUE(details.at(token).received_compositor_frame_timestamp.is_null());
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, PauseChangesReachTheClient) {
  support_->OnBeginFrameSourcePausedChanged(true);
  EXPECT_EQ(client_.paused_changes(), (std::vector<bool>{true}));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, ReturnsWaitForPendingAckElseGoAtOnce) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame({1})), SubmitResult::kAccepted);
  ASSERT_EQ(Submit(Id(2, 1), MakePendingFrame({2})), SubmitResult::kAccepted);
  client_.Clear();

  // Released while the pending frame is unacknowledged: held back.
  support_->UnrefResources([] {
    std::vector<ReturnedResource> list;
    list.emplace_back(ResourceId::FromUnsafeValue(1), gpu::SyncToken(), 1, false);
    return list;
  }());
  EXPECT_TRUE(client_.calls().empty());

  SurfaceFor(Id(2, 1))->ActivatePendingFrameForDeadline();
  ASSERT_EQ(client_.acks().size(), 1u);
  EXPECT_EQ(Ids(client_.acks()[0]), (std::vector<uint32_t>{1}));

  // Nothing pending: straight back.
  support_->UnrefResources([] {
    std::vector<ReturnedResource> list;
    list.emplace_back(ResourceId::FromUnsafeValue(2), gpu::SyncToken(), 1, false);
    return list;
  }());
  ASSERT_EQ(client_.returns().size(), 1u);
  EXPECT_EQ(Ids(client_.returns()[0]), (std::vector<uint32_t>{2}));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, UndrawnFramesThrottleUntilDrawOrOneSecond) {
  ObserveSource();
  for (uint32_t parent = 1; parent <= 5; ++parent)
    ASSERT_EQ(Submit(Id(parent, 1), MakeFrame()), SubmitResult::kAccepted);
  // Indices 2 to 6 activated, none drawn: 5 undrawn frames. The first begin frame ever sent
  // is more than a second after the last one.
  TickAfter();
  ASSERT_EQ(begin_frames_sent(), 1u);
  // Submissions finish frames too; count from here.
  const int finished = source_.did_finish_frame_count();
  TickAfter();
  EXPECT_EQ(begin_frames_sent(), 1u);
  EXPECT_EQ(source_.did_finish_frame_count(), finished + 1);
  TickAfter(base::Seconds(1));
  EXPECT_EQ(begin_frames_sent(), 2u);
  EXPECT_EQ(source_.did_finish_frame_count(), finished + 1);

  support_->OnSurfaceWillDraw(SurfaceFor(Id(5, 1)));
  TickAfter();
  EXPECT_EQ(begin_frames_sent(), 3u);
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, RequestedThrottlingCountsWithheldFrames) {
  ObserveSource();
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  support_->ThrottleBeginFrame(base::Milliseconds(50));
  TickAfter();
  TickAfter();
  TickAfter();
  TickAfter(base::Milliseconds(20));
  ASSERT_EQ(begin_frames_sent(), 2u);
  EXPECT_EQ(client_.begin_frames()[1].args.frames_throttled_since_last, 2u);
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, PowerVotesFollowObservationBySinkType) {
  using power_scheduler::PowerMode;
  using power_scheduler::PowerModeArbiter;
  using Type = wire::CompositorFrameSinkType;
  struct Case {
    Type type;
    PowerMode expected;
  };
  for (const Case& c : {Case{Type::kVideo, PowerMode::kVideoPlayback},
                        Case{Type::kMediaStream, PowerMode::kVideoPlayback},
                        Case{Type::kLayerTree, PowerMode::kAnimation},
                        Case{Type::kUnspecified, PowerMode::kAnimation}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    support_.reset();
    support_ = MakeSupport(kSinkId, /*is_root=*/false, &client_);
    support_->InitializeCompositorFrameSinkType(c.type);
    const power_scheduler::PowerModeVoter* voter = support_->GetPowerModeVoterForTesting();
    ASSERT_NE(voter, nullptr);
    auto record = [voter] { return *PowerModeArbiter::GetInstance()->GetVoterForTesting(voter); };
    EXPECT_EQ(record().name, "PowerModeVoter.Animation");
    EXPECT_FALSE(record().vote);

    ObserveSource();
    EXPECT_EQ(record().vote, c.expected);
    EXPECT_FALSE(record().reset_timeout);

    support_->SetNeedsBeginFrame(false);
    EXPECT_EQ(record().vote, c.expected);
    EXPECT_EQ(record().reset_timeout, base::Milliseconds(100));
  }
  // The vote goes with the sink.
  const power_scheduler::PowerModeVoter* voter = support_->GetPowerModeVoterForTesting();
  support_.reset();
  EXPECT_FALSE(PowerModeArbiter::GetInstance()->GetVoterForTesting(voter));
}

TEST_F(CompositorFrameSinkSupportBeginFrameTest, RootSinkDoesNotVote) {
  support_.reset();
  const size_t voters =
      power_scheduler::PowerModeArbiter::GetInstance()->GetVotersForTesting().size();
  support_ = MakeSupport(kSinkId, /*is_root=*/true, &client_);
  EXPECT_EQ(support_->GetPowerModeVoterForTesting(), nullptr);
  ObserveSource();
  support_->SetNeedsBeginFrame(false);
  EXPECT_EQ(power_scheduler::PowerModeArbiter::GetInstance()->GetVotersForTesting().size(), voters);
}

}  // namespace
}  // namespace loom::test
