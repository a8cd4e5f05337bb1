#include "loom/service/display/aggregation/display_damage_tracker.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/unguessable_token.h"
#include "testing/display/fake_surface_aggregator.h"

namespace loom {
namespace {

class RecordingTrackerObserver : public DisplayDamageTracker::Observer {
 public:
  void OnDisplayDamaged(SurfaceId surface_id) override { damaged.push_back(surface_id); }
  void OnRootFrameMissing(bool missing) override { root_frame_missing.push_back(missing); }
  void OnPendingSurfacesChanged() override { ++pending_surfaces_changed; }

  std::vector<SurfaceId> damaged;
  std::vector<bool> root_frame_missing;
  int pending_surfaces_changed = 0;
};

class DisplayDamageTrackerTest : public test::SurfaceTestBase {
 public:
  DisplayDamageTrackerTest() { tracker_.AddObserver(&observer_); }
  ~DisplayDamageTrackerTest() override { tracker_.RemoveObserver(&observer_); }

  BeginFrameArgs MakeArgs(uint64_t sequence_number, uint64_t source_id = kSourceId) {
    return BeginFrameArgs::Create(source_id, sequence_number, task_environment_.NowTicks(),
                                  task_environment_.NowTicks() + BeginFrameArgs::DefaultInterval(),
                                  BeginFrameArgs::DefaultInterval(), BeginFrameArgs::NORMAL);
  }

  // Queues a frame answering begin frame `sequence_number` of kSourceId; it activates at once.
  void SubmitFrame(Surface* surface, uint64_t sequence_number, bool has_damage = true) {
    CompositorFrame frame = MakeFrame();
    frame.metadata.begin_frame_ack = BeginFrameAck(kSourceId, sequence_number, has_damage);
    ASSERT_EQ(Queue(surface, std::move(frame)), Surface::QueueFrameResult::kAcceptedActive);
  }

 protected:
  static constexpr uint64_t kSourceId = 7;
  const base::UnguessableToken token_ = base::UnguessableToken::Create();
  const SurfaceId root_id_ = MakeId(test::kSinkA, 1, 1, token_);
  // Embed tokens belong to one frame sink each.
  const SurfaceId child_id_ = MakeId(test::kSinkB, 1, 1, base::UnguessableToken::Create());
  FakeSurfaceAggregator aggregator_;
  DisplayDamageTracker tracker_{&manager_, &aggregator_};
  RecordingTrackerObserver observer_;
};

TEST_F(DisplayDamageTrackerTest, RootFrameThatArrivesLateEndsTheMissingRootFrame) {
  tracker_.SetNewRootSurface(root_id_);
  EXPECT_TRUE(tracker_.root_frame_missing());
  EXPECT_TRUE(observer_.root_frame_missing.empty());  // unchanged: nothing to tell
  EXPECT_EQ(observer_.damaged, std::vector<SurfaceId>{root_id_});
  EXPECT_TRUE(tracker_.IsRootSurfaceValid());

  Surface* root = CreateSurface(client_a_, root_id_);
  SubmitFrame(root, 1);

  EXPECT_FALSE(tracker_.root_frame_missing());
  EXPECT_EQ(observer_.root_frame_missing, std::vector<bool>{false});
  EXPECT_EQ(observer_.damaged, (std::vector<SurfaceId>{root_id_, root_id_}));
  // Root damage reaches the display even though the aggregator never drew it, so its ack waits
  // for the draw.
  EXPECT_TRUE(client_a_.processed_surfaces().empty());
  tracker_.RunDrawCallbacks();
  EXPECT_EQ(client_a_.processed_surfaces(), std::vector<Surface*>{root});
}

TEST_F(DisplayDamageTrackerTest, UndrawnSurfaceIsAckedAtOnceAndDoesNotDamageTheDisplay) {
  tracker_.SetNewRootSurface(root_id_);
  observer_.damaged.clear();
  Surface* child = CreateSurface(client_b_, child_id_);
  SubmitFrame(child, 1);

  EXPECT_EQ(aggregator_.damage_queries(), std::vector<SurfaceId>{child_id_});
  EXPECT_TRUE(observer_.damaged.empty());
  EXPECT_EQ(client_b_.processed_surfaces(), std::vector<Surface*>{child});
}

TEST_F(DisplayDamageTrackerTest, DrawnSurfaceIsAckedWhenTheDisplayDraws) {
  tracker_.SetNewRootSurface(root_id_);
  observer_.damaged.clear();
  aggregator_.AddDrawnSurface(child_id_);
  Surface* child = CreateSurface(client_b_, child_id_);
  SubmitFrame(child, 1);

  EXPECT_EQ(observer_.damaged, std::vector<SurfaceId>{child_id_});
  EXPECT_TRUE(client_b_.processed_surfaces().empty());
  tracker_.RunDrawCallbacks();
  EXPECT_EQ(client_b_.processed_surfaces(), std::vector<Surface*>{child});
}

TEST_F(DisplayDamageTrackerTest, RunDrawCallbacksAcksContainedSurfacesAndSkipsGoneOnes) {
  // Another display draws the child and holds back its ack.
  FakeSurfaceAggregator other_aggregator;
  other_aggregator.AddDrawnSurface(child_id_);
  DisplayDamageTracker other_tracker(&manager_, &other_aggregator);
  Surface* child = CreateSurface(client_b_, child_id_);
  SubmitFrame(child, 1);
  ASSERT_TRUE(client_b_.processed_surfaces().empty());

  // This display's last aggregation drew it too, and a surface that is gone by now.
  aggregator_.AddDrawnSurface(child_id_);
  aggregator_.AddDrawnSurface(MakeId(test::kSinkC, 1, 1, base::UnguessableToken::Create()));
  tracker_.RunDrawCallbacks();
  EXPECT_EQ(client_b_.processed_surfaces(), std::vector<Surface*>{child});

  // Each active frame is acked once.
  other_tracker.RunDrawCallbacks();
  EXPECT_EQ(client_b_.processed_surfaces().size(), 1u);
}

// A client that answers each ack with its next frame, as a busy client does.
class ResubmittingClient : public FakeSurfaceClient {
 public:
  explicit ResubmittingClient(base::RepeatingClosure submit) : submit_(std::move(submit)) {}
  void OnSurfaceProcessed(Surface* surface) override {
    FakeSurfaceClient::OnSurfaceProcessed(surface);
    submit_.Run();
  }

 private:
  base::RepeatingClosure submit_;
};

TEST_F(DisplayDamageTrackerTest, FrameSubmittedFromAnAckWaitsForTheNextDraw) {
  aggregator_.AddDrawnSurface(child_id_);
  Surface* child = nullptr;
  uint64_t next_sequence_number = 1;
  ResubmittingClient client(base::BindRepeating(
      [](DisplayDamageTrackerTest* test, Surface** child, uint64_t* sequence_number) {
        if (*sequence_number < 4) test->SubmitFrame(*child, (*sequence_number)++);
      },
      base::Unretained(this), &child, &next_sequence_number));
  child = manager_.CreateSurface(client.GetWeakPtr(), SurfaceInfo(child_id_, 1.f, kSize)).surface;
  SubmitFrame(child, next_sequence_number++);
  // A second surface waiting for the draw, acked after the child.
  const SurfaceId other_id = MakeId(test::kSinkC, 1, 1, base::UnguessableToken::Create());
  aggregator_.AddDrawnSurface(other_id);
  SubmitFrame(CreateSurface(client_c_, other_id), 1);

  // Acking frame 1 brings frame 2, which the ack of the drawn surfaces takes too; that brings
  // frame 3, which waits for the next draw.
  tracker_.RunDrawCallbacks();
  EXPECT_EQ(client.processed_surfaces().size(), 2u);
  EXPECT_EQ(client_c_.processed_surfaces().size(), 1u);
  tracker_.RunDrawCallbacks();
  EXPECT_EQ(client.processed_surfaces().size(), 3u);
}

TEST_F(DisplayDamageTrackerTest, SetRootSurfaceDamagedTouchesNoSurfaceState) {
  tracker_.SetNewRootSurface(root_id_);
  const BeginFrameArgs args = MakeArgs(5);
  tracker_.OnSurfaceDamageExpected(root_id_, args);
  ASSERT_TRUE(tracker_.HasPendingSurfaces(args));
  observer_.damaged.clear();
  observer_.pending_surfaces_changed = 0;

  tracker_.SetRootSurfaceDamaged();
  EXPECT_EQ(observer_.damaged, std::vector<SurfaceId>{root_id_});
  EXPECT_EQ(observer_.pending_surfaces_changed, 0);
  EXPECT_TRUE(tracker_.HasPendingSurfaces(args));
}

TEST_F(DisplayDamageTrackerTest, StaleAckLeavesTheRecordedAckAndNotifiesNothing) {
  tracker_.OnSurfaceDamageExpected(child_id_, MakeArgs(5));
  EXPECT_FALSE(tracker_.OnSurfaceDamaged(child_id_, BeginFrameAck(kSourceId, 5, false)));
  EXPECT_FALSE(tracker_.HasPendingSurfaces(MakeArgs(5)));
  observer_.pending_surfaces_changed = 0;

  // An ack for an older begin frame of the same source.
  EXPECT_FALSE(tracker_.OnSurfaceDamaged(child_id_, BeginFrameAck(kSourceId, 4, false)));
  EXPECT_EQ(observer_.pending_surfaces_changed, 0);
  tracker_.OnSurfaceDamageExpected(child_id_, MakeArgs(5));
  EXPECT_FALSE(tracker_.HasPendingSurfaces(MakeArgs(5))) << "the ack for 5 is still recorded";

  // The next begin frame's ack is accepted and ends nobody's wait but is worth a re-check.
  EXPECT_FALSE(tracker_.OnSurfaceDamaged(child_id_, BeginFrameAck(kSourceId, 6, false)));
  EXPECT_EQ(observer_.pending_surfaces_changed, 2);
}

TEST_F(DisplayDamageTrackerTest, HasPendingSurfacesIgnoresWhatIsNotWaitedFor) {
  const BeginFrameArgs args = MakeArgs(5);
  const SurfaceId other_source = child_id_;
  const SurfaceId answered = MakeId(test::kSinkB, 2, 1, child_id_.local_surface_id().embed_token());
  const SurfaceId unacked = MakeId(test::kSinkC, 1, 1, base::UnguessableToken::Create());

  tracker_.OnSurfaceDamageExpected(other_source, MakeArgs(5, /*source_id=*/8));
  tracker_.OnSurfaceDamageExpected(answered, args);
  tracker_.OnSurfaceDamaged(answered, BeginFrameAck(args, false));
  // Holds an active frame that waits for the draw: not waited for.
  aggregator_.AddDrawnSurface(unacked);
  tracker_.OnSurfaceDamageExpected(unacked, args);
  SubmitFrame(CreateSurface(client_c_, unacked), 4);
  EXPECT_FALSE(tracker_.HasPendingSurfaces(args));

  // A surface that announced this frame and has not answered is waited for, until it goes.
  tracker_.OnSurfaceDamageExpected(root_id_, args);
  EXPECT_TRUE(tracker_.HasPendingSurfaces(args));
  observer_.pending_surfaces_changed = 0;
  tracker_.OnSurfaceMarkedForDestruction(root_id_);
  EXPECT_EQ(observer_.pending_surfaces_changed, 1);
  EXPECT_FALSE(tracker_.HasPendingSurfaces(args));
}

TEST_F(DisplayDamageTrackerTest, ResizeExpectsRootDamage) {
  tracker_.SetNewRootSurface(root_id_);
  observer_.damaged.clear();
  tracker_.DisplayResized();
  EXPECT_TRUE(tracker_.expecting_resize_damage());
  EXPECT_EQ(observer_.damaged, std::vector<SurfaceId>{root_id_});

  // Damage of another surface does not end the wait; any damage of the root does.
  tracker_.OnSurfaceDamaged(child_id_, BeginFrameAck(kSourceId, 1, true));
  EXPECT_TRUE(tracker_.expecting_resize_damage());
  tracker_.OnSurfaceDamaged(root_id_, BeginFrameAck(kSourceId, 1, false));
  EXPECT_FALSE(tracker_.expecting_resize_damage());
}

TEST_F(DisplayDamageTrackerTest, DestroyedSurfaceReleasesItsResources) {
  tracker_.OnSurfaceDestroyed(child_id_);
  EXPECT_EQ(aggregator_.released_surfaces(), std::vector<SurfaceId>{child_id_});
}

TEST_F(DisplayDamageTrackerTest, InvalidRootIsReported) {
  EXPECT_FALSE(tracker_.IsRootSurfaceValid());
  tracker_.SetNewRootSurface(SurfaceId(test::kSinkA, LocalSurfaceId(1, 0, token_)));
  EXPECT_FALSE(tracker_.IsRootSurfaceValid());
}

}  // namespace
}  // namespace loom
