/*
 * Follows submitted frames through a sink: the result code they get, the surface they create or
 * join, their activation, and the acks and resources that return to the client. Submissions under
 * one token build on each other, since the last id decides whether the next frame opens a surface,
 * queues into the current one or is refused. Observers on the surface manager record events in
 * order, so the tests can check sequence as well as outcome; they are locals and are removed
 * before they go. Other tests cover shared-bitmap ownership, sink type, preferred interval and hit
 * testing. Where a test needs another sink under kSinkId, it destroys `support_` first.
 */
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "loom/service/hit_test/hit_test_aggregator.h"
#include "loom/service/hit_test/hit_test_manager.h"
#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "loom/service/surfaces/surface_observer.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "testing/privileged/recording_browser_interfaces.h"

namespace loom::test {
namespace {

// Records reference changes and destruction marks, in order.
class ReferenceRecorder : public SurfaceObserver {
 public:
  // Events are kept as text with the kind in front, such as "add P -> C", so that a test can
  // filter them by prefix and compare a whole sequence at once.
  void OnAddedSurfaceReference(const SurfaceId& parent, const SurfaceId& child) override {
    events_.push_back("add " + parent.ToString() + " -> " + child.ToString());
  }
  void OnRemovedSurfaceReference(const SurfaceId& parent, const SurfaceId& child) override {
    events_.push_back("remove " + parent.ToString() + " -> " + child.ToString());
  }
  void OnSurfaceMarkedForDestruction(const SurfaceId& id) override {
    events_.push_back("mark " + id.ToString());
  }

  std::vector<std::string> events_;
};

// Records the acks of damage reports, in order.
class DamageRecorder : public SurfaceObserver {
 public:
  bool OnSurfaceDamaged(const SurfaceId&, const BeginFrameAck& ack) override {
    acks_.push_back(ack);
    return false;
  }

  // The surface is not recorded, so this suits tests in which a single surface reports damage.
  std::vector<BeginFrameAck> acks_;
};

// A display that aggregated one surface of every frame sink.
class FixedSurfaceLookup : public LatestLocalSurfaceIdLookupDelegate {
 public:
  explicit FixedSurfaceLookup(const LocalSurfaceId& id) : id_(id) {}
  // The sink asked about is ignored, so the answer makes sense only while a single sink is of
  // interest.
  LocalSurfaceId GetSurfaceAtAggregation(const FrameSinkId&) const override { return id_; }

 private:
  const LocalSurfaceId id_;
};

TEST(SubmitResultTest, TextsAndRetiredValues) {
  struct Case {
    int value;
    const char* text;
  };
  // Values 2 and 6 have no text and must give null, not a neighbour's message, so callers need to
  // check the result before printing it. The cast from int is what lets the table reach such
  // values.
  for (const Case& c :
       {Case{0, "Accepted"}, Case{1, "CopyOutputRequests not allowed"}, Case{2, nullptr},
        Case{3, "CompositorFrame size doesn't match surface size"},
        Case{4, "LocalSurfaceId sequence numbers decreased"},
        Case{5, "Surface belongs to another client"}, Case{6, nullptr}}) {
    const char* text =
        CompositorFrameSinkSupport::GetSubmitResultAsString(static_cast<SubmitResult>(c.value));
    if (c.text) {
      ASSERT_NE(text, nullptr) << c.value;
      EXPECT_STREQ(text, c.text);
    } else {
      EXPECT_EQ(text, nullptr) << c.value;
    }
  }
}

TEST_F(CompositorFrameSinkSupportTest, FirstAcceptedFrameGetsIndexTwo) {
  CompositorFrame with_copy = MakeFrame();
  with_copy.render_pass_list.back()->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::DoNothing()));
  // The refusal uses up no frame index: the first accepted frame gets 2 here, just as it does in
  // tests that start with an accepted frame.
  EXPECT_EQ(Submit(Id(1, 1), std::move(with_copy)), SubmitResult::kCopyOutputRequestsNotAllowed);

  HitTestRegionList list;
  list.bounds = gfx::Rect(kSize);
  // Called directly because Submit() passes no hit-test list.
  EXPECT_EQ(support_->MaybeSubmitCompositorFrame(Id(1, 1), MakeFrame(), list, 0, {}),
            SubmitResult::kAccepted);
  ASSERT_NE(SurfaceFor(Id(1, 1)), nullptr);
  EXPECT_EQ(SurfaceFor(Id(1, 1))->GetActiveFrameIndex(), 2u);
  EXPECT_EQ(support_->last_activated_surface_id(), SurfaceId(kSinkId, Id(1, 1)));
  // The hit-test list goes to the surface created, under the frame's index.
  const FixedSurfaceLookup lookup(Id(1, 1));
  // Starts at 0, so the 2 expected below must have been written by the lookup.
  uint64_t frame_index = 0;
  const HitTestRegionList* stored =
      manager_.hit_test_manager()->GetActiveHitTestRegionList(&lookup, kSinkId, &frame_index);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->bounds, gfx::Rect(kSize));
  EXPECT_EQ(frame_index, 2u);
}

TEST_F(CompositorFrameSinkSupportTest, LowerSequenceNumberIsRefusedUnderSameTokenOnly) {
  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  // Under the shared token the parent number falls from 2 to 1, which is refused.
  EXPECT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kSurfaceIdDecreased);

  // The numbers are the same as those just refused, but under a new token they are not compared
  // with the earlier ones. The surface is accepted and becomes the current one.
  const LocalSurfaceId other_token(1, 1, base::UnguessableToken::Create());
  EXPECT_EQ(Submit(other_token, MakeFrame()), SubmitResult::kAccepted);
  EXPECT_EQ(support_->last_activated_surface_id(), SurfaceId(kSinkId, other_token));
}

TEST_F(CompositorFrameSinkSupportTest, CurrentIdQueuesIntoTheSameSurface) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  Surface* surface = SurfaceFor(Id(1, 1));
  EXPECT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  EXPECT_EQ(SurfaceFor(Id(1, 1)), surface);
  // The first frame got index 2 and this one 3, both in the same surface object: repeating the
  // current id replaces the content and creates no surface.
  EXPECT_EQ(surface->GetActiveFrameIndex(), 3u);
}

// A frame held back behind a drawing being spread tells the display it has nothing new this
// frame, so that the display does not wait for it; it activates once let go.
TEST_F(CompositorFrameSinkSupportTest, AHeldBackFrameTellsTheDisplayItHasNoDamage) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  Surface* surface = SurfaceFor(Id(1, 1));
  DamageRecorder damage;
  // Added after the first submission, so the damage of that frame is not among the recorded acks.
  surface_manager_.AddObserver(&damage);
  surface->HoldActiveFrame();
  CompositorFrame frame = MakeFrame();
  // The ack claims damage on purpose. The report made while the frame is held must keep the frame
  // id (7, 11) but turn the damage flag to false.
  frame.metadata.begin_frame_ack = BeginFrameAck(7, 11, /*has_damage=*/true);
  EXPECT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);
  EXPECT_TRUE(surface->HasPendingFrame());
  ASSERT_EQ(damage.acks_.size(), 1u);
  EXPECT_FALSE(damage.acks_[0].has_damage);
  EXPECT_EQ(damage.acks_[0].frame_id, BeginFrameId(7, 11));

  surface->ReleaseActiveFrame();
  // The held frame is expected to be active only after the loop has run, so the checks must not
  // come before this.
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(surface->HasPendingFrame());
  EXPECT_EQ(surface->GetActiveFrameIndex(), 3u);
  ASSERT_EQ(damage.acks_.size(), 2u);
  // The same frame is reported twice in all: first without damage while held, then with damage
  // once it activates.
  EXPECT_TRUE(damage.acks_[1].has_damage);
  surface_manager_.RemoveObserver(&damage);
}

TEST_F(CompositorFrameSinkSupportTest, FrameTokenForTheEmbedderReachesTheManager) {
  CompositorFrame frame = MakeFrame();
  frame.metadata.send_frame_token_to_embedder = true;
  // Read before the frame is moved into Submit(), after which it must not be used.
  const uint32_t token = frame.metadata.frame_token;
  RecordingFrameSinkManagerClient browser;
  manager_.SetLocalClient(&browser);
  ASSERT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kAccepted);
  ASSERT_EQ(browser.frame_token_changes().size(), 1u);
  EXPECT_EQ(browser.frame_token_changes()[0].frame_sink_id, kSinkId);
  EXPECT_EQ(browser.frame_token_changes()[0].frame_token, token);
}

TEST_F(CompositorFrameSinkSupportTest, TokenOfAnotherSinkIsCodeFive) {
  FakeCompositorFrameSinkClient other_client;
  auto other = MakeSupport(kOtherSinkId, /*is_root=*/false, &other_client);
  // This submission ties the fixture's token to the first sink, so it has to come before the other
  // sink tries the same token. The higher number in (2, 1) rules out a refusal for a decreased id.
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  EXPECT_EQ(other->MaybeSubmitCompositorFrame(Id(2, 1), MakeFrame(), std::nullopt, 0, {}),
            SubmitResult::kSurfaceOwnedByAnotherClient);
}

TEST_F(CompositorFrameSinkSupportTest, RefusedFrameIsAckedWithItsResourcesAndFailsPresentation) {
  CompositorFrame frame = MakeFrame({4, 5});
  // A frame without render passes has no size that could match, so it is refused before any
  // surface is created.
  frame.render_pass_list.clear();
  const uint32_t token = frame.metadata.frame_token;
  EXPECT_EQ(Submit(Id(1, 1), std::move(frame)), SubmitResult::kSizeMismatch);
  EXPECT_EQ(SurfaceFor(Id(1, 1)), nullptr);

  // A refusal still owes the client everything an accepted frame would: the ack, resources 4 and 5
  // on it, and a presentation result, here a failure filed under the frame's token. Otherwise the
  // client could wait for them forever.
  ASSERT_EQ(client_.acks().size(), 1u);
  EXPECT_EQ(Ids(client_.acks()[0]), (std::vector<uint32_t>{4, 5}));
  const CompositorFrameSinkSupport::FrameTimingDetailsMap details =
      support_->TakeFrameTimingDetailsMap();
  ASSERT_TRUE(details.contains(token));
  EXPECT_TRUE(details.at(token).presentation_feedback.failed());
}

TEST_F(CompositorFrameSinkSupportTest, EvictedIdIsAcceptedButDroppedWithResourcesOnItsAck) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  support_->EvictSurface(Id(1, 1));
  EXPECT_FALSE(support_->last_activated_surface_id().is_valid());
  // Clears the calls of the first frame, so that the list below shows only what the dropped frame
  // caused.
  client_.Clear();

  // A child change under the evicted parent number is still evicted.
  EXPECT_EQ(Submit(Id(1, 2), MakeFrame({9})), SubmitResult::kAccepted);
  EXPECT_EQ(SurfaceFor(Id(1, 2)), nullptr);
  // The ack is the only call, which shows that resource 9 came back on it and not through a
  // separate ReturnResources().
  EXPECT_EQ(client_.calls(), (std::vector<std::string>{"DidReceiveCompositorFrameAck"}));
  EXPECT_EQ(Ids(client_.acks()[0]), (std::vector<uint32_t>{9}));

  // Eviction covers parent number 1; a frame under parent number 2 creates a surface again.
  EXPECT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  EXPECT_NE(SurfaceFor(Id(2, 1)), nullptr);
}

TEST_F(CompositorFrameSinkSupportTest, RootSinkAddsNewRootReferenceBeforeRemovingOld) {
  // The old sink must be gone before the new one is made, since both use kSinkId and the manager
  // looks sinks up by id.
  support_.reset();
  support_ = MakeSupport(kSinkId, /*is_root=*/true, &client_);
  ReferenceRecorder recorder;
  surface_manager_.AddObserver(&recorder);
  const SurfaceId root = surface_manager_.GetRootSurfaceId();
  const SurfaceId first(kSinkId, Id(1, 1));
  const SurfaceId second(kSinkId, Id(2, 1));

  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  // Drops the events of the first surface, so that only the switch from the first to the second
  // remains.
  recorder.events_.clear();
  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);

  std::vector<std::string> reference_events;
  for (const std::string& event : recorder.events_) {
    // Only references held by the root matter here; events of other parents and destruction marks
    // are skipped.
    if (event.starts_with("add " + root.ToString()) ||
        event.starts_with("remove " + root.ToString())) {
      reference_events.push_back(event);
    }
  }
  // Adding first means that the root refers to a surface throughout the switch. With the order
  // reversed there would be a moment when it held neither.
  EXPECT_EQ(reference_events,
            (std::vector<std::string>{"add " + root.ToString() + " -> " + second.ToString(),
                                      "remove " + root.ToString() + " -> " + first.ToString()}));
  EXPECT_EQ(surface_manager_.GetSurfacesReferencedByParent(root),
            base::flat_set<SurfaceId>({second}));
  surface_manager_.RemoveObserver(&recorder);
}

TEST_F(CompositorFrameSinkSupportTest, OlderSurfaceActivatingLateIsMarkedAndNotCurrent) {
  ReferenceRecorder recorder;
  surface_manager_.AddObserver(&recorder);
  // This frame waits on a surface that never comes, so the newer (2, 1) activates before it.
  ASSERT_EQ(Submit(Id(1, 1), MakePendingFrame()), SubmitResult::kAccepted);
  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  ASSERT_EQ(support_->last_activated_surface_id(), SurfaceId(kSinkId, Id(2, 1)));
  recorder.events_.clear();

  // Activates the older surface directly, with no need to move the clock to its deadline. Since
  // (2, 1) is already current, (1, 1) must not take its place and is marked for destruction
  // instead.
  SurfaceFor(Id(1, 1))->ActivatePendingFrameForDeadline();
  EXPECT_EQ(support_->last_activated_surface_id(), SurfaceId(kSinkId, Id(2, 1)));
  std::vector<std::string> marks;
  for (const std::string& event : recorder.events_) {
    if (event.starts_with("mark ")) marks.push_back(event);
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"mark " + SurfaceId(kSinkId, Id(1, 1)).ToString()}));
  surface_manager_.RemoveObserver(&recorder);
}

TEST_F(CompositorFrameSinkSupportTest, SharedBitmapsAreDeletedOnlyByTheSinkThatRegisteredThem) {
  FakeCompositorFrameSinkClient other_client;
  auto other = MakeSupport(kOtherSinkId, /*is_root=*/false, &other_client);
  const gpu::Mailbox mine = gpu::Mailbox::Generate();
  const gpu::Mailbox theirs = gpu::Mailbox::Generate();
  EXPECT_TRUE(
      support_->DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion::Create(64).region, mine));
  // The mailbox is already registered, so the second sink is refused and does not become an owner.
  EXPECT_FALSE(
      other->DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion::Create(64).region, mine));
  // An invalid region is refused too, and the attempt leaves the mailbox free: the next
  // registration under it succeeds.
  EXPECT_FALSE(other->DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion(), theirs));
  EXPECT_TRUE(
      other->DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion::Create(64).region, theirs));

  // A delete from a sink that does not own the bitmap is ignored without an error, so the bitmap
  // must still be registered afterwards.
  other->DidDeleteSharedBitmap(mine);
  EXPECT_TRUE(bitmaps_.IsRegistered(mine));
  support_->DidDeleteSharedBitmap(mine);
  EXPECT_FALSE(bitmaps_.IsRegistered(mine));

  // A sink that goes away deletes what it still owns.
  other.reset();
  EXPECT_FALSE(bitmaps_.IsRegistered(theirs));
}

// Registration comes with construction and ends with destruction; no separate call is needed for
// either.
TEST_F(CompositorFrameSinkSupportTest, RegistersForItsWholeLife) {
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkId), support_.get());
  support_.reset();
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkId), nullptr);
}

TEST_F(CompositorFrameSinkSupportTest, OnlyTheFirstSpecifiedTypeIsKept) {
  using Type = wire::CompositorFrameSinkType;
  // Starts with a different value, so that kUnspecified has to be written by the call.
  Type type = Type::kLayerTree;
  support_->GetPreferredFrameInterval(&type);
  EXPECT_EQ(type, Type::kUnspecified);

  // An unspecified type does not take the single slot, so kVideo after it is still stored. Once
  // that is set, kLayerTree is ignored.
  support_->InitializeCompositorFrameSinkType(Type::kUnspecified);
  support_->InitializeCompositorFrameSinkType(Type::kVideo);
  support_->InitializeCompositorFrameSinkType(Type::kLayerTree);
  support_->GetPreferredFrameInterval(&type);
  EXPECT_EQ(type, Type::kVideo);
}

// The interval goes from 0 to 16 ms, stays there when the frame with 33 ms is refused for its copy
// request, moves to 8 ms and then to 20 ms although that frame is refused for its lower id, and
// ends at 0 with a frame that names none.
TEST_F(CompositorFrameSinkSupportTest, PreferredIntervalFollowsFramesPastTheCopyRequestCheck) {
  auto frame_with_interval = [this](std::optional<base::TimeDelta> interval) {
    CompositorFrame frame = MakeFrame();
    frame.metadata.preferred_frame_interval = interval;
    return frame;
  };
  // The type argument is optional: null asks for the interval alone.
  EXPECT_EQ(support_->GetPreferredFrameInterval(nullptr), base::TimeDelta());
  ASSERT_EQ(Submit(Id(2, 1), frame_with_interval(base::Milliseconds(16))), SubmitResult::kAccepted);
  EXPECT_EQ(support_->GetPreferredFrameInterval(nullptr), base::Milliseconds(16));

  CompositorFrame with_copy = frame_with_interval(base::Milliseconds(33));
  with_copy.render_pass_list.back()->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::DoNothing()));
  ASSERT_EQ(Submit(Id(2, 1), std::move(with_copy)), SubmitResult::kCopyOutputRequestsNotAllowed);
  EXPECT_EQ(support_->GetPreferredFrameInterval(nullptr), base::Milliseconds(16));

  // A frame refused after that check still counts.
  ASSERT_EQ(Submit(Id(2, 1), frame_with_interval(base::Milliseconds(8))), SubmitResult::kAccepted);
  ASSERT_EQ(Submit(Id(1, 1), frame_with_interval(base::Milliseconds(20))),
            SubmitResult::kSurfaceIdDecreased);
  EXPECT_EQ(support_->GetPreferredFrameInterval(nullptr), base::Milliseconds(20));

  // A missing interval resets the preference to zero and does not keep the 20 ms of the frame
  // before.
  ASSERT_EQ(Submit(Id(2, 1), frame_with_interval(std::nullopt)), SubmitResult::kAccepted);
  EXPECT_EQ(support_->GetPreferredFrameInterval(nullptr), base::TimeDelta());
}

TEST_F(CompositorFrameSinkSupportTest, DependencyResolvedWhileQueueingIsNotWaitedFor) {
  // Sink E (this test's sink) embeds Y, which waits for X(1,1), which waits for a surface
  // that never comes. E's frame names Y and then X(1,2): naming X(1,2) activates X(1,1) as a
  // fallback, which activates Y while E still gathers its dependencies.
  FakeCompositorFrameSinkClient x_client;
  FakeCompositorFrameSinkClient y_client;
  auto x_sink = MakeSupport(kOtherSinkId, /*is_root=*/false, &x_client);
  auto y_sink = MakeSupport(FrameSinkId(3, 1), /*is_root=*/false, &y_client);
  const base::UnguessableToken x_token = base::UnguessableToken::Create();
  const base::UnguessableToken y_token = base::UnguessableToken::Create();
  const SurfaceId x1(kOtherSinkId, LocalSurfaceId(1, 1, x_token));
  const SurfaceId x2(kOtherSinkId, LocalSurfaceId(1, 2, x_token));
  const SurfaceId y(FrameSinkId(3, 1), LocalSurfaceId(1, 1, y_token));
  auto submit = [](CompositorFrameSinkSupport& sink, const SurfaceId& id, CompositorFrame frame) {
    return sink.MaybeSubmitCompositorFrame(id.local_surface_id(), std::move(frame), std::nullopt,
                                           0, {});
  };
  // Starts from MakeFrame() and replaces both dependencies and deadline, so each sink in the chain
  // can wait for a different time.
  auto waiting_for = [&](std::vector<SurfaceId> dependencies, uint32_t deadline_in_frames) {
    CompositorFrame frame = MakeFrame();
    frame.metadata.activation_dependencies = std::move(dependencies);
    frame.metadata.deadline = FrameDeadline(task_environment_.NowTicks(), deadline_in_frames,
                                            BeginFrameArgs::DefaultInterval(), false);
    return frame;
  };

  ASSERT_EQ(submit(*x_sink, x1, MakePendingFrame()), SubmitResult::kAccepted);
  ASSERT_EQ(submit(*y_sink, y, waiting_for({x1}, kDefaultActivationDeadlineInFrames)),
            SubmitResult::kAccepted);
  // The order y, x2 matters: y is noted as a dependency while still pending, and naming x2 then
  // activates it. The deadline of 1000000 frames lies far beyond the 21 seconds below, so the
  // embedder can activate only through its dependencies.
  ASSERT_EQ(Submit(Id(1, 1), waiting_for({y, x2}, 1000000)), SubmitResult::kAccepted);
  Surface* embedder = SurfaceFor(Id(1, 1));
  // Confirms that the chain ran as intended; if Y were still pending, the next check would not
  // test the case at all.
  ASSERT_TRUE(surface_manager_.GetSurfaceForId(y)->HasActiveFrame());
  // Y became active during the gathering, so it must have been taken off the list again. Left
  // there, it would hold the embedder back for a surface that has nothing more to report.
  EXPECT_EQ(embedder->activation_dependencies(), base::flat_set<SurfaceId>({x2}));

  // Y's sink closes; once its temporary reference expires, a collection frees Y and its group.
  y_sink.reset();
  task_environment_.FastForwardBy(base::Seconds(21));
  surface_manager_.GarbageCollectSurfaces();
  EXPECT_EQ(surface_manager_.GetSurfaceForId(y), nullptr);
  EXPECT_EQ(surface_manager_.GetAllocationGroupForSurfaceId(y), nullptr);

  // x2 is the last dependency, so its activation must activate the embedder, even though Y and its
  // allocation group are gone by now.
  ASSERT_EQ(submit(*x_sink, x2, MakeFrame()), SubmitResult::kAccepted);
  EXPECT_TRUE(embedder->HasActiveFrame());
  EXPECT_EQ(support_->last_activated_surface_id(), SurfaceId(kSinkId, Id(1, 1)));

  // Closing the other sinks collects everything left.
  support_.reset();
  x_sink.reset();
  task_environment_.FastForwardBy(base::Seconds(21));
  surface_manager_.GarbageCollectSurfaces();
  EXPECT_TRUE(surface_manager_.GetCreatedSurfaceIds().empty());
}

TEST_F(CompositorFrameSinkSupportTest, SetUpHitTestAggregatesTheManagersListsForThisSink) {
  // Frees kSinkId for the root sink built below.
  support_.reset();
  RecordingFrameSinkManagerClient browser;
  manager_.SetLocalClient(&browser);
  // Declared before `root`, so that it outlives the sink whose aggregator keeps using it.
  FixedSurfaceLookup lookup(Id(1, 1));
  CompositorFrameSinkSupport root(&client_, &manager_, kSinkId, /*is_root=*/true);
  // There is no aggregator until SetUpHitTest() has been called, so callers must be ready for
  // null.
  EXPECT_EQ(root.GetHitTestAggregator(), nullptr);
  root.SetUpHitTest(&lookup);
  ASSERT_NE(root.GetHitTestAggregator(), nullptr);

  HitTestRegionList list;
  list.bounds = gfx::Rect(kSize);
  HitTestRegion region;
  region.frame_sink_id = kSinkId;
  region.rect = gfx::Rect(10, 10);
  list.regions.push_back(region);
  ASSERT_EQ(root.MaybeSubmitCompositorFrame(Id(1, 1), MakeFrame(), list, 0, {}),
            SubmitResult::kAccepted);

  const SurfaceId display_surface(kSinkId, Id(1, 1));
  root.GetHitTestAggregator()->Aggregate(display_surface);
  ASSERT_EQ(browser.hit_test_updates().size(), 1u);
  EXPECT_EQ(browser.hit_test_updates()[0].frame_sink_id, kSinkId);
  // The list's own bounds, 100x80, come first, followed by its one region of 10x10.
  const std::vector<AggregatedHitTestRegion> expected = {
      {kSinkId, 0, 0, gfx::Rect(kSize), 1, gfx::Transform()},
      {kSinkId, 0, 0, gfx::Rect(10, 10), 0, gfx::Transform()},
  };
  EXPECT_EQ(browser.hit_test_updates()[0].regions, expected);

  // Setting up again replaces the aggregator: the new one sends although nothing changed.
  root.SetUpHitTest(&lookup);
  root.GetHitTestAggregator()->Aggregate(display_surface);
  ASSERT_EQ(browser.hit_test_updates().size(), 2u);
  EXPECT_EQ(browser.hit_test_updates()[1].regions, expected);
}

#if DCHECK_IS_ON()
using CompositorFrameSinkSupportDeathTest = CompositorFrameSinkSupportTest;

TEST_F(CompositorFrameSinkSupportDeathTest, CallsFromAnotherThreadFail) {
  // In this style the child process starts the test binary afresh instead of going on from a plain
  // fork, which is more reliable once threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The thread is started and joined inside the death statement, so it exists only in the child
  // process. The call comes from a thread other than the one that made the sink, which trips the
  // sequence check.
  EXPECT_DEATH(std::thread([&] { Submit(Id(1, 1), MakeFrame()); }).join(),
               "used off its sequence");
}
#endif

}  // namespace
}  // namespace loom::test
