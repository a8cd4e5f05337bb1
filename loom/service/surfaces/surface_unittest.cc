/*
 * Drives surfaces through the fixture's Queue on a mock clock and checks when a frame is refused,
 * waits or becomes active, and what clients, manager and traces see of it. Dependencies and holds
 * keep a frame waiting; another surface's activation, the passing of time or the end of the last
 * hold lets it go. Later tests build chains in which one activation sets off others while a
 * surface is still updating its own lists, then collect the surfaces in every order. Frame indices
 * start at 2 and rise by one with each Queue call, refused frames included.
 */
#include "loom/service/surfaces/surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_allocation_group.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/frame/copy_output/copy_output_request.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using QueueFrameResult = Surface::QueueFrameResult;

// Only the id is set, which is enough to follow the resource through the client's received and
// unreffed lists.
TransferableResource MakeResource(uint32_t id) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  return resource;
}

// The entries are default-made, since the tests look only at how many there are.
std::vector<ui::LatencyInfo> MakeLatencyInfos(size_t count) {
  std::vector<ui::LatencyInfo> infos;
  for (size_t i = 0; i < count; ++i) infos.emplace_back();
  return infos;
}

// Sinks A, B and C normally use token_a_, token_b_ and token_c_. Ids with the same sink and token
// share one allocation group, so these tokens decide which surfaces count as versions of each
// other.
class SurfaceTest : public SurfaceTestBase {
 protected:
  base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  base::UnguessableToken token_b_ = base::UnguessableToken::Create();
  base::UnguessableToken token_c_ = base::UnguessableToken::Create();
};

// How one frame departs from a fitting one: the extras are added to the root pass's output rect
// and the scale replaces 1. Each case departs in one respect, so each reason for refusal is tried
// alone.
struct RejectionCase {
  const char* name;
  int extra_width;
  int extra_height;
  float scale;
  bool without_render_passes;
};

class SurfaceRejectionTest : public SurfaceTest,
                             public testing::WithParamInterface<RejectionCase> {};

TEST_P(SurfaceRejectionTest, RefusesFrameThatDoesNotFitAndKeepsPendingFrame) {
  const RejectionCase& test_case = GetParam();
  // This surface exists but gets no frame, so the frame that depends on it stays pending
  // throughout the test.
  Surface* child_dependency_owner = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  ASSERT_TRUE(child_dependency_owner);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame({MakeId(kSinkB, 1, 1, token_b_)})),
            QueueFrameResult::kAcceptedPending);
  // The refused frame carries another token, so comparing with this one shows that the pending
  // frame was not replaced.
  const uint32_t pending_token = surface->GetPendingFrame().metadata.frame_token;
  // Drops the calls made for the accepted frame, so the check for no calls at the end covers the
  // refused one alone.
  client_a_.ClearCalls();

  CompositorFrame frame = MakeFrame();
  auto& root_rect = frame.render_pass_list.back()->output_rect;
  root_rect.set_width(root_rect.width() + test_case.extra_width);
  root_rect.set_height(root_rect.height() + test_case.extra_height);
  frame.metadata.device_scale_factor = test_case.scale;
  // The passes are cleared last because root_rect refers into the last of them.
  if (test_case.without_render_passes) frame.render_pass_list.clear();

  EXPECT_EQ(Queue(surface, std::move(frame)), QueueFrameResult::kRejected);
  // Exactly one: the frame accepted earlier must not have run its own rejection closure.
  EXPECT_EQ(rejections_, 1);
  EXPECT_TRUE(surface->HasPendingFrame());
  EXPECT_FALSE(surface->HasActiveFrame());
  EXPECT_EQ(surface->GetPendingFrame().metadata.frame_token, pending_token);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(MakeId(kSinkB, 1, 1, token_b_)));
  EXPECT_THAT(client_a_.calls(), IsEmpty());
}

// The surface is 100 by 80, so the first case submits a root of 101 by 80. NaN compares unequal to
// every number, but a test of the form "difference greater than a tolerance" would let it through,
// hence its own case.
INSTANTIATE_TEST_SUITE_P(Frames, SurfaceRejectionTest,
                         testing::Values(RejectionCase{"OnePixelWider", 1, 0, 1.f, false},
                                         RejectionCase{"OnePixelTaller", 0, 1, 1.f, false},
                                         RejectionCase{"OtherScale", 0, 0, 2.f, false},
                                         RejectionCase{"NaNScale", 0, 0, std::nanf(""), false},
                                         RejectionCase{"NoRenderPasses", 0, 0, 1.f, true}),
                         [](const testing::TestParamInfo<RejectionCase>& info) {
                           // gtest puts this into the test's name, so names must be unique within
                           // the suite and use only letters, digits and underscores.
                           return info.param.name;
                         });

TEST_F(SurfaceTest, FirstFrameWithoutDependenciesActivatesInsideQueueFrame) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame();
  frame.resource_list.push_back(MakeResource(7));

  EXPECT_EQ(Queue(surface, std::move(frame)), QueueFrameResult::kAcceptedActive);
  EXPECT_EQ(rejections_, 0);
  EXPECT_TRUE(surface->HasActiveFrame());
  EXPECT_FALSE(surface->HasPendingFrame());
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u);
  // No observer reports damage, so the frame is acknowledged at once.
  EXPECT_THAT(client_a_.calls(),
              ElementsAre("ReceiveFromChild", "OnSurfaceActivated", "OnSurfaceProcessed"));
  EXPECT_EQ(client_a_.received_resources().size(), 1u);
  EXPECT_FALSE(surface->HasUnackedActiveFrame());
}

// While its drawing is spread, the active frame stays: new frames wait, each replacing the
// last, even past their deadline, and activate on the manager's runner once the last hold ends.
TEST_F(SurfaceTest, AHeldActiveFrameStaysUntilTheLastHoldEnds) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame()), QueueFrameResult::kAcceptedActive);
  // Holds are counted: with two taken, the first release must change nothing.
  surface->HoldActiveFrame();
  surface->HoldActiveFrame();

  EXPECT_EQ(Queue(surface, MakeFrame()), QueueFrameResult::kAcceptedPending);
  // Index 4 takes the place of index 3 and, unlike it, waits for a surface that does not exist.
  EXPECT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u);
  // This takes the waiting frame to its default deadline, at which it would activate if the active
  // frame were not held.
  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval() *
                                  kDefaultActivationDeadlineInFrames);
  surface->ActivateIfDue();
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u);

  surface->ReleaseActiveFrame();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u);
  // The last release only leaves work for the manager's runner. The active frame must still be
  // index 2 when the call returns and change once the runner has run.
  surface->ReleaseActiveFrame();
  EXPECT_EQ(surface->GetActiveFrameIndex(), 2u) << "not while the holder may still read it";
  task_environment_.RunUntilIdle();
  // Index 4 activates although its dependency never came, because its deadline passed during the
  // hold. Index 3 was replaced and is never active.
  EXPECT_EQ(surface->GetActiveFrameIndex(), 4u);
  EXPECT_FALSE(surface->HasPendingFrame());
  EXPECT_EQ(Queue(surface, MakeFrame()), QueueFrameResult::kAcceptedActive);
}

// A frame let go that still waits for a surface it embeds keeps waiting for it.
TEST_F(SurfaceTest, AFrameLetGoStillWaitsForItsDependencies) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame()), QueueFrameResult::kAcceptedActive);
  surface->HoldActiveFrame();
  EXPECT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);
  // The mock clock has not moved, so the deadline still lies ahead. Ending the hold removes one
  // reason to wait and leaves the dependency.
  surface->ReleaseActiveFrame();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(surface->HasPendingFrame());

  // The child's first activation lets the embedder's frame go inside this call, without a task
  // having to run.
  Queue(CreateSurface(client_b_, child_id), MakeFrame());
  EXPECT_FALSE(surface->HasPendingFrame());
  EXPECT_EQ(surface->GetActiveFrameIndex(), 3u);
}

TEST_F(SurfaceTest, ZeroDeadlineIgnoresDependencies) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame({MakeId(kSinkB, 1, 1, token_b_)});
  // Replaces the fixture's default deadline before queueing, which leaves the frame no time to
  // wait for anything.
  frame.metadata.deadline = FrameDeadline::MakeZero();

  EXPECT_EQ(Queue(surface, std::move(frame)), QueueFrameResult::kAcceptedActive);
  EXPECT_THAT(surface->activation_dependencies(), IsEmpty());
  // Waiting would have registered the surface with a group for sink B's id. A dependency that is
  // ignored must not leave such a group behind.
  EXPECT_FALSE(manager_.GetAllocationGroupForSurfaceId(MakeId(kSinkB, 1, 1, token_b_)));
}

TEST_F(SurfaceTest, DependenciesThatAreActiveAlreadyDoNotBlock) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* child = CreateSurface(client_b_, child_id);
  // The child must be active before the embedder's frame arrives; queued the other way round, the
  // embedder would wait.
  Queue(child, MakeFrame());
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  EXPECT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedActive);
  // The embedder must not stay registered as waiting in a group that has nothing left to resolve
  // for it.
  EXPECT_FALSE(child->allocation_group()->HasBlockedEmbedder());
}

TEST_F(SurfaceTest, OnlyFirstDependencyOnAGroupBlocks) {
  const SurfaceId first = MakeId(kSinkB, 1, 1, token_b_);
  const SurfaceId second = MakeId(kSinkB, 1, 2, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  // Both ids have the same sink and token and so belong to one group. The first one named is
  // waited for and (1,2) is dropped from the list.
  EXPECT_EQ(Queue(surface, MakeFrame({first, second})), QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(first));

  // The awaited surface's first activation resolves the only dependency left.
  Surface* child = CreateSurface(client_b_, first);
  // Surface (1,2) is never created, so the embedder's activation here shows that it was not waited
  // for.
  Queue(child, MakeFrame());
  EXPECT_TRUE(surface->HasActiveFrame());
  EXPECT_FALSE(surface->HasPendingFrame());
}

TEST_F(SurfaceTest, DependencyOnAnotherSinksTokenWaitsForTheDeadline) {
  // Sink C owns token_b_, so sink B's id under it gets no group.
  CreateSurface(client_c_, MakeId(kSinkC, 1, 1, token_b_));
  const SurfaceId foreign = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  // With no group to report an activation, the dependency cannot be resolved, and the frame is
  // left to its deadline.
  EXPECT_EQ(Queue(surface, MakeFrame({foreign})), QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(foreign));

  // One interval short of the deadline the frame must still wait. The single interval added
  // further down brings it exactly to the deadline, so the two checks enclose the limit.
  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval() *
                                  (kDefaultActivationDeadlineInFrames - 1));
  surface->ActivateIfDue();
  EXPECT_TRUE(surface->HasPendingFrame());

  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval());
  surface->ActivateIfDue();
  EXPECT_TRUE(surface->HasActiveFrame());
  EXPECT_THAT(surface->activation_dependencies(), IsEmpty());
}

TEST_F(SurfaceTest, WithoutDefaultDeadlineFrameWaitsForItsDependency) {
  // Must come before the frame is queued, because the frame takes its waiting time from the
  // manager's default. With no default there is no moment at which it falls due.
  manager_.SetActivationDeadlineInFramesForTesting(std::nullopt);
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);

  // Only the clock moves: the surfaces' expiry timer would tick millions of times.
  task_environment_.AdvanceClock(base::Seconds(3600 * 24 * 365));
  // A year has passed on the clock, yet nothing is due; the child's activation below is what ends
  // the wait.
  surface->ActivateIfDue();
  EXPECT_TRUE(surface->HasPendingFrame());

  Queue(CreateSurface(client_b_, child_id), MakeFrame());
  EXPECT_TRUE(surface->HasActiveFrame());
}

TEST_F(SurfaceTest, FirstFrameOfSurfaceAlreadyEmbeddedActivatesDespiteDependencies) {
  const SurfaceId surface_id = MakeId(kSinkB, 1, 1, token_b_);
  // An embedder in sink A already shows this surface.
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // The range names a surface that does not exist yet. It holds back nothing, since it is a
  // reference and not an activation dependency, so the embedder becomes active at once.
  Queue(embedder, MakeFrame({}, {SurfaceRange(surface_id)}));
  Surface* surface = CreateSurface(client_b_, surface_id);
  // The test rests on this: the group already records an active reference to the very surface
  // about to get its first frame.
  ASSERT_EQ(surface->allocation_group()->GetLastActiveReference(), surface_id);

  // Sink C's surface does not exist and no time passes, so the existing reference is what lets
  // this frame activate.
  EXPECT_EQ(Queue(surface, MakeFrame({MakeId(kSinkC, 1, 1, token_c_)})),
            QueueFrameResult::kAcceptedActive);
}

TEST_F(SurfaceTest, ReplacedPendingFrameIsReleasedAfterItsLatencyMoves) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame first = MakeFrame({child_id});
  first.resource_list.push_back(MakeResource(3));
  first.metadata.latency_info = MakeLatencyInfos(2);
  // Read before the frame is moved away, to match the failure feedback against it later.
  const uint32_t first_token = first.metadata.frame_token;
  ASSERT_EQ(Queue(surface, std::move(first)), QueueFrameResult::kAcceptedPending);
  client_a_.ClearCalls();

  CompositorFrame second = MakeFrame({child_id});
  second.metadata.latency_info = MakeLatencyInfos(1);
  EXPECT_EQ(Queue(surface, std::move(second)), QueueFrameResult::kAcceptedPending);

  // The new frame's resources are received before the old frame's are given back, so a resource
  // used by both would not lose its last reference in between. The old frame is then acknowledged
  // and reported as presented, since its client is owed both answers even for a frame that was
  // never shown.
  EXPECT_THAT(client_a_.calls(), ElementsAre("ReceiveFromChild", "UnrefResources",
                                             "OnSurfaceProcessed", "OnSurfacePresented"));
  ASSERT_EQ(client_a_.unreffed_resources().size(), 1u);
  EXPECT_EQ(client_a_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(3));
  EXPECT_FALSE(client_a_.unreffed_resources()[0].sync_token.HasData());
  ASSERT_EQ(client_a_.presentations().size(), 1u);
  EXPECT_EQ(client_a_.presentations()[0].frame_token, first_token);
  // The replaced frame never reached a display, so its feedback has to say failure.
  EXPECT_EQ(client_a_.presentations()[0].feedback.flags, gfx::PresentationFeedback::kFailure);
  // Two entries from the replaced frame and one of the new frame's own. Latency is measured across
  // the replacement and must not go with the old frame.
  EXPECT_EQ(surface->GetPendingFrame().metadata.latency_info.size(), 3u);
  EXPECT_EQ(surface->previous_frame_surface_id(), surface->surface_id());
}

TEST_F(SurfaceTest, ActivationCarriesRootCopyRequestsAndDropsTheOthers) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame();
  auto child_pass = CompositorRenderPass::Create();
  child_pass->SetNew(CompositorRenderPassId::FromUnsafeValue(2), gfx::Rect(10, 10), gfx::Rect(),
                     gfx::Transform());
  child_pass->copy_requests.push_back(MakeCopyRequest(1));
  // The root pass is the last in the list, so the child pass goes in at the front.
  frame.render_pass_list.insert(frame.render_pass_list.begin(), std::move(child_pass));
  frame.render_pass_list.back()->copy_requests.push_back(MakeCopyRequest(2));
  Queue(surface, std::move(frame));

  Queue(surface, MakeFrame());
  // Request 1 sat on the child pass and was answered empty when the old frame was replaced.
  // Request 2 sat on the root pass, is still unanswered and now belongs to the new frame.
  EXPECT_THAT(answered_copy_requests_, ElementsAre(1));
  EXPECT_EQ(surface->GetActiveFrame().render_pass_list.back()->copy_requests.size(), 1u);
}

TEST_F(SurfaceTest, FrameTokenGoesToEmbedderAfterActivation) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame();
  frame.metadata.send_frame_token_to_embedder = true;
  frame.metadata.frame_token = 42;
  Queue(surface, std::move(frame));

  // The embedder hears of the token last, once the frame is active and acknowledged.
  EXPECT_THAT(client_a_.calls(), ElementsAre("ReceiveFromChild", "OnSurfaceActivated",
                                             "OnSurfaceProcessed", "OnFrameTokenChanged"));
  EXPECT_THAT(client_a_.changed_frame_tokens(), ElementsAre(42u));
}

TEST_F(SurfaceTest, LatencyMergingDropsListsOverTheLimit) {
  struct Case {
    size_t destination;
    size_t frame;
    size_t expected;
  };
  // 60 + 50 = 110 is over the limit and both lists are dropped, while 60 + 40 = 100 is kept. An
  // empty destination takes over the frame's list whole, so even 150 entries pass.
  for (const Case& test_case : {Case{60, 50, 0}, Case{60, 40, 100}, Case{0, 150, 150}}) {
    SCOPED_TRACE(testing::Message() << test_case.destination << " + " << test_case.frame);
    CompositorFrame frame = MakeFrame();
    frame.metadata.latency_info = MakeLatencyInfos(test_case.frame);
    std::vector<ui::LatencyInfo> destination = MakeLatencyInfos(test_case.destination);
    Surface::TakeLatencyInfoFromFrame(&frame, &destination);
    EXPECT_EQ(destination.size(), test_case.expected);
    // The frame gives up its list in all three cases, including the one where the entries are
    // dropped.
    EXPECT_THAT(frame.metadata.latency_info, IsEmpty());
  }
}

TEST_F(SurfaceTest, DependencyResolvedAfterFrameActivatedByAnotherPath) {
  // Two embedders wait for the same child; whichever the group resolves first also shows the
  // other, whose pending frame then activates by inherited deadline before the group reaches
  // it.
  const SurfaceId child_id = MakeId(kSinkC, 1, 1, token_c_);
  Surface* first = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Surface* second = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  // The group goes through its waiting surfaces in address order, so the swap makes first the one
  // it resolves first. Otherwise the outcome would depend on where the allocator put them.
  if (second < first) std::swap(first, second);
  ASSERT_EQ(Queue(second, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);
  ASSERT_EQ(Queue(first, MakeFrame({child_id}, {SurfaceRange(second->surface_id())})),
            QueueFrameResult::kAcceptedPending);

  // The child's activation resolves first, which activates and shows second, whose pending frame
  // then activates inside that step. When the group gets to second there is no pending frame left,
  // and it must cope with that.
  Queue(CreateSurface(client_c_, child_id), MakeFrame());

  EXPECT_TRUE(first->HasActiveFrame());
  EXPECT_TRUE(second->HasActiveFrame());
  EXPECT_FALSE(second->HasPendingFrame());
}

TEST_F(SurfaceTest, TracesCarryTheirNamesAndIds) {
  base::test::ScopedTraceRecorder recorder({"loom", "disabled-by-default-loom.surface_id_flow"});
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(surface, MakeFrame({child_id}));
  Queue(CreateSurface(client_b_, child_id), MakeFrame());

  const uint64_t child_hash = child_id.local_surface_id().persistent_hash();
  const uint64_t surface_hash = surface->surface_id().local_surface_id().persistent_hash();
  auto embed = recorder.FindEvents("LocalSurfaceId.Embed.Flow");
  ASSERT_EQ(embed.size(), 1u);
  // A surface's embed flow uses twice its hash and its submission flow one more than that, so the
  // two flows never share an id.
  EXPECT_EQ(embed[0].bind_id, 2 * child_hash);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(embed[0], "step"),
            "AddedActivationDependency");

  std::vector<uint64_t> submission_ids;
  for (const auto& event : recorder.FindEvents("LocalSurfaceId.Submission.Flow"))
    submission_ids.push_back(event.bind_id);
  // The embedder was queued first but comes second here: the event is sent on activation, and the
  // child's activation is what lets the embedder go.
  EXPECT_THAT(submission_ids, ElementsAre(2 * child_hash + 1, 2 * surface_hash + 1));

  auto pending = recorder.FindEvents("SurfaceQueuedPending");
  // One wait gives two events, a begin when the frame is queued and an end when it activates.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN);
  EXPECT_EQ(pending[1].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(pending[0], "ActivationDependencies"),
            "{\"Pending\":[\"" + child_id.ToString() + "\"]}");

  CompositorFrame wrong = MakeFrame();
  // The surface was created at scale 1, so the frame is refused, and that must leave exactly one
  // violation event.
  wrong.metadata.device_scale_factor = 3.f;
  Queue(surface, std::move(wrong));
  EXPECT_EQ(recorder.FindEvents("Surface invariants violation").size(), 1u);
}

TEST_F(SurfaceTest, DeadlineActivationIsTraced) {
  // The recorder has to exist before the surface is created, or the start of the surface's
  // lifetime would be missed.
  base::test::ScopedTraceRecorder recorder({"loom", "disabled-by-default-loom.surface_lifetime"});
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(surface, MakeFrame({MakeId(kSinkB, 1, 1, token_b_)}));
  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval() *
                                  kDefaultActivationDeadlineInFrames);
  surface->ActivateIfDue();

  using Recorder = base::test::ScopedTraceRecorder;
  auto lifetime = recorder.FindEvents("Surface");
  // The surface is still alive, so there is no event for its end yet.
  ASSERT_EQ(lifetime.size(), 1u);
  EXPECT_EQ(lifetime[0].id, reinterpret_cast<uintptr_t>(surface));
  EXPECT_EQ(Recorder::GetStringArg(lifetime[0], "surface_info"),
            surface->surface_info().ToString());
  auto deadline = recorder.FindEvents("Surface deadline passed");
  ASSERT_EQ(deadline.size(), 1u);
  EXPECT_EQ(Recorder::GetStringArg(deadline[0], "FrameSinkId"), kSinkA.ToString());
  auto synchronization = recorder.FindEvents("SurfaceSynchronizationEvent");
  ASSERT_EQ(synchronization.size(), 1u);
  // The mock clock moved by exactly the deadline between queueing and activation, so the duration
  // can be compared for equality.
  EXPECT_EQ(
      Recorder::GetIntArg(synchronization[0], "duration_ms"),
      (BeginFrameArgs::DefaultInterval() * kDefaultActivationDeadlineInFrames).InMilliseconds());
  EXPECT_EQ(recorder.FindEvents("SurfaceQueuedPending").size(), 2u);
}

TEST_F(SurfaceTest, EmbedderReferencesChildOnceItFirstActivates) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 2, token_b_);
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // Neither end of the range exists yet, so the active frame has nothing to reference.
  Queue(embedder, MakeFrame({}, {SurfaceRange(MakeId(kSinkB, 1, 1, token_b_), child_id)}));
  EXPECT_THAT(embedder->active_referenced_surfaces(), IsEmpty());

  Surface* child = CreateSurface(client_b_, child_id);
  // The embedder sends no new frame. The child's first activation is enough to make it work out
  // its references again and pass them to the manager.
  Queue(child, MakeFrame());
  EXPECT_THAT(embedder->active_referenced_surfaces(), ElementsAre(child_id));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(embedder->surface_id()),
              ElementsAre(child_id));
}

// Chains of activations that re-enter a surface while it updates its own lists. Sink A holds
// the embedder E, sinks B and C the surfaces it waits for or shows; nothing ever submits to
// the surface that X(1,1) waits for.
class SurfaceActivationChainTest : public SurfaceTest {
 protected:
  SurfaceId E() const { return MakeId(kSinkA, 1, 1, token_a_); }
  SurfaceId X(uint32_t child) const { return MakeId(kSinkB, 1, child, token_b_); }
  SurfaceId Y() const { return MakeId(kSinkC, 1, 1, token_c_); }
  // Gives the same ids as X. Each test builds one of the two chains, so the two meanings do not
  // meet.
  SurfaceId C(uint32_t child) const { return MakeId(kSinkB, 1, child, token_b_); }
  SurfaceId Missing() const { return MakeId(FrameSinkId(4, 1), 1, 1, token_missing_); }

  // X(1,1) waits for a surface that never comes and Y waits for X(1,1); then E's frame waits
  // for Y and X(1,2). Naming X(1,2) makes X(1,1) a fallback that activates, which activates
  // Y, which resolves E's first dependency while E is still gathering them.
  std::vector<SurfaceId> BuildDependencyChain() {
    EXPECT_EQ(Queue(CreateSurface(client_b_, X(1)), MakeFrame({Missing()})),
              QueueFrameResult::kAcceptedPending);
    EXPECT_EQ(Queue(CreateSurface(client_c_, Y()), MakeFrame({X(1)})),
              QueueFrameResult::kAcceptedPending);
    // Y must be named before X(1,2): E has to be registered with Y's group already when naming
    // X(1,2) sets off the activations. The deadline is far away, so E's own expiry plays no part.
    CompositorFrame frame = MakeFrame({Y(), X(2)});
    frame.metadata.deadline = FrameDeadline(task_environment_.NowTicks(), 1000000,
                                            BeginFrameArgs::DefaultInterval(), false);
    embedder_result_ = Queue(CreateSurface(client_a_, E()), std::move(frame));
    return {E(), X(1), Y()};
  }

  // E shows C(1,1); C(1,2) waits for a surface that never comes. E's next frame shows a range
  // up to C(1,2), which activates C(1,2) by inherited deadline while E recomputes what it
  // references. With `embedder_knows_group`, E already embeds C's group and so hears of the
  // activation; without, nothing tells it.
  std::vector<SurfaceId> BuildReferenceChain(bool embedder_knows_group) {
    Queue(CreateSurface(client_b_, C(1)), MakeFrame());
    Surface* embedder = CreateSurface(client_a_, E());
    std::vector<SurfaceRange> first_ranges;
    // Showing C(1,1) makes E an embedder of the group; without it E's first frame references
    // nothing.
    if (embedder_knows_group) first_ranges.push_back(SurfaceRange(C(1)));
    Queue(embedder, MakeFrame({}, first_ranges));
    // So far E shows C(1,1) at most, so nothing hurries C(1,2) along and its frame stays pending.
    EXPECT_EQ(Queue(CreateSurface(client_b_, C(2)), MakeFrame({Missing()})),
              QueueFrameResult::kAcceptedPending);
    embedder_result_ = Queue(embedder, MakeFrame({}, {SurfaceRange(C(1), C(2))}));
    return {E(), C(1), C(2)};
  }

  Surface* Get(const SurfaceId& id) const { return manager_.GetSurfaceForId(id); }

  base::UnguessableToken token_missing_ = base::UnguessableToken::Create();
  // Starts as a refusal, so a chain that was never built cannot pass for an accepted one.
  QueueFrameResult embedder_result_ = QueueFrameResult::kRejected;
};

TEST_F(SurfaceActivationChainTest, DependencyResolvedWhileGatheringIsNotWaitedFor) {
  BuildDependencyChain();
  ASSERT_TRUE(Get(X(1))->HasActiveFrame());
  ASSERT_TRUE(Get(Y())->HasActiveFrame());

  // Y was resolved while E was still gathering, so it must not be added to the list afterwards.
  // X(1,2) has no frame and keeps E waiting.
  EXPECT_EQ(embedder_result_, QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(Get(E())->activation_dependencies(), ElementsAre(X(2)));
  // Y's group let go of E when it resolved it, and E let go of the group.
  EXPECT_FALSE(Get(Y())->allocation_group()->HasBlockedEmbedder());
  // Although X(1,1) is active, its group still counts E, which waits there for X(1,2).
  EXPECT_TRUE(Get(X(1))->allocation_group()->HasBlockedEmbedder());

  Queue(CreateSurface(client_b_, X(2)), MakeFrame());
  EXPECT_TRUE(Get(E())->HasActiveFrame());
  EXPECT_FALSE(Get(E())->HasPendingFrame());
}

TEST_F(SurfaceActivationChainTest, LaterDependencyOnTheResolvedGroupStillBlocks) {
  // As when Y(1,1) is active before the frame comes: a further id of Y's group is waited for.
  const SurfaceId newer_y = MakeId(kSinkC, 1, 2, token_c_);
  Queue(CreateSurface(client_b_, X(1)), MakeFrame({Missing()}));
  Queue(CreateSurface(client_c_, Y()), MakeFrame({X(1)}));

  // Normally a group's second id is dropped. Here X(1,2) stands between the two, so Y(1,1) has
  // been resolved by the time newer_y is looked at, and newer_y is then the group's first open
  // dependency.
  EXPECT_EQ(Queue(CreateSurface(client_a_, E()), MakeFrame({Y(), X(2), newer_y})),
            QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(Get(E())->activation_dependencies(), ElementsAre(X(2), newer_y));
  EXPECT_TRUE(Get(Y())->allocation_group()->HasBlockedEmbedder());
}

struct ReferenceChainCase {
  const char* name;
  bool embedder_knows_group;
};

class SurfaceReferenceChainTest : public SurfaceActivationChainTest,
                                  public testing::WithParamInterface<ReferenceChainCase> {};

TEST_P(SurfaceReferenceChainTest, ReferencesWhatTheActiveFrameResolvesToAfterTheChain) {
  BuildReferenceChain(GetParam().embedder_knows_group);
  // Makes sure the chain took place; if C(1,2) were still pending, the checks below would test
  // nothing.
  ASSERT_TRUE(Get(C(2))->HasActiveFrame());

  EXPECT_EQ(embedder_result_, QueueFrameResult::kAcceptedActive);
  EXPECT_EQ(manager_.GetLatestInFlightSurface(SurfaceRange(C(1), C(2))), Get(C(2)));
  // The result must be the same in both cases. When E hears of the activation it updates its
  // references in the middle of computing them; when it does not, it has to notice by itself that
  // C(1,1) is no longer the newest.
  EXPECT_THAT(Get(E())->active_referenced_surfaces(), ElementsAre(C(2)));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(E()), ElementsAre(C(2)));
  // A reference to C(1,1), chosen before the chain ran, must not outlast it, or it would keep that
  // surface alive.
  EXPECT_THAT(manager_.GetSurfacesThatReferenceChildForTesting(C(1)), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Chains, SurfaceReferenceChainTest,
                         testing::Values(ReferenceChainCase{"EmbedderHearsOfActivation", true},
                                         ReferenceChainCase{"NothingTellsTheEmbedder", false}),
                         [](const testing::TestParamInfo<ReferenceChainCase>& info) {
                           return info.param.name;
                         });

enum class Chain { kDependencies, kReferences };

// The int says how many permutation steps to take from the sorted ids, and so picks one order of
// teardown.
class SurfaceChainTeardownTest
    : public SurfaceActivationChainTest,
      public testing::WithParamInterface<std::tuple<Chain, int>> {};

// Each surface of the chain is given up and collected in turn, in every order; ASan catches
// any surface still holding a group that a collection freed.
TEST_P(SurfaceChainTeardownTest, CollectsEverythingInAnyOrderAfterTheChain) {
  const auto [chain, order] = GetParam();
  std::vector<SurfaceId> ids = chain == Chain::kDependencies
                                   ? BuildDependencyChain()
                                   : BuildReferenceChain(/*embedder_knows_group=*/true);
  std::sort(ids.begin(), ids.end());
  // next_permutation reaches every order only when it starts from the sorted one. Three ids have
  // 3! = 6 orders: 0 steps keeps them sorted and 5 steps reverses them.
  for (int i = 0; i < order; ++i) std::next_permutation(ids.begin(), ids.end());
  std::vector<SurfaceId> all_ids = ids;
  // Missing() has no surface to give up, but X(1,1) or C(1,2) waits for it, so its group has to be
  // checked too.
  all_ids.push_back(Missing());

  for (const SurfaceId& id : ids) {
    // A surface goes once it is marked and neither a temporary reference nor a living parent keeps
    // it. A child given up before its embedder can therefore stay for now and be collected in a
    // later round.
    manager_.MarkSurfaceForDestruction(id);
    manager_.DropTemporaryReference(id);
    manager_.GarbageCollectSurfaces();
    for (const SurfaceId& other : all_ids) {
      Surface* surface = Get(other);
      // Surfaces already collected come back as null, and those without a pending frame wait for
      // nothing.
      if (!surface || !surface->HasPendingFrame()) continue;
      // Whatever a pending frame waits for with a group is counted by that group.
      for (const SurfaceId& dependency : surface->activation_dependencies()) {
        if (SurfaceAllocationGroup* group = manager_.GetAllocationGroupForSurfaceId(dependency)) {
          EXPECT_TRUE(group->HasBlockedEmbedder()) << dependency;
        }
      }
    }
  }

  // Whatever the order, the last round must also take the surfaces that earlier rounds had to
  // leave.
  EXPECT_THAT(manager_.GetCreatedSurfaceIds(), IsEmpty());
  // A group that remained here would mean that some surface went without letting go of it.
  for (const SurfaceId& id : all_ids) EXPECT_FALSE(manager_.GetAllocationGroupForSurfaceId(id)) << id;
}

// Two chains in six orders make twelve tests, from DependenciesOrder0 to ReferencesOrder5.
INSTANTIATE_TEST_SUITE_P(Orders, SurfaceChainTeardownTest,
                         testing::Combine(testing::Values(Chain::kDependencies,
                                                          Chain::kReferences),
                                          testing::Range(0, 6)),
                         [](const testing::TestParamInfo<std::tuple<Chain, int>>& info) {
                           return std::string(std::get<0>(info.param) == Chain::kDependencies
                                                  ? "Dependencies"
                                                  : "References") +
                                  "Order" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace loom::test
