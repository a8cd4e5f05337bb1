/*
 * Drives client frame sinks over weft pipes and checks both ends: the acks, replies and disconnect
 * the client records, and what the manager still holds for the sink's id. A test connects a client
 * through the manager and then submits either one frame at a time, running the loop after each, or
 * several calls in a row that wait in the pipe until it runs the loop. Tests that need display
 * frames register source_ for kSinkA, tick it by hand and unregister it before they end.
 */
#include "loom/service/frame_sinks/compositor_frame_sink_impl.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/frame_arrival_cost.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "platform/base/bind.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/time/time.h"
#include "platform/base/unguessable_token.h"
#include "platform/base/test/run_until.h"
#include "platform/weft/remote.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame_sinks/fake_frame_sink_bundle_client.h"
#include "testing/frame_sinks/test_frame_sink_client.h"

namespace loom {
namespace {

constexpr FrameSinkId kSinkA(1, 1);
constexpr FrameSinkId kSinkB(1, 2);
constexpr gfx::Size kSize(100, 80);

// Keeps the order of the resources, so comparing the result with a literal list also checks the
// order in which they came back.
std::vector<uint32_t> Ids(const std::vector<ReturnedResource>& resources) {
  std::vector<uint32_t> ids;
  for (const ReturnedResource& resource : resources) ids.push_back(resource.id.GetUnsafeValue());
  return ids;
}

// Sinks made by a real manager, driven over real pipes on one thread.
class CompositorFrameSinkImplTest : public testing::Test {
 protected:
  // The manager has the sink as soon as this returns, without running the loop; only calls made
  // through the client's pipe need the loop to take effect.
  std::unique_ptr<TestFrameSinkClient> Connect(
      const FrameSinkId& id, std::optional<FrameSinkBundleId> bundle_id = std::nullopt) {
    auto client = std::make_unique<TestFrameSinkClient>();
    manager_.CreateCompositorFrameSink(id, bundle_id, client->BindSinkReceiver(),
                                       client->BindClientRemote());
    return client;
  }

  // The child number stays 1, so under one token the parent number alone decides whether an id is
  // newer or older.
  LocalSurfaceId Id(uint32_t parent, const base::UnguessableToken& token) const {
    return LocalSurfaceId(parent, 1, token);
  }

  void Submit(TestFrameSinkClient& client, const LocalSurfaceId& id, CompositorFrame frame) {
    client.sink()->SubmitCompositorFrame(id, std::move(frame), std::nullopt, 0);
    task_environment_.RunUntilIdle();
  }

  // Declaration order matters, as members are destroyed in reverse: the task environment and the
  // bitmap manager outlive manager_, which is given a pointer to the latter. source_ goes before
  // manager_, so a test that registers it must unregister it itself.
  base::test::TaskEnvironment task_environment_;
  FakeSharedBitmapManager bitmaps_;
  FrameSinkManagerImpl manager_{FrameSinkManagerImpl::InitParams(&bitmaps_)};
  ManualBeginFrameSource source_;
  const base::UnguessableToken token_a_ = base::UnguessableToken::Create();
  uint32_t next_frame_token_ = 1;
};

// Each round connects both sinks under the same ids again, so each must end with both destroyed: A
// by its refusal, B by the explicit call at the bottom.
TEST_F(CompositorFrameSinkImplTest, RefusedFrameClosesOnlyItsPipeWithCodeAndText) {
  struct Case {
    const char* what;
    uint32_t code;
    const char* text;
  };
  for (const Case& c : {Case{"decreased", 4, "LocalSurfaceId sequence numbers decreased"},
                        Case{"size", 3, "CompositorFrame size doesn't match surface size"},
                        Case{"owner", 5, "Surface belongs to another client"}}) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
    std::unique_ptr<TestFrameSinkClient> b = Connect(kSinkB);
    const base::UnguessableToken token = base::UnguessableToken::Create();
    const base::UnguessableToken token_b = base::UnguessableToken::Create();
    // Parent number 2 leaves room below it: the same token with parent 1 is then a decrease.
    Submit(*a, Id(2, token), MakeTestFrame(kSize, next_frame_token_++, {1}));
    ASSERT_EQ(a->client().acks().size(), 1u);

    const std::string what = c.what;
    if (what == "decreased") {
      Submit(*a, Id(1, token), MakeTestFrame(kSize, next_frame_token_++));
    } else if (what == "size") {
      // Id 2 names the surface already created at 100x80, so this frame goes to that surface and
      // its 10x10 root pass does not fit.
      Submit(*a, Id(2, token), MakeTestFrame(gfx::Size(10, 10), next_frame_token_++));
    } else {
      // B's embed token is B's: A may not create a surface under it.
      Submit(*b, Id(3, token_b), MakeTestFrame(kSize, next_frame_token_++));
      // Parent 1 is below A's last parent 2, yet this is no decrease, as numbers are compared
      // under one token only. The id therefore gets as far as creating the surface, which is
      // refused because the token is B's.
      Submit(*a, Id(1, token_b), MakeTestFrame(kSize, next_frame_token_++));
    }
    ASSERT_TRUE(a->disconnect());
    EXPECT_EQ(a->disconnect()->reason, c.code);
    EXPECT_EQ(a->disconnect()->description, c.text);
    EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
    EXPECT_EQ(manager_.GetFrameSinkForId(kSinkA), nullptr);

    // The other sink keeps working.
    b->client().Clear();
    // Parent 4 is above the 3 that B used in the owner round, so the id is newer in all three
    // rounds. The ack from that round was cleared just before, which leaves exactly one to count.
    Submit(*b, Id(4, token_b), MakeTestFrame(kSize, next_frame_token_++));
    EXPECT_FALSE(b->disconnect());
    EXPECT_EQ(b->client().acks().size(), 1u);
    manager_.DestroyCompositorFrameSink(kSinkB, base::DoNothing());
  }
}

// Parent 1 after 2 under one token is refused with code 4, as for the asynchronous call. The
// client learns of it from the closed pipe alone; its callback is never run.
TEST_F(CompositorFrameSinkImplTest, RefusedSynchronousSubmissionNeverReplies) {
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  Submit(*a, Id(2, token_a_), MakeTestFrame(kSize, next_frame_token_++));
  bool replied = false;
  a->sink()->SubmitCompositorFrameSync(
      Id(1, token_a_), MakeTestFrame(kSize, next_frame_token_++), std::nullopt, 0,
      base::BindOnce([](bool* replied, std::vector<ReturnedResource>) { *replied = true; },
                     &replied));
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(a->disconnect());
  EXPECT_EQ(a->disconnect()->reason, 4u);
  EXPECT_FALSE(replied);
}

TEST_F(CompositorFrameSinkImplTest, SecondSynchronousSubmissionBeforeTheReplyKeepsTheSink) {
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  manager_.RegisterBeginFrameSource(&source_, kSinkA);
  std::vector<std::vector<uint32_t>> replies(2);
  auto reply = [&replies](size_t index) {
    return base::BindOnce(
        [](std::vector<uint32_t>* into, std::vector<ReturnedResource> resources) {
          *into = Ids(resources);
          // Marks that the reply ran: without the trailing 0, a reply with no resources would look
          // the same as no reply.
          into->push_back(0);
        },
        &replies[index]);
  };
  // The first reply waits for a begin frame; the second submission arrives meanwhile.
  a->sink()->SubmitCompositorFrameSync(
      Id(1, token_a_), MakeTestFrame(kSize, next_frame_token_++, {1}), std::nullopt, 0, reply(0));
  a->sink()->SubmitCompositorFrameSync(
      Id(1, token_a_), MakeTestFrame(kSize, next_frame_token_++, {2}), std::nullopt, 0, reply(1));
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(replies[0].empty());
  // The second is answered on its own, with its own resources.
  EXPECT_EQ(replies[1], (std::vector<uint32_t>{2, 0}));
  EXPECT_FALSE(a->disconnect());

  // The client never asked for begin frames, so this tick also shows that a pending synchronous
  // reply is enough to have the source observed.
  source_.Tick(task_environment_.NowTicks());
  task_environment_.RunUntilIdle();
  // Resource 1 is not in the reply: its frame was taken, and the second, being refused, did not
  // replace it.
  EXPECT_EQ(replies[0], (std::vector<uint32_t>{0}));
  Submit(*a, Id(1, token_a_), MakeTestFrame(kSize, next_frame_token_++));
  EXPECT_FALSE(a->disconnect());
  // The single ack belongs to the last, asynchronous frame; both synchronous ones were answered
  // through their callbacks.
  EXPECT_EQ(a->client().acks().size(), 1u);
  manager_.UnregisterBeginFrameSource(&source_);
}

// Frames sent while receiving the client's frames has used up its budget wait in its pipe, not
// even read, until display frames have paid; then they are taken one per display frame, in
// order, each acknowledged. The client never asked for begin frames: the debt is paid anyway.
TEST_F(CompositorFrameSinkImplTest, FramesSentOverTheArrivalBudgetWaitUntilItIsPaid) {
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  manager_.RegisterBeginFrameSource(&source_, kSinkA);
  task_environment_.RunUntilIdle();
  // Each frame spends a display frame's budget.
  manager_.GetFrameSinkForId(kSinkA)->SetArrivalBudgetForTesting(
      FrameArrivalCost(MakeTestFrame(kSize, 1, {1})));
  for (uint32_t token = 1; token <= 3; ++token)
    a->sink()->SubmitCompositorFrame(Id(1, token_a_), MakeTestFrame(kSize, token, {token}),
                                     std::nullopt, 0);
  std::vector<uint32_t> active_tokens;
  for (int display_frame = 0; display_frame < 4; ++display_frame) {
    // Round 0 has no tick, because the first frame finds no debt and is taken at once. Ticks 1 and
    // 2 let in frames 2 and 3, and tick 3 finds the pipe empty, so token 3 stays active and the
    // acks stop at three.
    if (display_frame > 0) source_.Tick(task_environment_.NowTicks());
    task_environment_.RunUntilIdle();
    Surface* surface = manager_.GetFrameSinkForId(kSinkA)->GetLastCreatedSurfaceForTesting();
    ASSERT_NE(surface, nullptr);
    active_tokens.push_back(surface->GetActiveFrame().metadata.frame_token);
    EXPECT_EQ(a->client().acks().size(), std::min<size_t>(display_frame + 1, 3));
  }
  EXPECT_EQ(active_tokens, (std::vector<uint32_t>{1, 2, 3, 3}));
  EXPECT_FALSE(a->disconnect());
  manager_.UnregisterBeginFrameSource(&source_);
}

// Large frames are read on another thread, and still take their turn between small ones: each
// frame replaces the one before, whose resource comes back with the next acknowledgement.
TEST_F(CompositorFrameSinkImplTest, LargeFramesAreReadElsewhereAndTakenInTheirTurn) {
  base::test::ScopedTraceRecorder trace({"weft"});
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  manager_.RegisterBeginFrameSource(&source_, kSinkA);
  auto submit = [&](CompositorFrame frame) {
    a->sink()->SubmitCompositorFrame(Id(1, token_a_), std::move(frame), std::nullopt, 0);
  };
  submit(MakeTestFrame(kSize, 1, {1}));
  submit(MakeLargeTestFrame(kSize, 2, {2}));
  submit(MakeTestFrame(kSize, 3, {3}));
  // Optional, so that a reply without resources can be told from no reply.
  std::optional<std::vector<uint32_t>> reply;
  a->sink()->SubmitCompositorFrameSync(
      Id(1, token_a_), MakeLargeTestFrame(kSize, 4, {4}), std::nullopt, 0,
      base::BindOnce([](std::optional<std::vector<uint32_t>>* reply,
                        std::vector<ReturnedResource> resources) { *reply = Ids(resources); },
                     &reply));
  // Gives 0 until the first surface exists, a value that none of the submitted tokens has.
  auto active_token = [&] {
    Surface* surface = manager_.GetFrameSinkForId(kSinkA)->GetLastCreatedSurfaceForTesting();
    return surface ? surface->GetActiveFrame().metadata.frame_token : 0;
  };
  // The large frames are read on another thread, so the test waits for the last token to become
  // active before it ticks the source.
  ASSERT_TRUE(base::test::RunUntil([&] { return active_token() == 4; }));
  // The reply of a synchronous frame waits for the next display frame.
  source_.Tick(task_environment_.NowTicks());
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(reply);

  std::vector<std::vector<uint32_t>> acks;
  for (const std::vector<ReturnedResource>& ack : a->client().acks()) acks.push_back(Ids(ack));
  // The first frame replaces nothing, so its ack is empty; frames 2 and 3 bring back resources 1
  // and 2. Frame 4 is synchronous: resource 3 comes in its reply and there is no fourth ack.
  EXPECT_EQ(acks, (std::vector<std::vector<uint32_t>>{{}, {1}, {2}}));
  EXPECT_EQ(*reply, (std::vector<uint32_t>{3}));
  const std::vector<base::test::ScopedTraceRecorder::Event> reads =
      trace.FindEvents("Read weft message elsewhere");
  // One event for each of the two large frames; the small ones leave none.
  ASSERT_EQ(reads.size(), 2u);
  for (const auto& read : reads) EXPECT_NE(read.thread, std::this_thread::get_id());
  EXPECT_FALSE(a->disconnect());
  manager_.UnregisterBeginFrameSource(&source_);
}

// A mailbox can be registered once. The second region under the same id is refused, which destroys
// the sink, but unlike a refused frame the disconnect carries no submit result.
TEST_F(CompositorFrameSinkImplTest, RefusedSharedBitmapClosesWithoutReason) {
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  const gpu::Mailbox id = gpu::Mailbox::Generate();
  base::MappedReadOnlyRegion first = base::ReadOnlySharedMemoryRegion::Create(64);
  base::MappedReadOnlyRegion second = base::ReadOnlySharedMemoryRegion::Create(64);
  a->sink()->DidAllocateSharedBitmap(std::move(first.region), id);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(bitmaps_.IsRegistered(id));
  EXPECT_FALSE(a->disconnect());

  // The id is taken.
  a->sink()->DidAllocateSharedBitmap(std::move(second.region), id);
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(a->disconnect());
  EXPECT_EQ(a->disconnect()->reason, 0u);
  EXPECT_EQ(a->disconnect()->description, "");
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  // The sink took its bitmaps with it.
  EXPECT_FALSE(bitmaps_.IsRegistered(id));
}

TEST_F(CompositorFrameSinkImplTest, ClosedClientPipeDestroysTheSink) {
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA);
  ASSERT_NE(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  a->sink().reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  // Both lookups must come back empty: the sink object and the support registered under its id go
  // together.
  EXPECT_EQ(manager_.GetFrameSinkForId(kSinkA), nullptr);
}

// Losing the bundle does not destroy the sink at once. The sink notices when it is handed a begin
// frame source, and then schedules its own destruction.
TEST_F(CompositorFrameSinkImplTest, SinkWhoseBundleIsGoneDestroysItselfOnItsNextSource) {
  const FrameSinkBundleId bundle_id(kSinkA.client_id(), 9);
  weft::Remote<wire::FrameSinkBundle> bundle;
  FakeFrameSinkBundleClient bundle_client;
  weft::Receiver<wire::FrameSinkBundleClient> bundle_client_receiver(&bundle_client);
  manager_.CreateFrameSinkBundle(bundle_id, bundle.BindNewPipeAndPassReceiver(),
                                 bundle_client_receiver.BindNewPipeAndPassRemote());
  std::unique_ptr<TestFrameSinkClient> a = Connect(kSinkA, bundle_id);
  ASSERT_NE(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  bundle.reset();
  task_environment_.RunUntilIdle();
  ASSERT_EQ(manager_.GetFrameSinkBundle(bundle_id), nullptr);

  manager_.RegisterBeginFrameSource(&source_, kSinkA);
  // Through a posted task, not while the manager hands out the source.
  EXPECT_NE(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.GetFrameSinkImpl(kSinkA), nullptr);
  EXPECT_TRUE(a->disconnect());
  manager_.UnregisterBeginFrameSource(&source_);
}

}  // namespace
}  // namespace loom
