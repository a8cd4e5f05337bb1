/*
 * Puts one surface of client A through the drawing side of its life and watches from outside,
 * through the fake client's records, manager observers and recorded trace events. A test typically
 * queues a frame to make it active, acts on the surface and checks what the client heard. Copy
 * requests carry a number that is logged once they are answered, which also happens when they are
 * destroyed, so tests can tell dropped requests from held ones. These logs accumulate and are
 * cleared before a step that is checked by itself. Presentation helpers are tested both built
 * directly and taken from the surface.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_observer.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/test/scoped_trace_recorder.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Recorder = base::test::ScopedTraceRecorder;

// MakeFrame gives its root pass this id, which is why requests on the root pass come back under 1
// in the tests that use it.
constexpr CompositorRenderPassId kRootPassId = CompositorRenderPassId::FromUnsafeValue(1);

// Keeps every notice in order, repeats included, so that a test can count the draws.
class WillBeDrawnObserver : public SurfaceObserver {
 public:
  void OnSurfaceWillBeDrawn(Surface* surface) override { drawn_.push_back(surface); }
  const std::vector<Surface*>& drawn() const { return drawn_; }

 private:
  std::vector<Surface*> drawn_;
};

// Tells the manager that activations damage a display, so they wait for the draw's ack.
class DamageObserver : public SurfaceObserver {
 public:
  bool OnSurfaceDamaged(const SurfaceId&, const BeginFrameAck&) override { return true; }
};

class SurfaceDrawingTest : public SurfaceTestBase {
 protected:
  // The surface starts without any frame. Tests of the case with no active frame depend on that,
  // and the others queue a frame first.
  SurfaceDrawingTest() { surface_ = CreateSurface(client_a_, id_); }

  // A frame whose passes carry these ids and subtree capture ids, the last one the root.
  CompositorFrame MakeFrameWithPasses(
      const std::vector<std::pair<uint64_t, uint32_t>>& ids_and_subtrees) {
    CompositorFrame frame = MakeFrame();
    // Removes the pass that MakeFrame supplied, so that the frame holds the listed passes and
    // nothing else.
    frame.render_pass_list.clear();
    for (const auto& [id, subtree] : ids_and_subtrees) {
      auto pass = CompositorRenderPass::Create();
      pass->SetNew(CompositorRenderPassId::FromUnsafeValue(id), gfx::Rect(kSize), gfx::Rect(),
                   gfx::Transform());
      pass->subtree_capture_id = SubtreeCaptureId(subtree);
      frame.render_pass_list.push_back(std::move(pass));
    }
    return frame;
  }

  std::unique_ptr<CopyOutputRequest> MakeSourcedCopyRequest(int tag,
                                                            const base::UnguessableToken& source) {
    std::unique_ptr<CopyOutputRequest> request = MakeCopyRequest(tag);
    request->set_source(source);
    return request;
  }

  // The tags of the requests on each pass of the active-or-interpolated frame, by pass id, in
  // order; the requests are answered (empty) on the way.
  std::vector<std::pair<uint64_t, int>> TakeAndAnswerCopyRequests() {
    Surface::CopyRequestsMap requests;
    // Taking the requests also empties the frame's lists and marks the surface as drawn, so a
    // second call would find nothing.
    surface_->TakeCopyOutputRequests(&requests);
    std::vector<std::pair<uint64_t, int>> tags;
    for (auto& [pass_id, request] : requests) {
      // Clearing the log before each reset makes entry 0 the number of the request just destroyed.
      // If destroying it logged nothing, at(0) fails.
      answered_copy_requests_.clear();
      request.reset();
      tags.emplace_back(pass_id.GetUnsafeValue(), answered_copy_requests_.at(0));
    }
    answered_copy_requests_.clear();
    return tags;
  }

  // Has to be declared before id_, which is built from it, as members are initialized in the order
  // of their declaration.
  const base::UnguessableToken token_ = base::UnguessableToken::Create();
  const SurfaceId id_ = MakeId(kSinkA, 1, 1, token_);
  // Not owned by the fixture. Once garbage collection has removed the surface, this pointer must
  // not be used.
  Surface* surface_;
};

TEST_F(SurfaceDrawingTest, RequestFromASourceReplacesThatSourcesEarlierRequests) {
  Queue(surface_, MakeFrame());
  const base::UnguessableToken source = base::UnguessableToken::Create();
  const base::UnguessableToken other_source = base::UnguessableToken::Create();

  surface_->RequestCopyOfOutputOnRootRenderPass(MakeSourcedCopyRequest(1, source));
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest(2));
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeSourcedCopyRequest(3, other_source));
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest(4));
  EXPECT_THAT(answered_copy_requests_, IsEmpty());
  // Shares its source with request 1, which is dropped at once. Requests 2 and 4 have no source
  // and 3 has a different one, so they stay.
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeSourcedCopyRequest(5, source));

  EXPECT_THAT(answered_copy_requests_, ElementsAre(1));
  answered_copy_requests_.clear();
  // The replacement does not take the place of request 1 but joins the end, which gives 2, 3, 4,
  // 5.
  EXPECT_THAT(TakeAndAnswerCopyRequests(),
              ElementsAre(std::pair(1, 2), std::pair(1, 3), std::pair(1, 4), std::pair(1, 5)));
}

TEST_F(SurfaceDrawingTest, RequestsAreRoutedToTheirPassOrDropped) {
  // Passes (id, subtree capture id): two carry subtree 5; the root is pass 1.
  Queue(surface_, MakeFrameWithPasses({{4, 5}, {3, 5}, {2, 0}, {1, 0}}));
  const LocalSurfaceId& local_id = id_.local_surface_id();
  // These three cover the ways a client's request can go: request 10 names no subtree and goes to
  // the root, 11 names one that no pass has, and 12 names one that two passes share.
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(local_id, SubtreeCaptureId(), MakeCopyRequest(10)));
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(local_id, SubtreeCaptureId(7), MakeCopyRequest(11)));
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(local_id, SubtreeCaptureId(5), MakeCopyRequest(12)));

  surface_->TakeCopyOutputRequestsFromClient();
  EXPECT_THAT(client_a_.copy_request_takers(), ElementsAre(local_id));
  // No pass carries subtree 7.
  EXPECT_THAT(answered_copy_requests_, ElementsAre(11));
  answered_copy_requests_.clear();

  EXPECT_TRUE(surface_->RequestCopyOfOutputOnActiveFrameRenderPassId(
      MakeCopyRequest(13), CompositorRenderPassId::FromUnsafeValue(2)));
  // There is no pass 9, so request 14 is destroyed within the call, and being answered is how that
  // shows.
  EXPECT_FALSE(surface_->RequestCopyOfOutputOnActiveFrameRenderPassId(
      MakeCopyRequest(14), CompositorRenderPassId::FromUnsafeValue(9)));
  EXPECT_THAT(answered_copy_requests_, ElementsAre(14));
  answered_copy_requests_.clear();

  // The order is by pass id, not by place in the frame, so the root comes first although it was
  // listed last. Request 12 is on pass 4 and not on pass 3 because pass 4 stands earlier in the
  // frame.
  EXPECT_THAT(TakeAndAnswerCopyRequests(),
              ElementsAre(std::pair(1, 10), std::pair(2, 13), std::pair(4, 12)));
}

TEST_F(SurfaceDrawingTest, RequestsWithoutAnActiveFrameAreDropped) {
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(id_.local_surface_id(), SubtreeCaptureId(), MakeCopyRequest(1)));
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(id_.local_surface_id(), SubtreeCaptureId(3), MakeCopyRequest(2)));
  // Takes both requests from the client, one down the root path and one down the subtree path, and
  // each path drops its request for want of an active frame.
  surface_->TakeCopyOutputRequestsFromClient();
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest(3));
  EXPECT_FALSE(
      surface_->RequestCopyOfOutputOnActiveFrameRenderPassId(MakeCopyRequest(4), kRootPassId));

  EXPECT_THAT(answered_copy_requests_, ElementsAre(1, 2, 3, 4));
  EXPECT_FALSE(surface_->HasCopyOutputRequests());
}

TEST_F(SurfaceDrawingTest, TakingRequestsOrdersThemByPassIdAndMarksTheSurfaceDrawnOnce) {
  CompositorFrame frame = MakeFrameWithPasses({{3, 0}, {1, 0}});
  // These requests arrive with the frame itself instead of being attached to it after activation.
  frame.render_pass_list[0]->copy_requests.push_back(MakeCopyRequest(30));
  frame.render_pass_list[0]->copy_requests.push_back(MakeCopyRequest(31));
  frame.render_pass_list[1]->copy_requests.push_back(MakeCopyRequest(10));
  frame.render_pass_list[1]->copy_requests.push_back(MakeCopyRequest(11));
  Queue(surface_, std::move(frame));
  EXPECT_TRUE(surface_->HasCopyOutputRequests());
  EXPECT_TRUE(surface_->HasUndrawnActiveFrame());
  client_a_.ClearCalls();

  // Pass 1 comes before pass 3 although the frame lists them the other way round, while requests
  // on the same pass keep their order.
  EXPECT_THAT(TakeAndAnswerCopyRequests(),
              ElementsAre(std::pair(1, 10), std::pair(1, 11), std::pair(3, 30), std::pair(3, 31)));
  // Four requests on two passes still make a single notice, since marking follows the whole taking
  // and not each request.
  EXPECT_THAT(client_a_.calls(), ElementsAre("OnSurfaceWillDraw"));
  EXPECT_FALSE(surface_->HasCopyOutputRequests());
  EXPECT_FALSE(surface_->HasUndrawnActiveFrame());

  // A new activation shows a frame nothing has drawn yet.
  Queue(surface_, MakeFrame());
  EXPECT_TRUE(surface_->HasUndrawnActiveFrame());
}

TEST_F(SurfaceDrawingTest, InterpolatedFrameTakesRequestsInPlaceOfTheActiveFrame) {
  Queue(surface_, MakeFrame());
  // The last pass listed is the root, so the root of this frame is pass 6, while the active frame
  // beneath has pass 1.
  surface_->SetInterpolatedFrame(MakeFrameWithPasses({{5, 0}, {6, 0}}));
  EXPECT_TRUE(surface_->HasInterpolatedFrame());
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest(1));
  EXPECT_TRUE(surface_->RequestCopyOfOutputOnActiveFrameRenderPassId(
      MakeCopyRequest(2), CompositorRenderPassId::FromUnsafeValue(5)));
  // The active frame must stay untouched: both requests belong to the frame that is shown in its
  // place.
  EXPECT_FALSE(surface_->GetActiveFrame().HasCopyOutputRequests());

  EXPECT_THAT(TakeAndAnswerCopyRequests(), ElementsAre(std::pair(5, 2), std::pair(6, 1)));
}

TEST_F(SurfaceDrawingTest, OnWillBeDrawnTracesTheFirstEmbeddingOnlyAndTellsEveryone) {
  // The event is in a category that is disabled by default, so the recorder has to name it for the
  // event to be captured.
  Recorder recorder({"disabled-by-default-loom.surface_id_flow"});
  WillBeDrawnObserver observer;
  manager_.AddObserver(&observer);
  Queue(surface_, MakeFrame());
  client_a_.ClearCalls();

  surface_->OnWillBeDrawn();
  // The second draw shows the difference: it adds no trace event, but the observer and the client
  // are each told again.
  surface_->OnWillBeDrawn();

  auto embeddings = recorder.FindEvents("LocalSurfaceId.Embed.Flow");
  ASSERT_EQ(embeddings.size(), 1u);
  EXPECT_EQ(embeddings[0].bind_id, 2 * id_.local_surface_id().persistent_hash());
  EXPECT_EQ(Recorder::GetStringArg(embeddings[0], "step"), "FirstSurfaceEmbedding");
  EXPECT_EQ(Recorder::GetStringArg(embeddings[0], "surface_id"), id_.ToString());
  EXPECT_THAT(observer.drawn(), ElementsAre(surface_, surface_));
  EXPECT_THAT(client_a_.calls(), ElementsAre("OnSurfaceWillDraw", "OnSurfaceWillDraw"));
  // The observer lives on the stack, so it has to be unregistered before the test body ends, while
  // the manager lives on.
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceDrawingTest, MarkingWithoutAnActiveFrameDoesNothing) {
  surface_->MarkAsDrawn();
  Surface::CopyRequestsMap requests;
  // Without an active frame this returns before it marks anything, so the client hears nothing
  // from either call.
  surface_->TakeCopyOutputRequests(&requests);
  EXPECT_THAT(client_a_.calls(), IsEmpty());
  EXPECT_FALSE(surface_->HasUndrawnActiveFrame());
}

TEST_F(SurfaceDrawingTest, EachActiveFrameIsAcknowledgedOnce) {
  DamageObserver observer;
  // With the damage claimed by an observer, activation leaves the frame unacknowledged, which the
  // assertion below needs as its starting point.
  manager_.AddObserver(&observer);
  Queue(surface_, MakeFrame());
  ASSERT_TRUE(surface_->HasUnackedActiveFrame());
  client_a_.ClearCalls();

  surface_->SendAckToClient();
  // Finds the frame already processed and returns without calling the client.
  surface_->SendAckToClient();
  EXPECT_THAT(client_a_.calls(), ElementsAre("OnSurfaceProcessed"));
  EXPECT_FALSE(surface_->HasUnackedActiveFrame());
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceDrawingTest, PresentationHelperIsHandedOutOncePerActiveFrame) {
  EXPECT_EQ(surface_->TakePresentationHelperForPresentNotification(), nullptr);
  Queue(surface_, MakeFrame());

  std::unique_ptr<Surface::PresentationHelper> helper =
      surface_->TakePresentationHelperForPresentNotification();
  EXPECT_NE(helper, nullptr);
  EXPECT_EQ(surface_->TakePresentationHelperForPresentNotification(), nullptr);

  // The mark that a helper was handed out belongs to the active frame, so a new activation makes
  // another one available.
  Queue(surface_, MakeFrame());
  EXPECT_NE(surface_->TakePresentationHelperForPresentNotification(), nullptr);
}

// One order of events in a helper's life: perhaps presented, then perhaps losing its client, and
// finally dropped.
struct PresentationCase {
  const char* name;
  uint32_t frame_token;
  bool present_first;
  bool client_gone;
  // The flags of the single report, if one is expected.
  std::optional<uint32_t> reported_flags;
};

class PresentationHelperTest : public SurfaceDrawingTest,
                               public testing::WithParamInterface<PresentationCase> {};

TEST_P(PresentationHelperTest, ReportsAtMostOnce) {
  const PresentationCase& test_case = GetParam();
  // Held by pointer so that a case can destroy the client while the helper still exists.
  auto client = std::make_unique<FakeSurfaceClient>();
  const base::TimeTicks draw_start = task_environment_.NowTicks();
  // The flag and the interval, which is not zero, set this apart from the failure that the
  // destructor reports, so the checks can tell which of the two arrived.
  const gfx::PresentationFeedback presented(draw_start + base::Milliseconds(16),
                                            base::Milliseconds(16),
                                            gfx::PresentationFeedback::kVSync);
  auto helper =
      std::make_unique<Surface::PresentationHelper>(client->GetWeakPtr(), test_case.frame_token);
  // Kept apart from `client`, which may go before the helper does.
  std::vector<FakeSurfaceClient::Presentation> presentations;

  if (test_case.present_first) helper->DidPresent(draw_start, gfx::SwapTimings(), presented);
  if (test_case.client_gone) client.reset();
  // Copied here for the time before the drop and again after it. If the destructor reported a
  // second time, the later copy would hold two entries.
  if (client) presentations = client->presentations();
  helper.reset();
  if (client) presentations = client->presentations();

  if (!test_case.reported_flags) {
    EXPECT_THAT(presentations, IsEmpty());
    return;
  }
  ASSERT_EQ(presentations.size(), 1u);
  EXPECT_EQ(presentations[0].frame_token, test_case.frame_token);
  EXPECT_EQ(presentations[0].feedback.flags, *test_case.reported_flags);
  if (test_case.present_first) {
    EXPECT_EQ(presentations[0].draw_start_timestamp, draw_start);
    EXPECT_EQ(presentations[0].feedback, presented);
  } else {
    // A drop without presentation reports a null start time and a feedback with no interval,
    // because there was no drawing to describe.
    EXPECT_TRUE(presentations[0].draw_start_timestamp.is_null());
    EXPECT_TRUE(presentations[0].feedback.interval.is_zero());
  }
}

// With token 7, a presented helper reports once and its drop adds nothing, while an unpresented
// one reports failure on its drop. Token 0 stays silent either way, and a client that is gone
// cannot be told.
INSTANTIATE_TEST_SUITE_P(
    Helpers, PresentationHelperTest,
    testing::Values(
        PresentationCase{"PresentedThenDropped", 7, true, false, gfx::PresentationFeedback::kVSync},
        PresentationCase{"DroppedUnreported", 7, false, false, gfx::PresentationFeedback::kFailure},
        PresentationCase{"TokenZeroPresented", 0, true, false, std::nullopt},
        PresentationCase{"TokenZeroDropped", 0, false, false, std::nullopt},
        PresentationCase{"ClientGoneBeforeDrop", 7, false, true, std::nullopt}),
    [](const testing::TestParamInfo<PresentationCase>& info) { return info.param.name; });

TEST_F(SurfaceDrawingTest, HelperOutlivesItsSurfaceAndReportsTheFrameItWasTakenFor) {
  CompositorFrame frame = MakeFrame();
  // A distinctive token shows that the later report is about this very frame.
  frame.metadata.frame_token = 77;
  Queue(surface_, std::move(frame));
  std::unique_ptr<Surface::PresentationHelper> helper =
      surface_->TakePresentationHelperForPresentNotification();
  // The surface has to be really gone before the helper is dropped, which the lookup by id
  // confirms. surface_ dangles from the collection on.
  manager_.MarkSurfaceForDestruction(id_);
  manager_.DropTemporaryReference(id_);
  manager_.GarbageCollectSurfaces();
  ASSERT_EQ(manager_.GetSurfaceForId(id_), nullptr);
  // The frame's release did not report it: the helper has that job.
  EXPECT_THAT(client_a_.presentations(), IsEmpty());

  // The helper needs nothing from the surface by now: it copied the token when it was taken and
  // reaches the client by its own weak pointer.
  helper.reset();
  ASSERT_EQ(client_a_.presentations().size(), 1u);
  EXPECT_EQ(client_a_.presentations()[0].frame_token, 77u);
  EXPECT_TRUE(client_a_.presentations()[0].feedback.failed());
}

TEST_F(SurfaceDrawingTest, AnimationDamageLastsUntilAggregated) {
  Queue(surface_, MakeFrame());
  EXPECT_FALSE(surface_->HasSurfaceAnimationDamage());

  surface_->SetInterpolatedFrame(MakeFrame());
  EXPECT_TRUE(surface_->HasSurfaceAnimationDamage());
  // The interpolated frame is gone after this, but the switch back to the active frame still has
  // to be drawn, so the damage remains.
  surface_->ResetInterpolatedFrame();
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
  EXPECT_TRUE(surface_->HasSurfaceAnimationDamage());
  // Aggregation is what ends the damage left behind by the reset.
  surface_->DidAggregate();
  EXPECT_FALSE(surface_->HasSurfaceAnimationDamage());

  // Activation drops the interpolated frame without animation damage.
  surface_->SetInterpolatedFrame(MakeFrame());
  // Unlike ResetInterpolatedFrame, activation leaves the animation flag unset when it drops the
  // interpolated frame.
  Queue(surface_, MakeFrame());
  EXPECT_FALSE(surface_->HasInterpolatedFrame());
  EXPECT_FALSE(surface_->HasSurfaceAnimationDamage());
}

TEST_F(SurfaceDrawingTest, AggregatedDamageCarriesTheActiveFrameEvenWhileInterpolating) {
  // No frame is active yet, so there is nothing to report and the client is not called.
  surface_->NotifyAggregatedDamage(gfx::Rect(1, 1), task_environment_.NowTicks());
  EXPECT_THAT(client_a_.aggregated_damage(), IsEmpty());

  Queue(surface_, MakeFrame());
  surface_->SetInterpolatedFrame(MakeFrame());
  const base::TimeTicks display_time = task_environment_.NowTicks() + base::Milliseconds(8);
  surface_->NotifyAggregatedDamage(gfx::Rect(2, 3, 4, 5), display_time);

  ASSERT_EQ(client_a_.aggregated_damage().size(), 1u);
  const FakeSurfaceClient::AggregatedDamage& damage = client_a_.aggregated_damage()[0];
  EXPECT_EQ(damage.surface, surface_);
  EXPECT_EQ(damage.local_surface_id, id_.local_surface_id());
  // Comparing addresses proves that the client was given the active frame itself, neither a copy
  // nor the interpolated frame.
  EXPECT_EQ(damage.frame, &surface_->GetActiveFrame());
  EXPECT_EQ(damage.damage_rect, gfx::Rect(2, 3, 4, 5));
  EXPECT_EQ(damage.expected_display_time, display_time);
}

TEST_F(SurfaceDrawingTest, ClientQueriesFallBackWhenTheClientIsGone) {
  // Uses a client of its own instead of the fixture's, so that it can be destroyed while its
  // surface lives on.
  auto client = std::make_unique<FakeSurfaceClient>();
  client->set_video_capture_started(true);
  client->set_thread_ids({3, 1});
  Surface* surface = CreateSurface(*client, MakeId(kSinkB, 1, 1, base::UnguessableToken::Create()));
  EXPECT_TRUE(surface->IsVideoCaptureOnFromClient());
  // The ids were given as 3, 1 and come back as 1, 3 because a flat_set keeps its elements sorted.
  EXPECT_THAT(surface->GetThreadIds(), ElementsAre(1, 3));

  client.reset();
  EXPECT_FALSE(surface->IsVideoCaptureOnFromClient());
  EXPECT_THAT(surface->GetThreadIds(), IsEmpty());
  // Has no result to check; it must simply return when there is no client to ask.
  surface->TakeCopyOutputRequestsFromClient();
  // The answer is null because this surface never had an active frame, whatever became of its
  // client.
  EXPECT_EQ(surface->TakePresentationHelperForPresentNotification(), nullptr);
}

TEST_F(SurfaceDrawingTest, DelegatedInkMetadataIsTakenOnce) {
  CompositorFrame frame = MakeFrame();
  frame.metadata.delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>();
  Queue(surface_, std::move(frame));

  EXPECT_NE(surface_->TakeDelegatedInkMetadata(), nullptr);
  // The first call moved the metadata out of the active frame and left a null pointer there.
  EXPECT_EQ(surface_->TakeDelegatedInkMetadata(), nullptr);
}

TEST_F(SurfaceDrawingTest, CopyRequestTracesSayWhetherThereIsAnActiveFrame) {
  Recorder recorder({"loom"});
  // Runs before any frame is queued, so its event is the one that records false.
  surface_->RequestCopyOfOutputOnRootRenderPass(MakeCopyRequest(1));
  Queue(surface_, MakeFrame());
  surface_->RequestCopyOfOutputOnActiveFrameRenderPassId(MakeCopyRequest(2), kRootPassId);
  client_a_.AddCopyOutputRequest(
      PendingCopyOutputRequest(id_.local_surface_id(), SubtreeCaptureId(), MakeCopyRequest(3)));
  // This request names no subtree, so it is traced once on entry and again when it is passed on to
  // the root pass. That makes the second root event, and it records true because a frame is active
  // by then.
  surface_->TakeCopyOutputRequestsFromClient();

  auto root = recorder.FindEvents("Surface::RequestCopyOfOutputOnRootRenderPass");
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(Recorder::GetBoolArg(root[0], "has_active_frame_data"), false);
  EXPECT_EQ(Recorder::GetBoolArg(root[1], "has_active_frame_data"), true);
  auto by_id = recorder.FindEvents("Surface::RequestCopyOfOurpurRenderPassId");
  ASSERT_EQ(by_id.size(), 1u);
  EXPECT_EQ(Recorder::GetBoolArg(by_id[0], "has_active_frame_data"), true);
  EXPECT_EQ(recorder.FindEvents("Surface::RequestCopyOfOutput").size(), 1u);
}

}  // namespace
}  // namespace loom::test
