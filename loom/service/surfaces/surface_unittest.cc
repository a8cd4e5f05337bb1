#include "loom/service/surfaces/surface.h"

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

TransferableResource MakeResource(uint32_t id) {
  TransferableResource resource;
  resource.id = ResourceId::FromUnsafeValue(id);
  return resource;
}

std::vector<ui::LatencyInfo> MakeLatencyInfos(size_t count) {
  std::vector<ui::LatencyInfo> infos;
  for (size_t i = 0; i < count; ++i) infos.emplace_back();
  return infos;
}

class SurfaceTest : public SurfaceTestBase {
 protected:
  base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  base::UnguessableToken token_b_ = base::UnguessableToken::Create();
  base::UnguessableToken token_c_ = base::UnguessableToken::Create();
};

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
  Surface* child_dependency_owner = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  ASSERT_TRUE(child_dependency_owner);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame({MakeId(kSinkB, 1, 1, token_b_)})),
            QueueFrameResult::kAcceptedPending);
  const uint32_t pending_token = surface->GetPendingFrame().metadata.frame_token;
  client_a_.ClearCalls();

  CompositorFrame frame = MakeFrame();
  auto& root_rect = frame.render_pass_list.back()->output_rect;
  root_rect.set_width(root_rect.width() + test_case.extra_width);
  root_rect.set_height(root_rect.height() + test_case.extra_height);
  frame.metadata.device_scale_factor = test_case.scale;
  if (test_case.without_render_passes) frame.render_pass_list.clear();

  EXPECT_EQ(Queue(surface, std::move(frame)), QueueFrameResult::kRejected);
  EXPECT_EQ(rejections_, 1);
  EXPECT_TRUE(surface->HasPendingFrame());
  EXPECT_FALSE(surface->HasActiveFrame());
  EXPECT_EQ(surface->GetPendingFrame().metadata.frame_token, pending_token);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(MakeId(kSinkB, 1, 1, token_b_)));
  EXPECT_THAT(client_a_.calls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Frames, SurfaceRejectionTest,
                         testing::Values(RejectionCase{"OnePixelWider", 1, 0, 1.f, false},
                                         RejectionCase{"OnePixelTaller", 0, 1, 1.f, false},
                                         RejectionCase{"OtherScale", 0, 0, 2.f, false},
                                         RejectionCase{"NaNScale", 0, 0, std::nanf(""), false},
                                         RejectionCase{"NoRenderPasses", 0, 0, 1.f, true}),
                         [](const testing::TestParamInfo<RejectionCase>& info) {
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

TEST_F(SurfaceTest, ZeroDeadlineIgnoresDependencies) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame({MakeId(kSinkB, 1, 1, token_b_)});
  frame.metadata.deadline = FrameDeadline::MakeZero();

  EXPECT_EQ(Queue(surface, std::move(frame)), QueueFrameResult::kAcceptedActive);
  EXPECT_THAT(surface->activation_dependencies(), IsEmpty());
  EXPECT_FALSE(manager_.GetAllocationGroupForSurfaceId(MakeId(kSinkB, 1, 1, token_b_)));
}

TEST_F(SurfaceTest, DependenciesThatAreActiveAlreadyDoNotBlock) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* child = CreateSurface(client_b_, child_id);
  Queue(child, MakeFrame());
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  EXPECT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedActive);
  EXPECT_FALSE(child->allocation_group()->HasBlockedEmbedder());
}

TEST_F(SurfaceTest, OnlyFirstDependencyOnAGroupBlocks) {
  const SurfaceId first = MakeId(kSinkB, 1, 1, token_b_);
  const SurfaceId second = MakeId(kSinkB, 1, 2, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  EXPECT_EQ(Queue(surface, MakeFrame({first, second})), QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(first));

  // The awaited surface's first activation resolves the only dependency left.
  Surface* child = CreateSurface(client_b_, first);
  Queue(child, MakeFrame());
  EXPECT_TRUE(surface->HasActiveFrame());
  EXPECT_FALSE(surface->HasPendingFrame());
}

TEST_F(SurfaceTest, DependencyOnAnotherSinksTokenWaitsForTheDeadline) {
  // Sink C owns token_b_, so sink B's id under it gets no group.
  CreateSurface(client_c_, MakeId(kSinkC, 1, 1, token_b_));
  const SurfaceId foreign = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));

  EXPECT_EQ(Queue(surface, MakeFrame({foreign})), QueueFrameResult::kAcceptedPending);
  EXPECT_THAT(surface->activation_dependencies(), ElementsAre(foreign));

  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval() *
                                  (kDefaultActivationDeadlineInFrames - 1));
  surface->ActivateIfDeadlinePassed();
  EXPECT_TRUE(surface->HasPendingFrame());

  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval());
  surface->ActivateIfDeadlinePassed();
  EXPECT_TRUE(surface->HasActiveFrame());
  EXPECT_THAT(surface->activation_dependencies(), IsEmpty());
}

TEST_F(SurfaceTest, WithoutDefaultDeadlineFrameWaitsForItsDependency) {
  manager_.SetActivationDeadlineInFramesForTesting(std::nullopt);
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  ASSERT_EQ(Queue(surface, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);

  // Only the clock moves: the surfaces' expiry timer would tick millions of times.
  task_environment_.AdvanceClock(base::Seconds(3600 * 24 * 365));
  surface->ActivateIfDeadlinePassed();
  EXPECT_TRUE(surface->HasPendingFrame());

  Queue(CreateSurface(client_b_, child_id), MakeFrame());
  EXPECT_TRUE(surface->HasActiveFrame());
}

TEST_F(SurfaceTest, FirstFrameOfSurfaceAlreadyEmbeddedActivatesDespiteDependencies) {
  const SurfaceId surface_id = MakeId(kSinkB, 1, 1, token_b_);
  // An embedder in sink A already shows this surface.
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(embedder, MakeFrame({}, {SurfaceRange(surface_id)}));
  Surface* surface = CreateSurface(client_b_, surface_id);
  ASSERT_EQ(surface->allocation_group()->GetLastActiveReference(), surface_id);

  EXPECT_EQ(Queue(surface, MakeFrame({MakeId(kSinkC, 1, 1, token_c_)})),
            QueueFrameResult::kAcceptedActive);
}

TEST_F(SurfaceTest, ReplacedPendingFrameIsReleasedAfterItsLatencyMoves) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame first = MakeFrame({child_id});
  first.resource_list.push_back(MakeResource(3));
  first.metadata.latency_info = MakeLatencyInfos(2);
  const uint32_t first_token = first.metadata.frame_token;
  ASSERT_EQ(Queue(surface, std::move(first)), QueueFrameResult::kAcceptedPending);
  client_a_.ClearCalls();

  CompositorFrame second = MakeFrame({child_id});
  second.metadata.latency_info = MakeLatencyInfos(1);
  EXPECT_EQ(Queue(surface, std::move(second)), QueueFrameResult::kAcceptedPending);

  EXPECT_THAT(client_a_.calls(), ElementsAre("ReceiveFromChild", "UnrefResources",
                                             "OnSurfaceProcessed", "OnSurfacePresented"));
  ASSERT_EQ(client_a_.unreffed_resources().size(), 1u);
  EXPECT_EQ(client_a_.unreffed_resources()[0].id, ResourceId::FromUnsafeValue(3));
  EXPECT_FALSE(client_a_.unreffed_resources()[0].sync_token.HasData());
  ASSERT_EQ(client_a_.presentations().size(), 1u);
  EXPECT_EQ(client_a_.presentations()[0].frame_token, first_token);
  EXPECT_EQ(client_a_.presentations()[0].feedback.flags, gfx::PresentationFeedback::kFailure);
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
  frame.render_pass_list.insert(frame.render_pass_list.begin(), std::move(child_pass));
  frame.render_pass_list.back()->copy_requests.push_back(MakeCopyRequest(2));
  Queue(surface, std::move(frame));

  Queue(surface, MakeFrame());
  EXPECT_THAT(answered_copy_requests_, ElementsAre(1));
  EXPECT_EQ(surface->GetActiveFrame().render_pass_list.back()->copy_requests.size(), 1u);
}

TEST_F(SurfaceTest, FrameTokenGoesToEmbedderAfterActivation) {
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  CompositorFrame frame = MakeFrame();
  frame.metadata.send_frame_token_to_embedder = true;
  frame.metadata.frame_token = 42;
  Queue(surface, std::move(frame));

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
  for (const Case& test_case : {Case{60, 50, 0}, Case{60, 40, 100}, Case{0, 150, 150}}) {
    SCOPED_TRACE(testing::Message() << test_case.destination << " + " << test_case.frame);
    CompositorFrame frame = MakeFrame();
    frame.metadata.latency_info = MakeLatencyInfos(test_case.frame);
    std::vector<ui::LatencyInfo> destination = MakeLatencyInfos(test_case.destination);
    Surface::TakeLatencyInfoFromFrame(&frame, &destination);
    EXPECT_EQ(destination.size(), test_case.expected);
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
  if (second < first) std::swap(first, second);
  ASSERT_EQ(Queue(second, MakeFrame({child_id})), QueueFrameResult::kAcceptedPending);
  ASSERT_EQ(Queue(first, MakeFrame({child_id}, {SurfaceRange(second->surface_id())})),
            QueueFrameResult::kAcceptedPending);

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
  EXPECT_EQ(embed[0].bind_id, 2 * child_hash);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(embed[0], "step"),
            "AddedActivationDependency");

  std::vector<uint64_t> submission_ids;
  for (const auto& event : recorder.FindEvents("LocalSurfaceId.Submission.Flow"))
    submission_ids.push_back(event.bind_id);
  EXPECT_THAT(submission_ids, ElementsAre(2 * child_hash + 1, 2 * surface_hash + 1));

  auto pending = recorder.FindEvents("SurfaceQueuedPending");
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_BEGIN);
  EXPECT_EQ(pending[1].phase, TRACE_EVENT_PHASE_NESTABLE_ASYNC_END);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetStringArg(pending[0], "ActivationDependencies"),
            "{\"Pending\":[\"" + child_id.ToString() + "\"]}");

  CompositorFrame wrong = MakeFrame();
  wrong.metadata.device_scale_factor = 3.f;
  Queue(surface, std::move(wrong));
  EXPECT_EQ(recorder.FindEvents("Surface invariants violation").size(), 1u);
}

TEST_F(SurfaceTest, DeadlineActivationIsTraced) {
  base::test::ScopedTraceRecorder recorder({"loom", "disabled-by-default-loom.surface_lifetime"});
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(surface, MakeFrame({MakeId(kSinkB, 1, 1, token_b_)}));
  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval() *
                                  kDefaultActivationDeadlineInFrames);
  surface->ActivateIfDeadlinePassed();

  using Recorder = base::test::ScopedTraceRecorder;
  auto lifetime = recorder.FindEvents("Surface");
  ASSERT_EQ(lifetime.size(), 1u);
  EXPECT_EQ(lifetime[0].id, reinterpret_cast<uintptr_t>(surface));
  EXPECT_EQ(Recorder::GetStringArg(lifetime[0], "surface_info"),
            surface->surface_info().ToString());
  auto deadline = recorder.FindEvents("Surface deadline passed");
  ASSERT_EQ(deadline.size(), 1u);
  EXPECT_EQ(Recorder::GetStringArg(deadline[0], "FrameSinkId"), kSinkA.ToString());
  auto synchronization = recorder.FindEvents("SurfaceSynchronizationEvent");
  ASSERT_EQ(synchronization.size(), 1u);
  EXPECT_EQ(
      Recorder::GetIntArg(synchronization[0], "duration_ms"),
      (BeginFrameArgs::DefaultInterval() * kDefaultActivationDeadlineInFrames).InMilliseconds());
  EXPECT_EQ(recorder.FindEvents("SurfaceQueuedPending").size(), 2u);
}

TEST_F(SurfaceTest, EmbedderReferencesChildOnceItFirstActivates) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 2, token_b_);
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(embedder, MakeFrame({}, {SurfaceRange(MakeId(kSinkB, 1, 1, token_b_), child_id)}));
  EXPECT_THAT(embedder->active_referenced_surfaces(), IsEmpty());

  Surface* child = CreateSurface(client_b_, child_id);
  Queue(child, MakeFrame());
  EXPECT_THAT(embedder->active_referenced_surfaces(), ElementsAre(child_id));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(embedder->surface_id()),
              ElementsAre(child_id));
}

}  // namespace
}  // namespace loom::test
