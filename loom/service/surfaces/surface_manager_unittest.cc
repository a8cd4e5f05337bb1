/*
 * Exercises the surface manager through creation, frame activation, acknowledgement, allocation
 * groups, observer calls, references and teardown. Surfaces are made through fake clients, and
 * queueing a frame on one drives the manager, which notifies its observers and may acknowledge the
 * frame at once. The observers write to one shared log, so a test can check the order of events
 * across several of them. What an observer answers about damage decides whether an active frame
 * stays unacknowledged. The last test checks that calls from a foreign thread are caught.
 */
#include "loom/service/surfaces/surface_manager.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/surfaces/surface_allocation_group.h"
#include "loom/service/surfaces/surface_observer.h"
#include "loom/service/surfaces/surface_test_support.h"
#include "platform/base/test/scoped_trace_recorder.h"

namespace loom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using QueueFrameResult = Surface::QueueFrameResult;

// Records events as "name:n" (n = the observer's number); may say a change is damage.
class RecordingObserver : public SurfaceObserver {
 public:
  // The log is borrowed and must outlive the observer. Sharing one between observers shows how
  // their calls interleave, as in "damaged:1", "damaged:2".
  RecordingObserver(int number, std::vector<std::string>* log) : number_(number), log_(log) {}

  void set_reports_damage(bool reports_damage) { reports_damage_ = reports_damage; }
  // The callback runs inside the notification, after the event is logged, so a test can change the
  // manager's observer list while the manager is still going through it.
  void set_on_activated(std::function<void()> on_activated) {
    on_activated_ = std::move(on_activated);
  }

  void OnFirstSurfaceActivation(const SurfaceInfo&) override { Log("first"); }
  void OnSurfaceActivated(const SurfaceId&) override {
    Log("activated");
    if (on_activated_) on_activated_();
  }
  void OnSurfaceDestroyed(const SurfaceId&) override { Log("destroyed"); }
  bool OnSurfaceDamaged(const SurfaceId&, const BeginFrameAck&) override {
    Log("damaged");
    return reports_damage_;
  }
  void OnAddedSurfaceReference(const SurfaceId&, const SurfaceId&) override { Log("added"); }
  void OnRemovedSurfaceReference(const SurfaceId&, const SurfaceId&) override { Log("removed"); }

 private:
  void Log(const std::string& event) { log_->push_back(event + ":" + std::to_string(number_)); }

  const int number_;
  std::vector<std::string>* const log_;
  // By default damage counts as not visible, so an activated frame is acknowledged at once. Tests
  // that need an unacknowledged frame must turn this on before queueing.
  bool reports_damage_ = false;
  std::function<void()> on_activated_;
};

class SurfaceManagerTest : public SurfaceTestBase {
 protected:
  // One token for each sink in normal use, since an allocation group belongs to a single sink.
  // Tests pair a token with another sink on purpose to reach the refusals and failed lookups.
  base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  base::UnguessableToken token_b_ = base::UnguessableToken::Create();
  base::UnguessableToken token_c_ = base::UnguessableToken::Create();
  std::vector<std::string> log_;
};

TEST_F(SurfaceManagerTest, CreateSurfaceRefusesExistingIdsAndForeignTokens) {
  const SurfaceId id = MakeId(kSinkA, 1, 1, token_a_);
  Surface* surface = CreateSurface(client_a_, id);
  ASSERT_TRUE(surface);

  EXPECT_EQ(CreateSurface(client_a_, id), nullptr);
  EXPECT_EQ(manager_.GetSurfaceForId(id), surface);
  // token_a_ already belongs to the group of sink A, so sink B may not use it. The lookup below
  // also checks the sink and returns null instead of the other sink's group.
  EXPECT_EQ(CreateSurface(client_b_, MakeId(kSinkB, 1, 2, token_a_)), nullptr);
  EXPECT_EQ(manager_.GetAllocationGroupForSurfaceId(MakeId(kSinkB, 1, 2, token_a_)), nullptr);

  // Each refusal says why.
  using Refusal = SurfaceManager::CreateSurfaceResult::Refusal;
  // Calls the manager directly because the fixture's helper returns just the surface pointer,
  // which is null for either refusal.
  EXPECT_EQ(manager_.CreateSurface(client_a_.GetWeakPtr(), SurfaceInfo(id, 1.f, kSize)).refusal,
            Refusal::kSurfaceExists);
  EXPECT_EQ(manager_
                .CreateSurface(client_b_.GetWeakPtr(),
                               SurfaceInfo(MakeId(kSinkB, 1, 2, token_a_), 1.f, kSize))
                .refusal,
            Refusal::kEmbedTokenOfAnotherFrameSink);

  Surface* newer = CreateSurface(client_a_, MakeId(kSinkA, 1, 2, token_a_));
  ASSERT_TRUE(newer);
  EXPECT_EQ(newer->allocation_group(), surface->allocation_group());
  // The refused attempts have left no ids behind.
  EXPECT_THAT(manager_.GetCreatedSurfaceIds(), ElementsAre(id, MakeId(kSinkA, 1, 2, token_a_)));
}

TEST_F(SurfaceManagerTest, SurfaceModifiedAsksEveryObserver) {
  RecordingObserver first(1, &log_);
  RecordingObserver second(2, &log_);
  manager_.AddObserver(&first);
  manager_.AddObserver(&second);
  // The result is true if one observer reports damage, but that must not cut the round short: in
  // the second pass the first observer answers true and the second is still asked. The id needs no
  // surface for this.
  for (bool first_reports : {false, true}) {
    log_.clear();
    first.set_reports_damage(first_reports);
    EXPECT_EQ(manager_.SurfaceModified(MakeId(kSinkA, 1, 1, token_a_), BeginFrameAck()),
              first_reports);
    EXPECT_THAT(log_, ElementsAre("damaged:1", "damaged:2"));
  }
  manager_.RemoveObserver(&first);
  manager_.RemoveObserver(&second);
}

TEST_F(SurfaceManagerTest, ActivationWithoutVisibleDamageIsAcknowledgedAtOnce) {
  // The recorder has to exist before the frame is queued, because activation and its trace event
  // happen inside Queue.
  base::test::ScopedTraceRecorder recorder({"loom"});
  RecordingObserver observer(1, &log_);
  manager_.AddObserver(&observer);
  Surface* surface = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  Queue(surface, MakeFrame());

  EXPECT_FALSE(surface->HasUnackedActiveFrame());
  EXPECT_EQ(recorder.FindEvents("Damage not visible.").size(), 1u);
  // Observers hear of the first activation, then are asked about damage, and are told of the
  // activation last. No observer claimed the damage, so nothing is left to wait for.
  EXPECT_THAT(log_, ElementsAre("first:1", "damaged:1", "activated:1"));
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceManagerTest, DamagingActivationIsAcknowledgedAtOnceOnlyWhileEmbedderWaits) {
  RecordingObserver observer(1, &log_);
  observer.set_reports_damage(true);
  manager_.AddObserver(&observer);
  Surface* child = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  Queue(child, MakeFrame());
  EXPECT_TRUE(child->HasUnackedActiveFrame());

  // An embedder waits for a newer surface of sink B; the next frame of (1, 1) is acked.
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // Ids in the first list of MakeFrame hold the frame back until they are ready. Surface (1, 2) of
  // sink B does not exist, so the embedder stays pending and its wait is registered with the group
  // of token_b_.
  ASSERT_EQ(Queue(embedder, MakeFrame({MakeId(kSinkB, 1, 2, token_b_)})),
            QueueFrameResult::kAcceptedPending);
  // The observer still reports damage, as it did for the first frame. What differs is the blocked
  // embedder, and that is enough to acknowledge this frame at once.
  Queue(child, MakeFrame());
  EXPECT_FALSE(child->HasUnackedActiveFrame());
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceManagerTest, PendingEmbedderAcknowledgesWhatItShowsInTheGroup) {
  RecordingObserver observer(1, &log_);
  observer.set_reports_damage(true);
  manager_.AddObserver(&observer);
  Surface* child = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  Queue(child, MakeFrame());
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // The second list of MakeFrame names what the frame shows without waiting for it, so this frame
  // activates and references the child. The assertion below makes sure that showing the child does
  // not acknowledge it by itself.
  Queue(embedder, MakeFrame({}, {SurfaceRange(child->surface_id())}));
  ASSERT_TRUE(child->HasUnackedActiveFrame());

  // Now the embedder shows (1, 1) while it waits for (1, 2) of the same group. That acknowledges
  // the child's active frame, although the child has queued nothing new.
  ASSERT_EQ(Queue(embedder, MakeFrame({MakeId(kSinkB, 1, 2, token_b_)})),
            QueueFrameResult::kAcceptedPending);
  EXPECT_FALSE(child->HasUnackedActiveFrame());
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceManagerTest, LatestInFlightSurfaceLooksAtEndThenStartGroup) {
  Surface* start_surface = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  Queue(start_surface, MakeFrame());
  const SurfaceId start = start_surface->surface_id();

  struct Case {
    const char* name;
    SurfaceRange range;
    Surface* expected;
  };
  // The end's group is tried first, then the start's. Token C has no group, so the first case
  // falls back to the start and finds (1, 1), while the second has no start and finds nothing. In
  // the third, the end's own group holds (1, 1), which is older than (1, 3) and so in range. The
  // last two use the token of sink B with sink C, and a group of another sink does not count.
  const Case cases[] = {
      {"end token without group", SurfaceRange(start, MakeId(kSinkB, 1, 1, token_c_)),
       start_surface},
      {"end only", SurfaceRange(MakeId(kSinkB, 1, 1, token_c_)), nullptr},
      {"start shares end token", SurfaceRange(start, MakeId(kSinkB, 1, 3, token_b_)),
       start_surface},
      {"end group of another sink", SurfaceRange(MakeId(kSinkC, 1, 1, token_b_)), nullptr},
      {"start group of another sink",
       SurfaceRange(MakeId(kSinkC, 1, 1, token_b_), MakeId(kSinkC, 1, 1, token_c_)), nullptr},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    EXPECT_EQ(manager_.GetLatestInFlightSurface(test_case.range), test_case.expected);
  }
}

// A sink that never had a group must give a plain false, not a failed lookup.
TEST_F(SurfaceManagerTest, HasBlockedEmbedderIsFalseForSinkWithoutGroups) {
  EXPECT_FALSE(manager_.HasBlockedEmbedder(kSinkC));
}

TEST_F(SurfaceManagerTest, GroupsAreCollectedOnlyAfterTheFlagIsSet) {
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* embedder = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // Waiting for a surface is enough to create its group: sink B has no surface in this test.
  Queue(embedder, MakeFrame({child_id}));
  ASSERT_TRUE(manager_.GetAllocationGroupForSurfaceId(child_id));

  // Leaving because it activated does not raise the flag: the empty group stays.
  embedder->ActivatePendingFrameForDeadline();
  manager_.GarbageCollectSurfaces();
  EXPECT_TRUE(manager_.GetAllocationGroupForSurfaceId(child_id));

  // The flag makes the next collection look for empty groups. The group of sink B holds no surface
  // and no waiting embedder, so it goes; the embedder's group still has a surface and stays.
  manager_.SetAllocationGroupsNeedGarbageCollection();
  manager_.GarbageCollectSurfaces();
  EXPECT_FALSE(manager_.GetAllocationGroupForSurfaceId(child_id));
  EXPECT_FALSE(manager_.HasBlockedEmbedder(kSinkB));
  EXPECT_TRUE(manager_.GetAllocationGroupForSurfaceId(embedder->surface_id()));
}

TEST_F(SurfaceManagerTest, ObserversAddedOrRemovedDuringNotification) {
  RecordingObserver first(1, &log_);
  RecordingObserver second(2, &log_);
  RecordingObserver third(3, &log_);
  // Runs while the manager is telling its observers of the activation, with second still to come
  // and third not yet registered.
  first.set_on_activated([&] {
    manager_.RemoveObserver(&second);
    manager_.AddObserver(&third);
  });
  manager_.AddObserver(&first);
  manager_.AddObserver(&second);
  Queue(CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_)), MakeFrame());

  // The change takes effect within the same round: second misses the activation it was next in
  // line for, and third gets it. The two earlier events went out before the change, so they
  // reached second but not third.
  EXPECT_THAT(log_, ElementsAre("first:1", "first:2", "damaged:1", "damaged:2", "activated:1",
                                "activated:3"));
  // The second observer was already removed by the callback.
  manager_.RemoveObserver(&first);
  manager_.RemoveObserver(&third);
}

TEST_F(SurfaceManagerTest, ReferencesNeedOtherSinkAndExistingChild) {
  RecordingObserver observer(1, &log_);
  manager_.AddObserver(&observer);
  const SurfaceId parent = MakeId(kSinkA, 1, 1, token_a_);
  const SurfaceId child = MakeId(kSinkB, 1, 1, token_b_);
  CreateSurface(client_a_, parent);
  CreateSurface(client_b_, child);

  // Neither child has a surface, and the first also shares the parent's sink. Both references are
  // dropped without telling the observer.
  manager_.AddSurfaceReferences({SurfaceReference(parent, MakeId(kSinkA, 1, 2, token_a_)),
                                 SurfaceReference(parent, MakeId(kSinkC, 1, 1, token_c_))});
  EXPECT_THAT(log_, IsEmpty());
  // A repeated reference is reported again but stored once, so the single removal below clears it
  // and is reported once.
  manager_.AddSurfaceReferences({SurfaceReference(parent, child), SurfaceReference(parent, child)});
  EXPECT_THAT(log_, ElementsAre("added:1", "added:1"));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parent), ElementsAre(child));

  manager_.RemoveSurfaceReferences({SurfaceReference(parent, child)});
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parent), IsEmpty());
  EXPECT_THAT(log_, ElementsAre("added:1", "added:1", "removed:1"));
  manager_.RemoveObserver(&observer);
}

TEST_F(SurfaceManagerTest, ActiveFrameReferencesWhatItEmbeds) {
  Surface* child = CreateSurface(client_b_, MakeId(kSinkB, 1, 1, token_b_));
  Queue(child, MakeFrame());
  Surface* parent = CreateSurface(client_a_, MakeId(kSinkA, 1, 1, token_a_));
  // The range ends at (1, 2), which does not exist, so it resolves to the newest surface there is,
  // (1, 1). Activation hands that reference to the manager without a call to AddSurfaceReferences.
  Queue(parent, MakeFrame({}, {SurfaceRange(MakeId(kSinkB, 1, 2, token_b_))}));
  EXPECT_THAT(parent->active_referenced_surfaces(), ElementsAre(child->surface_id()));
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parent->surface_id()),
              ElementsAre(child->surface_id()));

  // An active frame's references replace those of the frame before it, so an empty frame clears
  // them.
  Queue(parent, MakeFrame());
  EXPECT_THAT(manager_.GetSurfacesReferencedByParent(parent->surface_id()), IsEmpty());
}

TEST_F(SurfaceManagerTest, TeardownTellsNoObserverOfRemainingSurfaces) {
  RecordingObserver observer(1, &log_);
  FakeSurfaceClient client;
  // Uses its own manager so that it can be destroyed in mid-test. Observer and client are declared
  // earlier and outlive it: the observer is never unregistered, and both records are read after
  // the teardown.
  auto manager = std::make_unique<SurfaceManager>(nullptr, kDefaultActivationDeadlineInFrames,
                                                  task_environment_.GetMainThreadTaskRunner());
  manager->SetTickClockForTesting(task_environment_.GetMockTickClock());
  manager->AddObserver(&observer);
  const SurfaceId child_id = MakeId(kSinkB, 1, 1, token_b_);
  Surface* child =
      manager->CreateSurface(client.GetWeakPtr(), SurfaceInfo(child_id, 1.f, kSize)).surface;
  Surface* embedder = manager
                          ->CreateSurface(client.GetWeakPtr(),
                                          SurfaceInfo(MakeId(kSinkA, 1, 1, token_a_), 1.f, kSize))
                          .surface;
  // The child waits for a surface of sink C that is never made, and the embedder waits for the
  // child, so teardown meets surfaces with frames still pending.
  child->QueueFrame(MakeFrame({MakeId(kSinkC, 1, 1, token_c_)}), 2, base::ScopedClosureRunner());
  embedder->QueueFrame(MakeFrame({child_id}, {SurfaceRange(child_id)}), 3,
                       base::ScopedClosureRunner());
  manager->AddSurfaceReferences({SurfaceReference(manager->GetRootSurfaceId(), child_id)});
  // Setup has already produced events and client calls; clearing both leaves what the teardown
  // itself causes.
  log_.clear();
  client.ClearCalls();

  manager.reset();
  // Losing a reference is still reported to observers, but the end of the surfaces is not. Their
  // client does hear of it, once for each of the two.
  EXPECT_THAT(log_, ElementsAre("removed:1"));
  EXPECT_EQ(std::count(client.calls().begin(), client.calls().end(), "OnSurfaceDestroyed"), 2);
}

#if DCHECK_IS_ON()
// Compiled with DCHECKs on, as the sequence check needs them to end the process. GoogleTest runs
// suites whose names end in DeathTest ahead of others, before other tests can start threads.
class SurfaceSequenceDeathTest : public SurfaceTestBase {};

// The manager and its surfaces live on the sequence that made them.
TEST_F(SurfaceSequenceDeathTest, CallsFromAnotherThreadFail) {
  // The threadsafe style starts the test binary anew for each death test instead of just forking,
  // so the child process runs this body from the top and makes its own surface before the failing
  // call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SurfaceId id(kSinkA, LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
  Surface* surface = CreateSurface(client_a_, id);
  EXPECT_DEATH(std::thread([&] { manager_.GarbageCollectSurfaces(); }).join(),
               "used off its sequence");
  EXPECT_DEATH(std::thread([&] { Queue(surface, MakeFrame()); }).join(), "used off its sequence");
}
#endif

}  // namespace
}  // namespace loom::test
