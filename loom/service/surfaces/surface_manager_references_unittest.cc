/*
 * Checks which surfaces a garbage collection destroys and which it leaves. A new surface starts
 * out held by a temporary reference; the tests swap that for references from the root or from
 * other surfaces, drop it, or let it expire on a mock clock. They then mark surfaces, collect, and
 * read the outcome from an observer that lists ids in the order they were reported. A surface goes
 * once it is marked, has lost its temporary reference and cannot be reached from the root or from
 * a surface that stays.
 */
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_manager.h"
#include "loom/service/surfaces/surface_observer.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/test/scoped_trace_recorder.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Has to equal the period of the manager's expiry timer: one test compares it with the delay of
// the pending task, and another places its steps around multiples of it.
constexpr base::TimeDelta kExpiryInterval = base::Seconds(10);

// Keeps marks and destructions apart because a marked surface can live through collections. Ids
// are appended without removing duplicates, so ElementsAre checks order and count as well as
// content.
class DestructionObserver : public SurfaceObserver {
 public:
  void OnSurfaceMarkedForDestruction(const SurfaceId& id) override { marked_.push_back(id); }
  void OnSurfaceDestroyed(const SurfaceId& id) override { destroyed_.push_back(id); }

  const std::vector<SurfaceId>& marked() const { return marked_; }
  const std::vector<SurfaceId>& destroyed() const { return destroyed_; }

 private:
  std::vector<SurfaceId> marked_;
  std::vector<SurfaceId> destroyed_;
};

// The observer belongs to this class while the manager sits in the base, which is destroyed later.
// The destructor must therefore unregister the observer, or the manager would be left with a
// pointer to a dead object.
class SurfaceReferencesTest : public SurfaceTestBase {
 protected:
  SurfaceReferencesTest() { manager_.AddObserver(&observer_); }
  ~SurfaceReferencesTest() override { manager_.RemoveObserver(&observer_); }

  // Returns the id even when creation fails, since EXPECT_TRUE does not stop the test. The first
  // number is fixed at 1, so within one sink a higher child means a newer surface.
  SurfaceId Create(FakeSurfaceClient& client, const FrameSinkId& sink, uint32_t child,
                   const base::UnguessableToken& token) {
    const SurfaceId id = MakeId(sink, 1, child, token);
    EXPECT_TRUE(CreateSurface(client, id));
    return id;
  }

  // Marks the whole list before the single collection, so a parent and its child can go together
  // whatever their order in the list.
  void MarkAndCollect(const std::vector<SurfaceId>& ids) {
    for (const SurfaceId& id : ids) manager_.MarkSurfaceForDestruction(id);
    manager_.GarbageCollectSurfaces();
  }

  bool Exists(const SurfaceId& id) const { return manager_.GetSurfaceForId(id) != nullptr; }

  DestructionObserver observer_;
  const base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  const base::UnguessableToken token_b_ = base::UnguessableToken::Create();
};

// A real reference replaces the child's temporary one and also drops those of older surfaces of
// the same sink. With surfaces 1, 2 and 3 of sink B, embedding 2 strips 1 and 2 but not 3.
TEST_F(SurfaceReferencesTest, EmbeddingDropsTheOlderTemporaryReferencesOfTheSink) {
  const SurfaceId parent = Create(client_a_, kSinkA, 1, token_a_);
  const SurfaceId a = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId b = Create(client_b_, kSinkB, 2, token_b_);
  const SurfaceId c = Create(client_b_, kSinkB, 3, token_b_);

  // The parent is never marked, so it stays and holds b through this reference.
  manager_.AddSurfaceReferences({SurfaceReference(parent, b)});

  // A lost its temporary reference with B's; C, newer than B, keeps its own.
  MarkAndCollect({a, b, c});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_TRUE(Exists(c));
}

// Dropping goes by age within a sink, not by exact match: 9 is newer than 1 and 2, so both lose
// their references, while the surface of sink C keeps its own.
TEST_F(SurfaceReferencesTest, DroppingAnIdNewerThanAllRemovesTheSinksTemporaryReferences) {
  const SurfaceId a = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId b = Create(client_b_, kSinkB, 2, token_b_);
  const SurfaceId other_sink = Create(client_c_, kSinkC, 1, token_a_);

  // No surface has this id, and it has no temporary reference of its own.
  manager_.DropTemporaryReference(MakeId(kSinkB, 1, 9, token_b_));

  MarkAndCollect({a, b, other_sink});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(a, b));
  EXPECT_TRUE(Exists(other_sink));
}

// Ticks fall on multiples of 10 s from creation. Marked at 65 s, the surface has its reference
// aged at 70 s and removed at 80 s, so it holds out for 15 s here.
TEST_F(SurfaceReferencesTest, MarkedSurfaceWithTemporaryReferenceGoesOnTheSecondTick) {
  const SurfaceId id = Create(client_b_, kSinkB, 1, token_b_);
  // Unmarked, its temporary reference never expires.
  task_environment_.FastForwardBy(kExpiryInterval * 6);

  task_environment_.FastForwardBy(kExpiryInterval / 2);
  MarkAndCollect({id});
  EXPECT_THAT(observer_.marked(), ElementsAre(id));
  EXPECT_TRUE(Exists(id));

  // The first tick ages the reference.
  task_environment_.FastForwardBy(kExpiryInterval / 2);
  manager_.GarbageCollectSurfaces();
  EXPECT_TRUE(Exists(id));
  task_environment_.FastForwardBy(kExpiryInterval - base::Microseconds(1));
  manager_.GarbageCollectSurfaces();
  EXPECT_TRUE(Exists(id));

  // The second removes it.
  task_environment_.FastForwardBy(base::Microseconds(1));
  // The tick takes away the reference but not the surface, which waits for the next collection.
  EXPECT_TRUE(Exists(id));
  manager_.GarbageCollectSurfaces();
  EXPECT_THAT(observer_.destroyed(), ElementsAre(id));
}

TEST_F(SurfaceReferencesTest, ExpiryTimerRunsOnlyWhileTemporaryReferencesExist) {
  EXPECT_EQ(task_environment_.GetPendingMainThreadTaskCount(), 0u);
  const SurfaceId parent = Create(client_a_, kSinkA, 1, token_a_);
  EXPECT_EQ(task_environment_.NextMainThreadPendingTaskDelay(), kExpiryInterval);

  const SurfaceId child = Create(client_b_, kSinkB, 1, token_b_);
  // Both surfaces need a real reference. Without the one from the root, the parent would keep its
  // temporary reference and the timer would go on running.
  manager_.AddSurfaceReferences(
      {SurfaceReference(manager_.GetRootSurfaceId(), parent), SurfaceReference(parent, child)});
  // A running timer would post its next tick.
  task_environment_.FastForwardBy(kExpiryInterval);
  EXPECT_EQ(task_environment_.GetPendingMainThreadTaskCount(), 0u);

  // The next new surface starts it again.
  Create(client_b_, kSinkB, 2, token_b_);
  EXPECT_EQ(task_environment_.NextMainThreadPendingTaskDelay(), kExpiryInterval);
}

TEST_F(SurfaceReferencesTest, MarkedChildLivesAsLongAsItsUnmarkedParent) {
  const SurfaceId parent = Create(client_a_, kSinkA, 1, token_a_);
  const SurfaceId child = Create(client_b_, kSinkB, 1, token_b_);
  manager_.AddSurfaceReferences({SurfaceReference(parent, child)});
  // Otherwise the temporary reference would still hold the parent when it is marked below, and
  // both surfaces would survive that collection.
  manager_.DropTemporaryReference(parent);

  MarkAndCollect({child});
  EXPECT_TRUE(Exists(child));
  EXPECT_THAT(observer_.destroyed(), IsEmpty());

  // Once the parent is given up too, nothing holds either: one collection takes both.
  MarkAndCollect({parent});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(parent, child));
  // The parent's references went with it, without notice.
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parent), IsEmpty());
  EXPECT_THAT(manager_.GetSurfacesThatReferenceChildForTesting(child), IsEmpty());
}

TEST_F(SurfaceReferencesTest, MarkedChainFromTheRootSurvives) {
  const SurfaceId top = Create(client_a_, kSinkA, 1, token_a_);
  const SurfaceId middle = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId bottom = Create(client_c_, kSinkC, 1, base::UnguessableToken::Create());
  manager_.AddSurfaceReferences({SurfaceReference(manager_.GetRootSurfaceId(), top),
                                 SurfaceReference(top, middle), SurfaceReference(middle, bottom)});

  MarkAndCollect({top, middle, bottom});
  EXPECT_THAT(observer_.destroyed(), IsEmpty());
  EXPECT_THAT(manager_.GetSurfacesThatReferenceChildForTesting(middle), ElementsAre(top));

  // Cutting the first link is enough: the earlier marks still stand, and middle and bottom were
  // reachable only through top.
  manager_.RemoveSurfaceReferences({SurfaceReference(manager_.GetRootSurfaceId(), top)});
  manager_.GarbageCollectSurfaces();
  EXPECT_THAT(observer_.destroyed(), ElementsAre(top, middle, bottom));
}

// Destroying one parent removes its own entry from the child's referrers and leaves the other
// parent's. The child is never marked, so it stays in any case.
TEST_F(SurfaceReferencesTest, ReferenceToADestroyedChildStaysWithItsParent) {
  const SurfaceId parent = Create(client_a_, kSinkA, 1, token_a_);
  const SurfaceId child = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId other_parent = Create(client_c_, kSinkC, 1, base::UnguessableToken::Create());
  manager_.AddSurfaceReferences(
      {SurfaceReference(parent, child), SurfaceReference(other_parent, child)});
  manager_.DropTemporaryReference(parent);

  MarkAndCollect({parent});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(parent));
  EXPECT_THAT(manager_.GetSurfacesThatReferenceChildForTesting(child),
              UnorderedElementsAre(other_parent));
}

TEST_F(SurfaceReferencesTest, ParentWithoutASurfaceKeepsNothingAlive) {
  const SurfaceId child = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId ghost = MakeId(kSinkA, 1, 1, token_a_);
  // The reference is recorded although its parent has no surface, and it still costs the child its
  // temporary reference. That is why a single collection can destroy the child.
  manager_.AddSurfaceReferences({SurfaceReference(ghost, child)});
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(ghost), ElementsAre(child));

  MarkAndCollect({child});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(child));
}

// The order of creation does not matter: a reference recorded early starts to count once its
// parent has a surface.
TEST_F(SurfaceReferencesTest, ParentCreatedAfterItsReferenceKeepsItsChildAlive) {
  const SurfaceId child = Create(client_b_, kSinkB, 1, token_b_);
  const SurfaceId parent = MakeId(kSinkA, 1, 1, token_a_);
  manager_.AddSurfaceReferences({SurfaceReference(parent, child)});
  EXPECT_TRUE(CreateSurface(client_a_, parent));

  MarkAndCollect({child});
  EXPECT_TRUE(Exists(child));
  EXPECT_THAT(observer_.destroyed(), IsEmpty());
}

TEST_F(SurfaceReferencesTest, OtherParentsKeepTheirChildrenWhenOneParentGoes) {
  const SurfaceId parents[] = {Create(client_a_, kSinkA, 1, token_a_),
                               Create(client_a_, kSinkA, 2, token_a_),
                               Create(client_a_, kSinkA, 3, token_a_)};
  const SurfaceId children[] = {Create(client_b_, kSinkB, 1, token_b_),
                                Create(client_b_, kSinkB, 2, token_b_),
                                Create(client_b_, kSinkB, 3, token_b_)};
  for (int i = 0; i < 3; ++i)
    manager_.AddSurfaceReferences({SurfaceReference(parents[i], children[i])});
  // Dropping the newest of sink A strips the two older parents as well. So parents[0] goes as soon
  // as it is marked, while parents[1] and parents[2] stay because they are unmarked.
  manager_.DropTemporaryReference(parents[2]);

  MarkAndCollect({parents[0], children[0], children[1], children[2]});
  EXPECT_THAT(observer_.destroyed(), ElementsAre(parents[0], children[0]));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parents[1]), ElementsAre(children[1]));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parents[2]), ElementsAre(children[2]));
  EXPECT_TRUE(Exists(children[1]));
  EXPECT_TRUE(Exists(children[2]));
}

TEST_F(SurfaceReferencesTest, MarkingTwiceTellsTheObserversTwice) {
  const SurfaceId id = Create(client_a_, kSinkA, 1, token_a_);
  manager_.MarkSurfaceForDestruction(id);
  manager_.MarkSurfaceForDestruction(id);
  EXPECT_THAT(observer_.marked(), ElementsAre(id, id));
  manager_.DropTemporaryReference(id);
  manager_.GarbageCollectSurfaces();
  EXPECT_THAT(observer_.destroyed(), ElementsAre(id));
}

TEST_F(SurfaceReferencesTest, CollectionIsTraced) {
  base::test::ScopedTraceRecorder recorder({"loom"});
  manager_.GarbageCollectSurfaces();
  // Brings the second event; the collection before it had no surfaces to look at and is traced all
  // the same.
  MarkAndCollect({Create(client_a_, kSinkA, 1, token_a_)});
  EXPECT_EQ(recorder.FindEvents("SurfaceManager::GarbageCollectSurfaces").size(), 2u);
}

TEST(SurfaceManagerWithoutTaskRunnerTest, TemporaryReferencesNeverExpire) {
  FakeSurfaceClient client;
  // With a null task runner no tick comes to age the reference, so it holds the marked surface
  // until it is dropped by hand.
  SurfaceManager manager(nullptr, kDefaultActivationDeadlineInFrames, nullptr);
  const SurfaceId id(kSinkA, LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
  ASSERT_TRUE(
      manager.CreateSurface(client.GetWeakPtr(), SurfaceInfo(id, 1.f, gfx::Size(1, 1))).surface);

  manager.MarkSurfaceForDestruction(id);
  manager.GarbageCollectSurfaces();
  EXPECT_TRUE(manager.GetSurfaceForId(id));
  manager.DropTemporaryReference(id);
  manager.GarbageCollectSurfaces();
  EXPECT_FALSE(manager.GetSurfaceForId(id));
}

}  // namespace
}  // namespace loom::test
