/*
 * Runs a bundle inside a real FrameSinkManagerImpl and talks to it over pipes, as a client would.
 * Members are added with a manual begin-frame source or none, frames go in through the bundle's
 * pipe, and a fake bundle client records each flush that comes back. The tests then compare how
 * many flushes there were and which sinks each one names, in order. Most helpers run the task
 * environment until it is idle, so both the request and its replies have been delivered when they
 * return; tests that need several messages in flight call the remote directly.
 */
#include "loom/service/frame_sinks/frame_sink_bundle_impl.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/base/bind.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame_sinks/fake_frame_sink_bundle_client.h"
#include "testing/frame_sinks/test_frame_sink_client.h"

namespace loom {
namespace {

constexpr uint32_t kClientId = 6;
constexpr FrameSinkBundleId kBundleId(kClientId, 1);
constexpr gfx::Size kBundleSize(32, 32);

// Claims that a display will draw the surfaces of some sinks, so their frames are acknowledged
// only when the test says they were drawn.
class DrawingDisplay : public SurfaceObserver {
 public:
  explicit DrawingDisplay(base::flat_set<uint32_t> drawn_sinks)
      : drawn_sinks_(std::move(drawn_sinks)) {}
  // True withholds the frame's ack until SendAckToClient is called on its surface; a sink outside
  // the set is acknowledged while its frame is being submitted.
  bool OnSurfaceDamaged(const SurfaceId& surface_id, const BeginFrameAck&) override {
    return drawn_sinks_.contains(surface_id.frame_sink_id().sink_id());
  }

 private:
  const base::flat_set<uint32_t> drawn_sinks_;
};

// The sink ids of each entry, in order.
template <typename Entries>
std::vector<uint32_t> Sinks(const Entries& entries) {
  std::vector<uint32_t> ids;
  for (const auto& entry : entries) ids.push_back(entry.sink_id);
  return ids;
}

// Submissions are move-only, so a batch is not a braced list.
template <typename... Submissions>
std::vector<wire::BundledFrameSubmission> Batch(Submissions... submissions) {
  // The fold below appends from left to right, so the batch keeps the order of the arguments,
  // which is the order the bundle hands them over in.
  std::vector<wire::BundledFrameSubmission> batch;
  (batch.push_back(std::move(submissions)), ...);
  return batch;
}

class FrameSinkBundleImplTest : public testing::Test {
 protected:
  // The bundle has to exist before the first AddMember, which creates its sink under this bundle
  // id.
  FrameSinkBundleImplTest() {
    manager_.CreateFrameSinkBundle(kBundleId, bundle_.BindNewPipeAndPassReceiver(),
                                   bundle_client_receiver_.BindNewPipeAndPassRemote());
  }

  // A member of the bundle, driven by `source` (none: unattached).
  void AddMember(uint32_t sink_id, BeginFrameSource* source) {
    auto client = std::make_unique<TestFrameSinkClient>();
    const FrameSinkId id(kClientId, sink_id);
    manager_.CreateCompositorFrameSink(id, kBundleId, client->BindSinkReceiver(),
                                       client->BindClientRemote());
    if (source) manager_.GetFrameSinkForId(id)->SetBeginFrameSource(source);
    // Indexed by the order of the AddMember calls, not by sink id. The client is kept because it
    // holds the sink's pipes.
    members_.push_back(std::move(client));
  }

  wire::BundledFrameSubmission Frame(uint32_t sink_id, std::vector<uint32_t> resource_ids,
                                     uint32_t parent = 1, bool large = false) {
    // Every frame gets a token of its own. The arguments of Batch may be evaluated in any order,
    // so which frame of one batch has the lower token is not fixed.
    const uint32_t token = next_frame_token_++;
    return wire::BundledFrameSubmission(
        sink_id, wire::BundledFrameSubmissionData::NewFrame(wire::BundledCompositorFrame(
                     SurfaceIdOf(sink_id, parent).local_surface_id(),
                     large ? MakeLargeTestFrame(kBundleSize, token, resource_ids)
                           : MakeTestFrame(kBundleSize, token, resource_ids),
                     std::nullopt, 0)));
  }

  // Each member allocates under an embed token of its own.
  SurfaceId SurfaceIdOf(uint32_t sink_id, uint32_t parent = 1) {
    // The token is made once per sink and then reused, so frames with the same parent number go to
    // the same surface. A higher parent names a new surface, and a lower one makes the id go
    // backwards.
    auto [it, added] = tokens_.try_emplace(sink_id);
    if (added) it->second = base::UnguessableToken::Create();
    return SurfaceId(FrameSinkId(kClientId, sink_id), LocalSurfaceId(parent, 1, it->second));
  }

  // Returns only after the batch was handled and its flushes arrived, so two calls in a row never
  // have two batches in the pipe together.
  void Submit(std::vector<wire::BundledFrameSubmission> submissions) {
    bundle_->Submit(std::move(submissions));
    task_environment_.RunUntilIdle();
  }

  void SetNeedsBeginFrame(uint32_t sink_id, bool needs) {
    bundle_->SetNeedsBeginFrame(sink_id, needs);
    task_environment_.RunUntilIdle();
  }

  void Tick(ManualBeginFrameSource& source) {
    source.Tick(task_environment_.NowTicks());
    task_environment_.RunUntilIdle();
  }

  // Acknowledges the drawn frame of a member.
  void Draw(uint32_t sink_id, uint32_t parent = 1) {
    manager_.surface_manager()->GetSurfaceForId(SurfaceIdOf(sink_id, parent))->SendAckToClient();
    task_environment_.RunUntilIdle();
  }

  const std::vector<FakeFrameSinkBundleClient::Flush>& flushes() const {
    return bundle_client_.flushes();
  }

  // Members never hear anything over their own client pipes.
  void ExpectMembersHeardNothing() const {
    for (const auto& member : members_) EXPECT_TRUE(member->client().calls().empty());
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  // The sources are declared before the manager and so destroyed after it: a group that still
  // observes one removes itself in its destructor.
  ManualBeginFrameSource source_a_;
  ManualBeginFrameSource source_b_;
  // The manager is given a pointer to this, so it too has to be declared first.
  FakeSharedBitmapManager bitmaps_;
  FrameSinkManagerImpl manager_{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  weft::Remote<wire::FrameSinkBundle> bundle_;
  FakeFrameSinkBundleClient bundle_client_;
  // Declared after the client it delivers to, so that the receiver is destroyed first.
  weft::Receiver<wire::FrameSinkBundleClient> bundle_client_receiver_{&bundle_client_};
  std::vector<std::unique_ptr<TestFrameSinkClient>> members_;
  std::map<uint32_t, base::UnguessableToken> tokens_;
  uint32_t next_frame_token_ = 1;
};

TEST_F(FrameSinkBundleImplTest, MembersSubmitInOneMessageAndGetOneBatchedFlush) {
  AddMember(1, &source_a_);
  AddMember(2, &source_a_);
  // No display claims these surfaces, so both frames are acknowledged during the call. The ack of
  // 1 waits because 2 is still awaited, and the ack of 2 sends both.
  Submit(Batch(Frame(1, {11}), Frame(2, {21})));
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].acks), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(flushes()[0].begin_frames.empty());
  EXPECT_TRUE(flushes()[0].reclaimed_resources.empty());

  // The next batch's acks carry what the first batch lent.
  Submit(Batch(Frame(1, {12}), Frame(2, {22})));
  ASSERT_EQ(flushes().size(), 2u);
  const auto& acks = flushes()[1].acks;
  ASSERT_EQ(Sinks(acks), (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(acks[0].resources.size(), 1u);
  EXPECT_EQ(acks[0].resources[0].id.GetUnsafeValue(), 11u);
  ASSERT_EQ(acks[1].resources.size(), 1u);
  EXPECT_EQ(acks[1].resources[0].id.GetUnsafeValue(), 21u);
  ExpectMembersHeardNothing();
}

// A batch large enough to be read off the compositor thread keeps its place among the others.
TEST_F(FrameSinkBundleImplTest, ALargeBatchIsReadElsewhereInItsTurn) {
  // Recording starts before the batches are sent, so that the event of the large one is caught.
  base::test::ScopedTraceRecorder trace({"weft"});
  AddMember(1, &source_a_);
  // The three batches are sent without running the loop between them, so the last is already
  // waiting while the large one is read.
  bundle_->Submit(Batch(Frame(1, {11})));
  bundle_->Submit(Batch(Frame(1, {12}, 1, /*large=*/true)));
  Submit(Batch(Frame(1, {13})));
  ASSERT_EQ(flushes().size(), 3u);
  std::vector<std::vector<uint32_t>> returned;
  for (const auto& flush : flushes()) {
    ASSERT_EQ(Sinks(flush.acks), (std::vector<uint32_t>{1}));
    returned.push_back({});
    for (const ReturnedResource& resource : flush.acks[0].resources)
      returned.back().push_back(resource.id.GetUnsafeValue());
  }
  // Each ack returns what the frame before it lent, which reveals the order of arrival. Had the
  // third batch overtaken the large one, the last ack would return 13 instead of 12.
  EXPECT_EQ(returned, (std::vector<std::vector<uint32_t>>{{}, {11}, {12}}));
  EXPECT_EQ(trace.FindEvents("Read weft message elsewhere").size(), 1u);
}

TEST_F(FrameSinkBundleImplTest, OneBeginFrameOfASourceIsOneFlushForItsMembers) {
  // Added out of order on purpose of the check below: the group walks its members by ascending id,
  // so the flush names 1 before 2.
  AddMember(2, &source_a_);
  AddMember(1, &source_a_);
  AddMember(3, &source_b_);
  for (uint32_t sink : {1u, 2u, 3u}) SetNeedsBeginFrame(sink, true);

  Tick(source_a_);
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].begin_frames), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(flushes()[0].acks.empty());
  // The third member has another source and therefore another group, so its begin frame comes in a
  // flush of its own.
  Tick(source_b_);
  ASSERT_EQ(flushes().size(), 2u);
  EXPECT_EQ(Sinks(flushes()[1].begin_frames), (std::vector<uint32_t>{3}));
  ExpectMembersHeardNothing();
}

TEST_F(FrameSinkBundleImplTest, AcksAfterTheCallWaitForTheBatchsLastFrame) {
  struct Case {
    const char* what;
    base::flat_set<uint32_t> drawn;
    std::vector<std::vector<uint32_t>> flushes_after_call;
    std::vector<std::vector<uint32_t>> flushes_after_draws;
  };
  // In the first case no ack exists when Submit ends, so nothing is flushed; drawing 1 only queues
  // its ack and drawing 2 sends both. In the second, the ack of 1 is held during the call because
  // 2 is awaited, leaves with the flush at the end of Submit, and the ack of 2 follows alone.
  for (const Case& c : {Case{"both drawn later", {1, 2}, {}, {{1, 2}}},
                        Case{"one acked in the call", {2}, {{1}}, {{1}, {2}}}}) {
    SCOPED_TRACE(c.what);
    FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams(&bitmaps_)};
    DrawingDisplay display(c.drawn);
    bundle_client_.Clear();
    members_.clear();
    // Each case has a manager of its own, with its own bundle.
    bundle_.reset();
    // Unbound first, so that the same receiver can be bound again to the pipe of this case's
    // bundle.
    bundle_client_receiver_.reset();
    manager.CreateFrameSinkBundle(kBundleId, bundle_.BindNewPipeAndPassReceiver(),
                                  bundle_client_receiver_.BindNewPipeAndPassRemote());
    manager.surface_manager()->AddObserver(&display);
    for (uint32_t sink : {1u, 2u}) {
      auto client = std::make_unique<TestFrameSinkClient>();
      const FrameSinkId id(kClientId, sink);
      manager.CreateCompositorFrameSink(id, kBundleId, client->BindSinkReceiver(),
                                        client->BindClientRemote());
      manager.GetFrameSinkForId(id)->SetBeginFrameSource(&source_a_);
      members_.push_back(std::move(client));
    }

    Submit(Batch(Frame(1, {}), Frame(2, {})));
    std::vector<std::vector<uint32_t>> seen;
    for (const auto& flush : flushes()) seen.push_back(Sinks(flush.acks));
    EXPECT_EQ(seen, c.flushes_after_call);

    for (uint32_t sink : {1u, 2u}) {
      // The other sink was already acknowledged during Submit.
      if (!c.drawn.contains(sink)) continue;
      manager.surface_manager()->GetSurfaceForId(SurfaceIdOf(sink))->SendAckToClient();
      task_environment_.RunUntilIdle();
    }
    seen.clear();
    for (const auto& flush : flushes()) seen.push_back(Sinks(flush.acks));
    EXPECT_EQ(seen, c.flushes_after_draws);
    // The display is declared after the manager and destroyed before it, so it must not stay
    // registered.
    manager.surface_manager()->RemoveObserver(&display);
    members_.clear();
    bundle_.reset();
  }
}

TEST_F(FrameSinkBundleImplTest, AckOfADirectSubmissionIsFlushedAtOnce) {
  AddMember(1, &source_a_);
  // Sent over the member's own pipe, so Submit never marks it as awaited and its ack finds nothing
  // to wait for. It still returns through the bundle's client.
  members_[0]->sink()->SubmitCompositorFrame(SurfaceIdOf(1).local_surface_id(),
                                             MakeTestFrame(kBundleSize, next_frame_token_++),
                                             std::nullopt, 0);
  task_environment_.RunUntilIdle();
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].acks), (std::vector<uint32_t>{1}));
}

TEST_F(FrameSinkBundleImplTest, ReturnedResourcesWaitForTheGroupsNextFlush) {
  AddMember(1, &source_a_);
  AddMember(2, nullptr);
  Submit(Batch(Frame(1, {11}), Frame(2, {21})));
  // New surfaces: the old ones, with what they lent, go once nothing holds them.
  Submit(Batch(Frame(1, {12}, 2), Frame(2, {22}, 2)));
  // Drops the flushes of the two batches, so that only what the collection of the old surfaces
  // causes is counted.
  bundle_client_.Clear();
  task_environment_.FastForwardBy(base::Seconds(20));
  manager_.surface_manager()->GarbageCollectSurfaces();
  task_environment_.RunUntilIdle();
  // The unattached member has no group: its resources went at once, alone.
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].reclaimed_resources), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(flushes()[0].acks.empty());

  // Asking for begin frames flushes nothing by itself. The resources of member 1 stay queued until
  // the tick, whose flush carries them together with the begin frame.
  SetNeedsBeginFrame(1, true);
  Tick(source_a_);
  ASSERT_EQ(flushes().size(), 2u);
  EXPECT_EQ(Sinks(flushes()[1].begin_frames), (std::vector<uint32_t>{1}));
  ASSERT_EQ(Sinks(flushes()[1].reclaimed_resources), (std::vector<uint32_t>{1}));
  EXPECT_EQ(flushes()[1].reclaimed_resources[0].resources[0].id.GetUnsafeValue(), 11u);
}

TEST_F(FrameSinkBundleImplTest, GroupObservesItsSourceOnlyWhileAMemberNeedsBeginFrames) {
  AddMember(1, &source_a_);
  AddMember(2, &source_a_);
  EXPECT_FALSE(source_a_.needs_begin_frames());
  SetNeedsBeginFrame(1, true);
  SetNeedsBeginFrame(2, true);
  EXPECT_TRUE(source_a_.needs_begin_frames());
  // Member 2 still needs begin frames, so the group must keep observing; only the last one to stop
  // ends it.
  SetNeedsBeginFrame(1, false);
  EXPECT_TRUE(source_a_.needs_begin_frames());
  SetNeedsBeginFrame(2, false);
  EXPECT_FALSE(source_a_.needs_begin_frames());
  // With no observer left the tick reaches nobody, so no flush may appear.
  Tick(source_a_);
  EXPECT_TRUE(flushes().empty());

  // A closed bundle leaves its sources.
  SetNeedsBeginFrame(1, true);
  ASSERT_TRUE(source_a_.needs_begin_frames());
  // Closing the client's end runs the disconnect handler, which destroys the bundle. Member 1 has
  // not withdrawn its need, so the observation has to end with the group.
  bundle_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.GetFrameSinkBundle(kBundleId), nullptr);
  EXPECT_FALSE(source_a_.needs_begin_frames());
}

TEST_F(FrameSinkBundleImplTest, PausesAndFinishedDirectivesGoAtOnce) {
  AddMember(1, &source_a_);
  CompositorFrameSinkSupport* support = manager_.GetFrameSinkForId(FrameSinkId(kClientId, 1));
  // Called on the support directly, because the group's own handler for a paused source does
  // nothing.
  support->OnBeginFrameSourcePausedChanged(true);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(bundle_client_.direct_messages(), (std::vector<std::string>{"paused 1 1"}));
  EXPECT_TRUE(flushes().empty());
  ExpectMembersHeardNothing();
}

TEST_F(FrameSinkBundleImplTest, SubmissionsForUnknownSinksAreSkipped) {
  AddMember(1, &source_a_);
  // An unknown sink has no group, so its frame is not marked as awaited and cannot hold back the
  // ack of member 1. The entry for 98 checks that a submission other than a frame is skipped as
  // well.
  Submit(Batch(
      Frame(99, {}), Frame(1, {11}),
      wire::BundledFrameSubmission(98, wire::BundledFrameSubmissionData::NewDidNotProduceFrame(
                                           BeginFrameAck::CreateManualAckWithDamage()))));
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].acks), (std::vector<uint32_t>{1}));
}

TEST_F(FrameSinkBundleImplTest, MemberRefusedWithinABatchTakesItsGroupAndLeavesTheRest) {
  AddMember(1, &source_a_);
  AddMember(2, &source_b_);
  // Gives member 2 a surface with parent 2, so that the parent 1 used next is a step backwards.
  Submit(Batch(Frame(2, {}, 2)));
  bundle_client_.Clear();
  // Member 2's id goes backwards: it is refused and destroyed, and with it its group.
  Submit(Batch(Frame(2, {}, 1), Frame(1, {11})));
  EXPECT_EQ(manager_.GetFrameSinkImpl(FrameSinkId(kClientId, 2)), nullptr);
  ASSERT_TRUE(members_[1]->disconnect());
  EXPECT_EQ(members_[1]->disconnect()->reason, 4u);
  // The refused frame is still acknowledged, before its sink goes.
  ASSERT_EQ(flushes().size(), 2u);
  EXPECT_EQ(Sinks(flushes()[0].acks), (std::vector<uint32_t>{2}));
  EXPECT_EQ(Sinks(flushes()[1].acks), (std::vector<uint32_t>{1}));
}

TEST_F(FrameSinkBundleImplTest, RemovingAMemberFlushesItsGroupAndReleasesTheHold) {
  DrawingDisplay display({1, 2});
  manager_.surface_manager()->AddObserver(&display);
  AddMember(1, &source_a_);
  AddMember(2, &source_a_);
  Submit(Batch(Frame(1, {}), Frame(2, {})));
  // The ack of 1 is queued but held, as 2 belongs to the same batch and is not drawn.
  Draw(1);
  EXPECT_TRUE(flushes().empty());
  // Removing 2 takes it off the awaited sinks and flushes the group, which lives on for member 1.
  // No ack for 2 is among what was queued.
  manager_.DestroyCompositorFrameSink(FrameSinkId(kClientId, 2), base::DoNothing());
  task_environment_.RunUntilIdle();
  ASSERT_EQ(flushes().size(), 1u);
  EXPECT_EQ(Sinks(flushes()[0].acks), (std::vector<uint32_t>{1}));
  manager_.surface_manager()->RemoveObserver(&display);
}

// A member that has used up its arrival budget holds the bundle's pipe as well as its own: a
// frame sent through either waits until a display frame has paid, and each display frame
// takes one.
TEST_F(FrameSinkBundleImplTest, AMemberOverItsArrivalBudgetHoldsTheBundlesPipeToo) {
  AddMember(1, &source_a_);
  // The budget equals the cost of one such frame, so a single frame leaves as much owed as a
  // display frame pays and counts as spent at once. One payment then brings the debt back to zero.
  manager_.GetFrameSinkForId(FrameSinkId(kClientId, 1))
      ->SetArrivalBudgetForTesting(FrameArrivalCost(MakeTestFrame(kBundleSize, 1, {})));
  auto active_token = [this] {
    return manager_.surface_manager()->GetSurfaceForId(SurfaceIdOf(1))->GetActiveFrame()
        .metadata.frame_token;
  };
  Submit(Batch(Frame(1, {})));
  ASSERT_EQ(active_token(), 1u);

  // One frame goes by the bundle's pipe and one by the member's own. Both must still be unread
  // after the loop has run, so the first frame stays active.
  bundle_->Submit(Batch(Frame(1, {})));
  members_[0]->sink()->SubmitCompositorFrame(SurfaceIdOf(1).local_surface_id(),
                                             MakeTestFrame(kBundleSize, next_frame_token_++, {}),
                                             std::nullopt, 0);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(active_token(), 1u);
  std::vector<uint32_t> taken;
  for (int display_frame = 0; display_frame < 2; ++display_frame) {
    // The tick pays the debt, one waiting frame is taken and spends the budget again, so the other
    // has to wait for the next tick.
    Tick(source_a_);
    taken.push_back(active_token());
  }
  // One frame per display frame, whichever pipe it came by.
  ASSERT_EQ(taken.size(), 2u);
  // Two pipes have no order between them, so the test asks only that the ticks took two different
  // new frames, not which came first.
  EXPECT_NE(taken[0], 1u);
  EXPECT_NE(taken[1], taken[0]);
  EXPECT_NE(taken[1], 1u);
}

}  // namespace
}  // namespace loom
