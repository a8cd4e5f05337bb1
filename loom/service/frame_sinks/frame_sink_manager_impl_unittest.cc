/*
 * Drives the frame sink manager the way its browser and clients do and checks the outcome from
 * several sides: lookups on the manager, events heard by an observer, messages arriving at the
 * browser's end and recorded bad messages. The fixture holds one manager bound to a browser pipe;
 * its helpers create a sink or submit a frame and then run the loop until idle, so effects can be
 * checked as soon as they return. Calls made straight on the manager need no such run. The
 * frame-token tests use a client in this process instead of the pipe, and those where the report
 * must travel through a runner build a manager of their own, because a bound browser pipe changes
 * the route.
 */
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/output_surface_provider_impl.h"
#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_observer.h"
#include "loom/service/hit_test/latest_local_surface_id_lookup_delegate.h"
#include "platform/base/bind.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread.h"
#include "platform/base/unguessable_token.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame_sinks/fake_frame_sink_bundle_client.h"
#include "testing/frame_sinks/test_frame_sink_client.h"
#include "testing/privileged/recording_browser_interfaces.h"

namespace loom {
namespace {

using weft::internal::ValidationError;

// Both ids share client 3, so A sorts before B by its second number; the registry test registers
// them the other way round to show the sorting.
constexpr FrameSinkId kSinkA(3, 1);
constexpr FrameSinkId kSinkB(3, 2);
constexpr gfx::Size kSize(40, 30);

// Records what the manager tells its observers, in order.
class RecordingObserver : public FrameSinkObserver {
 public:
  void OnRegisteredFrameSinkId(const FrameSinkId& id) override { Add("registered", id); }
  void OnInvalidatedFrameSinkId(const FrameSinkId& id) override { Add("invalidated", id); }
  void OnCreatedCompositorFrameSink(const FrameSinkId& id, bool is_root) override {
    Add(is_root ? "created root" : "created", id);
  }
  void OnDestroyedCompositorFrameSink(const FrameSinkId& id) override { Add("destroyed", id); }

  // Tests compare the whole list, so an extra, absent or misplaced event fails them.
  std::vector<std::string> events_;

 private:
  // Builds one string per event, the kind, a space and the id's text, which the tests rebuild with
  // the same ToString().
  void Add(const char* what, const FrameSinkId& id) {
    std::string event = what;
    event += ' ';
    event += id.ToString();
    events_.push_back(std::move(event));
  }
};

// Answers every frame sink with one fixed surface id. The answer stays the same after a sink is
// destroyed, so a region list that turns null was dropped by the hit-test manager and not hidden
// by the lookup.
class SingleSurfaceLookup : public LatestLocalSurfaceIdLookupDelegate {
 public:
  explicit SingleSurfaceLookup(const LocalSurfaceId& id) : id_(id) {}
  LocalSurfaceId GetSurfaceAtAggregation(const FrameSinkId&) const override { return id_; }

 private:
  const LocalSurfaceId id_;
};

// Params with every required endpoint, as a browser sends them; the browser's ends are dropped.
wire::RootCompositorFrameSinkParams MakeRootParams(const FrameSinkId& id,
                                                   bool gpu_compositing = false) {
  // The sink and display_private receivers go into the params while their remotes stay local; for
  // the two clients it is the other way round. The local ends die on return, yet a root sink made
  // from these params is still there after the loop has run.
  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = id;
  params.gpu_compositing = gpu_compositing;
  weft::PendingAssociatedRemote<wire::CompositorFrameSink> sink;
  params.compositor_frame_sink = sink.InitWithNewEndpointAndPassReceiver();
  weft::PendingReceiver<wire::CompositorFrameSinkClient> client =
      params.compositor_frame_sink_client.InitWithNewPipeAndPassReceiver();
  weft::PendingAssociatedRemote<wire::DisplayPrivate> display_private;
  params.display_private = display_private.InitWithNewEndpointAndPassReceiver();
  weft::PendingReceiver<wire::DisplayClient> display_client =
      params.display_client.InitWithNewPipeAndPassReceiver();
  return params;
}

// A manager bound to a browser's pipes, with clients that reach it over real pipes.
class FrameSinkManagerImplTest : public testing::Test {
 protected:
  FrameSinkManagerImplTest() {
    BindBrowser();
    manager_.AddObserver(&observer_);
  }
  // observer_ is declared after manager_ and so is destroyed first; without this call the manager
  // would be left holding a pointer to a dead observer.
  ~FrameSinkManagerImplTest() override { manager_.RemoveObserver(&observer_); }

  // A new browser connection; a bad message closes the previous one.
  void BindBrowser() {
    // Both ends are reset before they are bound to new pipes; on the constructor's call they are
    // still unbound. Only the connection is replaced: the manager, its sinks and its observer
    // carry over.
    browser_.reset();
    browser_client_receiver_.reset();
    manager_.BindAndSetClient(browser_.BindNewPipeAndPassReceiver(), nullptr,
                              browser_client_receiver_.BindNewPipeAndPassRemote());
  }

  std::unique_ptr<TestFrameSinkClient> CreateSink(
      const FrameSinkId& id, std::optional<FrameSinkBundleId> bundle_id = std::nullopt) {
    // The client is returned even when the manager refuses the sink, so that the caller can check
    // disconnect(). The caller must hold on to it while the sink is in use, since it owns the
    // client's ends of the pipes.
    auto client = std::make_unique<TestFrameSinkClient>();
    browser_->CreateCompositorFrameSink(id, bundle_id, client->BindSinkReceiver(),
                                        client->BindClientRemote());
    task_environment_.RunUntilIdle();
    return client;
  }

  void Submit(TestFrameSinkClient& client, CompositorFrame frame,
              std::optional<HitTestRegionList> hit_test = std::nullopt) {
    // Every frame goes to the same local surface id, so a second Submit to a sink updates its
    // surface and does not start a new one.
    client.sink()->SubmitCompositorFrame(local_surface_id_, std::move(frame), std::move(hit_test),
                                         0);
    task_environment_.RunUntilIdle();
  }

  // The texts of the bad messages reported so far.
  std::vector<std::string> BadMessages() const {
    // Reports add up over the whole test until errors_.Clear(). Validation errors of other kinds
    // are left out, so an empty result speaks of bad messages alone.
    std::vector<std::string> texts;
    for (const auto& report : errors_.reports()) {
      if (report.error == ValidationError::kBadMessage) texts.push_back(report.text);
    }
    return texts;
  }

  // Mock time moves only when a test moves it, which lets activation times be compared for
  // equality and twenty seconds pass at once. Declared first, the environment outlives all the
  // members that post tasks to it.
  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  weft::test::ValidationErrorRecorder errors_;
  // The manager keeps plain pointers to the bitmap manager and the output surface provider, so
  // both must be declared before it and be destroyed after it.
  FakeSharedBitmapManager bitmaps_;
  OutputSurfaceProviderImpl output_surface_provider_{/*plain_device=*/true};
  FrameSinkManagerImpl manager_{
      FrameSinkManagerImpl::InitParams(&bitmaps_, &output_surface_provider_)};
  RecordingObserver observer_;
  weft::Remote<wire::FrameSinkManager> browser_;
  RecordingFrameSinkManagerClient browser_client_;
  // Declared after the client it calls, so the receiver is gone before the client is.
  weft::Receiver<wire::FrameSinkManagerClient> browser_client_receiver_{&browser_client_};
  const LocalSurfaceId local_surface_id_{1, 1, base::UnguessableToken::Create()};
  // Raised for each frame, and also used by the looping tests to give each case a fresh sink id.
  uint32_t next_frame_token_ = 1;
};

TEST_F(FrameSinkManagerImplTest, BrowserHearsOfTheFirstActivationOfItsClientsSink) {
  browser_->RegisterFrameSinkId(kSinkA, /*report_first_activation=*/true);
  std::unique_ptr<TestFrameSinkClient> client = CreateSink(kSinkA);
  Submit(*client, MakeTestFrame(kSize, next_frame_token_++));
  Submit(*client, MakeTestFrame(kSize, next_frame_token_++));

  // Two frames were submitted and both are acknowledged below, but they share one surface, so the
  // browser hears of one activation.
  ASSERT_EQ(browser_client_.activations().size(), 1u);
  const SurfaceInfo& info = browser_client_.activations()[0];
  EXPECT_EQ(info.id(), SurfaceId(kSinkA, local_surface_id_));
  EXPECT_EQ(info.size_in_pixels(), kSize);
  EXPECT_EQ(client->client().acks().size(), 2u);
  EXPECT_TRUE(BadMessages().empty());
}

TEST_F(FrameSinkManagerImplTest, FirstActivationOnlyForIdsRegisteredToReportIt) {
  struct Case {
    const char* what;
    bool registered;
    bool report;
    size_t expected;
  };
  // In the last case the id is never registered, yet the sink is still created and takes a frame;
  // only the report is absent.
  for (const Case& c : {Case{"flag set", true, true, 1}, Case{"flag clear", true, false, 0},
                        Case{"unregistered", false, false, 0}}) {
    SCOPED_TRACE(c.what);
    // The token is raised by the Submit below, so the cases use ids (7, 1), (7, 2) and (7, 3) and
    // no registration carries over to the next case.
    const FrameSinkId id(7, next_frame_token_);
    // The browser's record is shared by the three cases, so each one counts its own increase: 0 to
    // 1 in the first, then 1 to 1 twice.
    const size_t before = browser_client_.activations().size();
    if (c.registered) browser_->RegisterFrameSinkId(id, c.report);
    std::unique_ptr<TestFrameSinkClient> client = CreateSink(id);
    Submit(*client, MakeTestFrame(kSize, next_frame_token_++));
    EXPECT_EQ(browser_client_.activations().size() - before, c.expected);
  }
}

TEST_F(FrameSinkManagerImplTest, RegistryKeepsTheFirstRegistrationAndInvalidationDropsIt) {
  browser_->RegisterFrameSinkId(kSinkB, false);
  browser_->RegisterFrameSinkId(kSinkA, true);
  browser_->SetFrameSinkDebugLabel(kSinkA, "first");
  // Registering A again must not wipe the label set just before; the label is still "first" below.
  browser_->RegisterFrameSinkId(kSinkA, false);
  browser_->SetFrameSinkDebugLabel(FrameSinkId(9, 9), "nobody");
  task_environment_.RunUntilIdle();
  // The ids come back in id order, although B was registered first.
  EXPECT_EQ(manager_.GetRegisteredFrameSinkIds(), (std::vector<FrameSinkId>{kSinkA, kSinkB}));
  EXPECT_EQ(manager_.GetFrameSinkDebugLabel(kSinkA), "first");
  EXPECT_EQ(manager_.GetFrameSinkDebugLabel(FrameSinkId(9, 9)), "");

  std::unique_ptr<TestFrameSinkClient> client = CreateSink(kSinkA);
  // The sink is still live here: invalidating its id destroys it as well and closes its client's
  // pipe, with no separate destroy call.
  browser_->InvalidateFrameSinkId(kSinkA);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.GetRegisteredFrameSinkIds(), (std::vector<FrameSinkId>{kSinkB}));
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  EXPECT_TRUE(client->disconnect());
  // The observer hears of the repeated registration of A too, though the registry holds A once.
  // The sink's destruction is announced before its id's invalidation, and setting labels leaves no
  // event.
  EXPECT_EQ(observer_.events_,
            (std::vector<std::string>{
                "registered " + kSinkB.ToString(), "registered " + kSinkA.ToString(),
                "registered " + kSinkA.ToString(), "created " + kSinkA.ToString(),
                "destroyed " + kSinkA.ToString(), "invalidated " + kSinkA.ToString()}));
}

TEST_F(FrameSinkManagerImplTest, DuplicateIdIsABadMessageAndTheFirstSinkKeepsWorking) {
  std::unique_ptr<TestFrameSinkClient> first = CreateSink(kSinkA);
  // Kept to show below that the refused request left this very object in place, along with the
  // support registered under the id.
  CompositorFrameSinkImpl* sink = manager_.GetFrameSinkImpl(kSinkA);
  std::unique_ptr<TestFrameSinkClient> second = CreateSink(kSinkA);
  EXPECT_EQ(BadMessages(), (std::vector<std::string>{"Duplicate FrameSinkId"}));
  EXPECT_TRUE(second->disconnect());
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), sink);
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkA), sink->support());

  // The bad message closes the browser's connection, not this client's own pipe, so the first sink
  // still accepts and acknowledges a frame.
  Submit(*first, MakeTestFrame(kSize, next_frame_token_++));
  EXPECT_FALSE(first->disconnect());
  EXPECT_EQ(first->client().acks().size(), 1u);
}

TEST_F(FrameSinkManagerImplTest, RootAndNonRootSinksOfOneIdRefuseEachOther) {
  struct Case {
    const char* what;
    bool root_first;
    bool root_second;
  };
  for (const Case& c : {Case{"root then root", true, true}, Case{"root then non-root", true, false},
                        Case{"non-root then root", false, true}}) {
    SCOPED_TRACE(c.what);
    errors_.Clear();
    // Every case ends in a bad message that closes the browser's connection, so the next one could
    // not reach the manager without a new one.
    BindBrowser();
    const FrameSinkId id(5, next_frame_token_++);
    std::unique_ptr<TestFrameSinkClient> non_root;
    if (c.root_first) {
      browser_->CreateRootCompositorFrameSink(MakeRootParams(id));
      task_environment_.RunUntilIdle();
    } else {
      non_root = CreateSink(id);
    }
    // Roots and non-roots register their supports in one map, so this lookup serves both kinds,
    // and the same pointer after the refusal proves that the second sink did not take over the
    // registration.
    CompositorFrameSinkSupport* const first = manager_.GetFrameSinkForId(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsRoot(), c.root_first);

    std::unique_ptr<TestFrameSinkClient> refused;
    // A refused root has no test client here whose disconnect could be checked, so its refusal
    // shows only in the bad message and the unchanged support.
    if (c.root_second) {
      browser_->CreateRootCompositorFrameSink(MakeRootParams(id));
      task_environment_.RunUntilIdle();
    } else {
      refused = CreateSink(id);
      EXPECT_TRUE(refused->disconnect());
    }
    EXPECT_EQ(BadMessages(), (std::vector<std::string>{"Duplicate FrameSinkId"}));
    EXPECT_EQ(manager_.GetFrameSinkForId(id), first);

    // The first one's registration outlives the refusal, and goes with it.
    if (non_root) {
      Submit(*non_root, MakeTestFrame(kSize, next_frame_token_++));
      EXPECT_EQ(non_root->client().acks().size(), 1u);
    }
    // Called on the manager itself because the bad message has closed the browser's pipe. The one
    // call removes root and non-root sinks alike.
    manager_.DestroyCompositorFrameSink(id, base::DoNothing());
    EXPECT_EQ(manager_.GetFrameSinkForId(id), nullptr);
  }
}

TEST_F(FrameSinkManagerImplTest, RootSinkLivesUntilDestroyedAndIsNotMadeWithoutAnOutput) {
  // The fixture's provider yields no output for this request, so no sink is made. That is not a
  // bad message: the connection stays open and carries the next request, and the observer hears
  // nothing of A.
  browser_->CreateRootCompositorFrameSink(MakeRootParams(kSinkA, /*gpu_compositing=*/true));
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkA), nullptr);

  browser_->CreateRootCompositorFrameSink(MakeRootParams(kSinkB));
  task_environment_.RunUntilIdle();
  ASSERT_NE(manager_.GetFrameSinkForId(kSinkB), nullptr);
  EXPECT_TRUE(manager_.GetFrameSinkForId(kSinkB)->IsRoot());
  // No source was registered by the test; a root sink comes with one of its own.
  EXPECT_NE(manager_.GetFrameSinkForId(kSinkB)->begin_frame_source(), nullptr);

  bool replied = false;
  // On a direct call the callback has run by the time the call returns, so the reply is checked
  // without running the loop.
  manager_.DestroyCompositorFrameSink(kSinkB,
                                      base::BindOnce([](bool* r) { *r = true; }, &replied));
  EXPECT_TRUE(replied);
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkB), nullptr);
  EXPECT_TRUE(BadMessages().empty());
  EXPECT_EQ(observer_.events_, (std::vector<std::string>{"created root " + kSinkB.ToString(),
                                                         "destroyed " + kSinkB.ToString()}));
}

TEST_F(FrameSinkManagerImplTest, DestroyingASinkRemovesEveryTraceOfIt) {
  browser_->RegisterFrameSinkId(kSinkA, false);
  std::unique_ptr<TestFrameSinkClient> client = CreateSink(kSinkA);
  const gpu::Mailbox bitmap = gpu::Mailbox::Generate();
  // The bitmap and the frame travel over the same sink pipe, and the loop run inside Submit
  // delivers both.
  client->sink()->DidAllocateSharedBitmap(base::ReadOnlySharedMemoryRegion::Create(64).region,
                                          bitmap);
  HitTestRegionList hit_test;
  hit_test.bounds = gfx::Rect(kSize);
  Submit(*client, MakeTestFrame(kSize, next_frame_token_++, {1, 2}), hit_test);
  ASSERT_TRUE(bitmaps_.IsRegistered(bitmap));
  const SingleSurfaceLookup lookup(local_surface_id_);
  // Checked before the destruction as well, so that the null at the end means the list was removed
  // and not that it never existed.
  ASSERT_NE(manager_.hit_test_manager()->GetActiveHitTestRegionList(&lookup, kSinkA), nullptr);

  bool replied = false;
  // Sent through the browser's pipe this time, so both the request and its reply need the loop to
  // run.
  browser_->DestroyCompositorFrameSink(
      kSinkA, base::BindOnce([](bool* replied) { *replied = true; }, &replied));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(replied);
  EXPECT_TRUE(client->disconnect());
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkA), nullptr);
  EXPECT_FALSE(bitmaps_.IsRegistered(bitmap));
  EXPECT_EQ(observer_.events_.back(), "destroyed " + kSinkA.ToString());
  // Its surfaces go once their temporary references expire.
  task_environment_.FastForwardBy(base::Seconds(20));
  // Collection is asked for explicitly after the references have expired; only then must the list
  // of created surfaces be empty.
  manager_.surface_manager()->GarbageCollectSurfaces();
  EXPECT_TRUE(manager_.surface_manager()->GetCreatedSurfaceIds().empty());
  EXPECT_EQ(manager_.hit_test_manager()->GetActiveHitTestRegionList(&lookup, kSinkA), nullptr);
  // The id stays registered until the browser invalidates it; destroying nothing still replies.
  EXPECT_EQ(manager_.GetRegisteredFrameSinkIds(), (std::vector<FrameSinkId>{kSinkA}));
  // Cleared so that the second reply is proved by itself and not by the first.
  replied = false;
  browser_->DestroyCompositorFrameSink(
      kSinkA, base::BindOnce([](bool* replied) { *replied = true; }, &replied));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(replied);
}

TEST_F(FrameSinkManagerImplTest, BundlesAreRefusedWhenDuplicateOrMissing) {
  const FrameSinkBundleId bundle_id(kSinkA.client_id(), 1);
  weft::Remote<wire::FrameSinkBundle> bundles[2];
  FakeFrameSinkBundleClient bundle_client;
  // Both requests may share one fake client, but each needs a receiver of its own, as a receiver
  // is bound to one pipe.
  weft::Receiver<wire::FrameSinkBundleClient> bundle_client_receivers[2] = {
      weft::Receiver<wire::FrameSinkBundleClient>(&bundle_client),
      weft::Receiver<wire::FrameSinkBundleClient>(&bundle_client)};
  // Both requests are sent before the loop runs and are handled in order, so the bundle at index 0
  // is made and the one at index 1 is refused, which closes its pipe.
  for (int i = 0; i < 2; ++i) {
    browser_->CreateFrameSinkBundle(bundle_id, bundles[i].BindNewPipeAndPassReceiver(),
                                    bundle_client_receivers[i].BindNewPipeAndPassRemote());
  }
  task_environment_.RunUntilIdle();
  EXPECT_EQ(BadMessages(), (std::vector<std::string>{"Duplicate FrameSinkBundle ID"}));
  EXPECT_TRUE(bundles[0].is_connected());
  EXPECT_FALSE(bundles[1].is_connected());
  ASSERT_NE(manager_.GetFrameSinkBundle(bundle_id), nullptr);

  // A sink of a bundle that does not exist is closed without a bad message.
  errors_.Clear();
  BindBrowser();
  // Bundle (3, 2) has the same client as the sink and differs from the existing (3, 1) only in its
  // second number, so the missing bundle is the sole reason for the refusal.
  std::unique_ptr<TestFrameSinkClient> client = CreateSink(kSinkA, FrameSinkBundleId(3, 2));
  EXPECT_TRUE(client->disconnect());
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  EXPECT_TRUE(BadMessages().empty());
}

TEST_F(FrameSinkManagerImplTest, FrameTokenOfALocalClientWithARunnerIsPostedWithItsTime) {
  // In process: no browser pipe.
  FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  RecordingFrameSinkManagerClient local;
  manager.SetLocalClient(&local, task_environment_.GetMainThreadTaskRunner());
  // A support built directly on the manager registers itself in its constructor and unregisters in
  // its destructor, so it must be declared after the manager to go before it.
  CompositorFrameSinkSupport support(nullptr, &manager, kSinkA, /*is_root=*/false);
  CompositorFrame frame = MakeTestFrame(kSize, 42);
  frame.metadata.send_frame_token_to_embedder = true;
  const base::TimeTicks activation_time = task_environment_.NowTicks();
  ASSERT_EQ(
      support.MaybeSubmitCompositorFrame(local_surface_id_, std::move(frame), std::nullopt, 0, {}),
      SubmitResult::kAccepted);
  // The frame has been accepted, but the report is only a task queued on the runner until the loop
  // runs.
  EXPECT_TRUE(local.frame_token_changes().empty());

  // Moves the clock between activation and delivery without running the task. The report must
  // carry the activation time; a time read at delivery would be 5 ms later and fail the last
  // check.
  task_environment_.AdvanceClock(base::Milliseconds(5));
  task_environment_.RunUntilIdle();
  ASSERT_EQ(local.frame_token_changes().size(), 1u);
  EXPECT_EQ(local.frame_token_changes()[0].frame_sink_id, kSinkA);
  EXPECT_EQ(local.frame_token_changes()[0].frame_token, 42u);
  EXPECT_EQ(local.frame_token_changes()[0].change_time, activation_time);
}

// Submits a frame from `id` whose token goes to the embedder.
void SubmitFrameWithToken(FrameSinkManagerImpl* manager, const FrameSinkId& id,
                          const LocalSurfaceId& local_surface_id, uint32_t frame_token) {
  // The support is gone when this function returns, so a report still queued then has to reach the
  // client without it.
  CompositorFrameSinkSupport support(nullptr, manager, id, /*is_root=*/false);
  CompositorFrame frame = MakeTestFrame(kSize, frame_token);
  frame.metadata.send_frame_token_to_embedder = true;
  // A failed ASSERT leaves only this helper and not the calling test, which then goes on to its
  // own checks.
  ASSERT_EQ(
      support.MaybeSubmitCompositorFrame(local_surface_id, std::move(frame), std::nullopt, 0, {}),
      SubmitResult::kAccepted);
}

TEST_F(FrameSinkManagerImplTest, FrameTokenGoesOutAtOnceWhileTheBrowserPipeIsBound) {
  // The browser's client pipe is bound; a local client given a runner afterwards still hears at
  // once, on this sequence.
  RecordingFrameSinkManagerClient local;
  manager_.SetLocalClient(&local, task_environment_.GetMainThreadTaskRunner());
  const base::TimeTicks activation_time = task_environment_.NowTicks();
  SubmitFrameWithToken(&manager_, kSinkA, local_surface_id_, 7);
  // The loop has not run since the submission, so the report must have come during the call and
  // not through the runner that was given.
  ASSERT_EQ(local.frame_token_changes().size(), 1u);
  EXPECT_EQ(local.frame_token_changes()[0].frame_token, 7u);
  EXPECT_EQ(local.frame_token_changes()[0].change_time, activation_time);
  // manager_ belongs to the fixture and outlives `local`, so the pointer is cleared before `local`
  // goes out of scope.
  manager_.SetLocalClient(nullptr);
}

TEST_F(FrameSinkManagerImplTest, FrameTokenPassesTheClientsThreadAndIsSentFromTheManagers) {
  FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  RecordingFrameSinkManagerClient local;
  base::Thread client_thread("client");
  ASSERT_TRUE(client_thread.Start());
  manager.SetLocalClient(&local, client_thread.task_runner());
  SubmitFrameWithToken(&manager, kSinkA, local_surface_id_, 9);

  base::WaitableEvent passed;
  // Posted behind the report on the same runner, so once the event is signalled the client's
  // thread has already dealt with the report and handed it back.
  client_thread.task_runner()->PostTask(
      FROM_HERE, base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&passed)));
  ASSERT_TRUE(passed.TimedWait(base::test::kThreadTimeout));
  // Waiting on the event blocks this thread without running its tasks, so the report that came
  // back is still queued; the client would already have it if it were called on its own thread.
  EXPECT_TRUE(local.frame_token_changes().empty());
  task_environment_.RunUntilIdle();
  ASSERT_EQ(local.frame_token_changes().size(), 1u);
  EXPECT_EQ(local.frame_token_changes()[0].frame_token, 9u);
  // Joins the thread while the event, the client and the manager still exist, since all of them
  // are locals of this test.
  client_thread.Stop();
}

TEST_F(FrameSinkManagerImplTest, FrameTokenPostedBeforeTheManagerWentIsDropped) {
  auto manager =
      std::make_unique<FrameSinkManagerImpl>(FrameSinkManagerImpl::InitParams(&bitmaps_));
  RecordingFrameSinkManagerClient local;
  manager->SetLocalClient(&local, task_environment_.GetMainThreadTaskRunner());
  SubmitFrameWithToken(manager.get(), kSinkA, local_surface_id_, 11);
  // The report is still queued, as the loop has not run. When it runs below, its manager is gone,
  // and it must end without calling the client, which is still alive and would record the call.
  manager.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(local.frame_token_changes().empty());
}

TEST_F(FrameSinkManagerImplTest, SinkTakesTheSourceOfItsIdAtCreationAndLosesItWithTheSource) {
  ManualBeginFrameSource source;
  // The source is registered while no sink has this id, so the sink has to pick it up when it is
  // created.
  manager_.RegisterBeginFrameSource(&source, kSinkA);
  std::unique_ptr<TestFrameSinkClient> client = CreateSink(kSinkA);
  CompositorFrameSinkSupport* support = manager_.GetFrameSinkForId(kSinkA);
  ASSERT_NE(support, nullptr);
  EXPECT_EQ(support->begin_frame_source(), &source);

  // The source is a local and the manager outlives it, so it must be unregistered before the test
  // ends. The sink lives on, which keeps `support` valid for the check below.
  manager_.UnregisterBeginFrameSource(&source);
  EXPECT_EQ(support->begin_frame_source(), nullptr);
}

TEST_F(FrameSinkManagerImplTest, ChangedAggregationRaisesTheHitTestSubmissionCount) {
  // Taken as a starting value because only the increase matters: one notice raises the count by
  // exactly one, even with no sink present.
  const uint64_t before = manager_.hit_test_manager()->submission_count();
  manager_.AggregatedFrameSinksChanged();
  EXPECT_EQ(manager_.hit_test_manager()->submission_count(), before + 1);
}

}  // namespace
}  // namespace loom
