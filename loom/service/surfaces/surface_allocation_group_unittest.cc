/*
 * Drives an allocation group through surfaces created in the manager, not by building a group on
 * its own. Tests create surfaces that share sink B and one token, leave their frames waiting or
 * active, then tell the group of a reference or ask it for the latest active surface. Results are
 * read back both from the group and from the surfaces' own frame state, since a reference can
 * activate a frame. Embedders of other sinks show the waiting side, which is released when an
 * awaited surface activates or its sink is invalidated.
 */
#include "loom/service/surfaces/surface_allocation_group.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_test_support.h"

namespace loom::test {
namespace {

using QueueFrameResult = Surface::QueueFrameResult;

class SurfaceAllocationGroupTest : public SurfaceTestBase {
 protected:
  // Ids made here differ only in their parent and child numbers while token_b_ stays the same.
  // Replacing token_b_ makes later ids unrelated to earlier ones.
  SurfaceId B(uint32_t parent, uint32_t child) { return MakeId(kSinkB, parent, child, token_b_); }

  // A surface of sink B whose frame waits for a surface that never comes.
  Surface* CreatePendingSurface(const SurfaceId& id) {
    Surface* surface = CreateSurface(client_b_, id);
    EXPECT_EQ(Queue(surface, MakeFrame({MakeId(kSinkC, 1, 1, token_c_)})),
              QueueFrameResult::kAcceptedPending);
    return surface;
  }

  Surface* CreateActiveSurface(const SurfaceId& id) {
    Surface* surface = CreateSurface(client_b_, id);
    EXPECT_EQ(Queue(surface, MakeFrame()), QueueFrameResult::kAcceptedActive);
    return surface;
  }

  // The lookup goes by sink and token, so B(1, 1) need not exist as a surface: some tests create
  // only B(1, 3) and still reach their group here.
  SurfaceAllocationGroup* group() { return manager_.GetAllocationGroupForSurfaceId(B(1, 1)); }

  base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  base::UnguessableToken token_b_ = base::UnguessableToken::Create();
  base::UnguessableToken token_c_ = base::UnguessableToken::Create();
};

TEST_F(SurfaceAllocationGroupTest, PendingReferenceMakesOlderSurfaceAFallback) {
  Surface* oldest = CreatePendingSurface(B(1, 1));
  Surface* newest = CreatePendingSurface(B(1, 3));

  // No surface has the id B(1, 2). The reference falls between the two, so only child 1 is older
  // than it, becomes a fallback and stops waiting.
  group()->UpdateLastPendingReferenceAndMaybeActivate(B(1, 2));
  EXPECT_TRUE(oldest->is_fallback());
  EXPECT_TRUE(oldest->HasActiveFrame());

  // A reference to a surface's own id does not make it a fallback, as only strictly older surfaces
  // count. Its frame therefore goes on waiting.
  group()->UpdateLastPendingReferenceAndMaybeActivate(B(1, 3));
  EXPECT_FALSE(newest->is_fallback());
  EXPECT_TRUE(newest->HasPendingFrame());
  EXPECT_EQ(group()->GetLastReference(), B(1, 3));
}

TEST_F(SurfaceAllocationGroupTest, ActiveReferenceBeyondNewestActivatesItByInheritedDeadline) {
  Surface* newest = CreatePendingSurface(B(1, 3));

  // Child 5 does not exist, but 3 is older than 5, so the newest surface there is has to stand in
  // and its waiting frame activates.
  group()->UpdateLastActiveReferenceAndMaybeActivate(B(1, 5));
  EXPECT_TRUE(newest->HasActiveFrame());
  EXPECT_TRUE(newest->is_fallback());

  // Older references change nothing.
  Surface* later = CreateSurface(client_b_, B(1, 4));
  EXPECT_TRUE(later->is_fallback());  // Born older than the last reference.
  group()->UpdateLastActiveReferenceAndMaybeActivate(B(1, 4));
  group()->UpdateLastPendingReferenceAndMaybeActivate(B(1, 4));
  EXPECT_EQ(group()->GetLastActiveReference(), B(1, 5));
  EXPECT_EQ(group()->GetLastReference(), B(1, 5));
  // No frame was ever queued to this surface, so being a fallback gives it nothing to activate.
  EXPECT_FALSE(later->HasActiveFrame());
}

TEST_F(SurfaceAllocationGroupTest, BlockedEmbedderResolvedByAwaitedOrNewerSurface) {
  // The embedder waits for child 4. Child 3 is too old to satisfy it, 4 is the awaited surface
  // itself, and 5 supersedes it.
  struct Case {
    uint32_t activated_child;
    bool resolves;
  };
  for (const Case& test_case : {Case{3, false}, Case{4, true}, Case{5, true}}) {
    SCOPED_TRACE(test_case.activated_child);
    // Fresh tokens give each round its own group and embedder id. With the old ones, child 4 left
    // active by the second round would meet the dependency before the third round activated
    // anything.
    token_b_ = base::UnguessableToken::Create();
    token_a_ = base::UnguessableToken::Create();
    Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
    ASSERT_EQ(Queue(embedder, MakeFrame({B(1, 4)})), QueueFrameResult::kAcceptedPending);

    CreateActiveSurface(B(1, test_case.activated_child));
    EXPECT_EQ(embedder->HasActiveFrame(), test_case.resolves);
    EXPECT_EQ(group()->HasBlockedEmbedder(), !test_case.resolves);
  }
}

TEST_F(SurfaceAllocationGroupTest, FindsLatestActiveSurfaceInRange) {
  Surface* first = CreateActiveSurface(B(1, 1));
  Surface* third = CreatePendingSurface(B(1, 3));
  // The range leaves out the active child 1 and covers child 3, which is still waiting, so it
  // holds no active surface until child 3 activates.
  const SurfaceRange range(B(1, 2), B(1, 4));
  EXPECT_EQ(group()->FindLatestActiveSurfaceInRange(range), nullptr);
  // With no start given, the search may go back past the waiting child 3 to child 1.
  EXPECT_EQ(group()->FindLatestActiveSurfaceInRange(SurfaceRange(B(1, 4))), first);

  third->ActivatePendingFrameForDeadline();
  EXPECT_EQ(group()->FindLatestActiveSurfaceInRange(range), third);
}

TEST_F(SurfaceAllocationGroupTest, StartGroupAnswersWithItsNewestActiveSurface) {
  Surface* first = CreateActiveSurface(B(1, 1));
  CreatePendingSurface(B(1, 2));
  // This end has another token, so it says nothing about the order within the start's group: there
  // only the start bounds the search. From child 1 that finds child 1. From child 2 it finds
  // nothing, because child 2 is waiting and child 1 is too old.
  const SurfaceId other_end = MakeId(kSinkB, 1, 1, token_c_);
  EXPECT_EQ(group()->FindLatestActiveSurfaceInRange(SurfaceRange(B(1, 1), other_end)), first);
  EXPECT_EQ(group()->FindLatestActiveSurfaceInRange(SurfaceRange(B(1, 2), other_end)), nullptr);
}

TEST_F(SurfaceAllocationGroupTest, AggregatedLatencyStopsAtSurfaceAlreadyTaken) {
  std::vector<Surface*> surfaces;
  for (uint32_t child = 1; child <= 3; ++child) {
    Surface* surface = CreateSurface(client_b_, B(1, child));
    CompositorFrame frame = MakeFrame();
    // Surface n carries n entries, so the total hints at who contributed. A total of 3 could also
    // be 1 + 2, which is why the first surface is checked separately below.
    frame.metadata.latency_info.resize(child);
    Queue(surface, std::move(frame));
    surfaces.push_back(surface);
  }
  std::vector<ui::LatencyInfo> ignored;
  // Emptying the middle surface first gives the walk back from the third one a place to stop
  // before it reaches the first.
  surfaces[1]->TakeActiveAndPendingLatencyInfo(&ignored);

  std::vector<ui::LatencyInfo> taken;
  group()->TakeAggregatedLatencyInfoUpTo(surfaces[2], &taken);
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_EQ(surfaces[0]->GetActiveFrame().metadata.latency_info.size(), 1u);
  EXPECT_FALSE(surfaces[0]->is_latency_info_taken());
}

TEST_F(SurfaceAllocationGroupTest, InvalidatingTheSinkResolvesEveryBlockedEmbedder) {
  Surface* waits_for_b_only = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Surface* waits_for_more = CreateSurface(client_c_, MakeId(kSinkC, 1, 1, token_c_));
  Queue(waits_for_b_only, MakeFrame({B(1, 1)}));
  // No surface is created for this id, so the second embedder still has something to wait for once
  // sink B is gone.
  const SurfaceId elsewhere = MakeId(kSinkA, 1, 1, base::UnguessableToken::Create());
  Queue(waits_for_more, MakeFrame({B(1, 1), elsewhere}));
  ASSERT_TRUE(manager_.HasBlockedEmbedder(kSinkB));

  manager_.InvalidateFrameSinkId(kSinkB);
  EXPECT_FALSE(manager_.HasBlockedEmbedder(kSinkB));
  EXPECT_TRUE(waits_for_b_only->HasActiveFrame());
  EXPECT_TRUE(waits_for_more->HasPendingFrame());
  EXPECT_THAT(waits_for_more->activation_dependencies(), testing::ElementsAre(elsewhere));
}

}  // namespace
}  // namespace loom::test
