// One client frame's round trip over real pipes between a client thread and the compositor
// thread: submission, activation, acknowledgement, begin frame and the return of resources.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "platform/base/bind.h"
#include "platform/base/threading/thread.h"
#include "platform/base/time/time.h"
#include "platform/base/unguessable_token.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/frame_sinks/test_frame_sink_client.h"
#include "testing/frame_sinks/thread_test_util.h"

namespace loom::test {
namespace {

constexpr FrameSinkId kEndToEndSinkId(4, 2);
// Both frames use this size and the same LocalSurfaceId, so the second goes to the surface the
// first one made.
constexpr gfx::Size kSize(64, 48);

// The compositor thread owns the manager and the begin-frame source; the client thread owns the
// client. Public, so that the tasks the test posts reach them.
class CompositorFrameSinkEndToEndTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(compositor_thread_.Start());
    ASSERT_TRUE(client_thread_.Start());
    // These locals carry the pipe ends from the client thread's task to the compositor thread's.
    // The first task writes through pointers to them, so it has to finish before the second is
    // bound.
    weft::PendingReceiver<wire::CompositorFrameSink> receiver;
    weft::PendingRemote<wire::CompositorFrameSinkClient> client_remote;
    // The client is made on its own thread, where TearDown also destroys it. It goes first because
    // its two pipe ends are what the manager needs to create the sink.
    ASSERT_TRUE(
        RunOn(client(), base::BindOnce(
                            [](CompositorFrameSinkEndToEndTest* test,
                               weft::PendingReceiver<wire::CompositorFrameSink>* receiver,
                               weft::PendingRemote<wire::CompositorFrameSinkClient>* remote) {
                              test->client_ = std::make_unique<TestFrameSinkClient>();
                              *receiver = test->client_->BindSinkReceiver();
                              *remote = test->client_->BindClientRemote();
                            },
                            this, &receiver, &client_remote)));
    ASSERT_TRUE(RunOn(compositor(),
                      base::BindOnce(
                          [](CompositorFrameSinkEndToEndTest* test,
                             weft::PendingReceiver<wire::CompositorFrameSink> receiver,
                             weft::PendingRemote<wire::CompositorFrameSinkClient> remote) {
                            test->manager_ = std::make_unique<FrameSinkManagerImpl>(
                                FrameSinkManagerImpl::InitParams());
                            // With no bundle id, the sink answers straight over `remote` instead
                            // of through a bundle.
                            test->manager_->CreateCompositorFrameSink(kEndToEndSinkId, std::nullopt,
                                                                      std::move(receiver),
                                                                      std::move(remote));
                            // Registering the source for this sink id is what lets a tick of
                            // `source_` reach the client once it asks for begin frames.
                            test->manager_->RegisterBeginFrameSource(&test->source_,
                                                                     kEndToEndSinkId);
                          },
                          this, std::move(receiver), std::move(client_remote))));
  }

  // Each object is destroyed on the thread that used it, the client before the manager. Both
  // pointers are then null, so nothing is left for the test's own thread to destroy when the
  // fixture's members go.
  void TearDown() override {
    EXPECT_TRUE(
        RunOn(client(),
              base::BindOnce([](std::unique_ptr<TestFrameSinkClient>* client) { client->reset(); },
                             &client_)));
    EXPECT_TRUE(RunOn(compositor(), base::BindOnce(
                                        [](CompositorFrameSinkEndToEndTest* test) {
                                          // The manager was given a raw pointer to `source_`, so
                                          // it is unregistered while both still exist.
                                          test->manager_->UnregisterBeginFrameSource(
                                              &test->source_);
                                          test->manager_.reset();
                                        },
                                        this)));
  }

  base::SingleThreadTaskRunner* compositor() { return compositor_thread_.task_runner().get(); }
  base::SingleThreadTaskRunner* client() { return client_thread_.task_runner().get(); }

  // On the client thread.
  void SubmitFromClient(CompositorFrame frame) {
    // The frame is moved into the task and from there into the sink call, so it is used once and
    // never copied. The call only sends a message: the task ending doesn't mean that the
    // compositor thread has seen the frame, which is why the test waits separately.
    ASSERT_TRUE(
        RunOn(client(), base::BindOnce(
                            [](CompositorFrameSinkEndToEndTest* test, CompositorFrame frame) {
                              test->client_->sink()->SubmitCompositorFrame(
                                  test->local_surface_id_, std::move(frame), std::nullopt, 0);
                            },
                            this, std::move(frame))));
  }
  // The condition runs on the client thread, where the fake client's records are written, so
  // reading them needs no lock. It is a repeating callback, which can be evaluated again until it
  // holds.
  [[nodiscard]] bool WaitForClient(
      base::RepeatingCallback<bool(FakeCompositorFrameSinkClient&)> condition) {
    return WaitOn(
        client(),
        base::BindRepeating(
            [](CompositorFrameSinkEndToEndTest* test,
               const base::RepeatingCallback<bool(FakeCompositorFrameSinkClient&)>& condition) {
              return condition.Run(test->client_->client());
            },
            this, condition));
  }

  base::Thread compositor_thread_{"compositor"};
  base::Thread client_thread_{"client"};
  // Read from both threads, to submit on one and to look up the surface on the other; being const,
  // it needs no lock.
  const LocalSurfaceId local_surface_id_{1, 1, base::UnguessableToken::Create()};
  // On the compositor thread.
  std::unique_ptr<FrameSinkManagerImpl> manager_;
  // A plain member registered by address, so it must stay alive until TearDown has unregistered
  // it.
  ManualBeginFrameSource source_;
  // On the client thread.
  std::unique_ptr<TestFrameSinkClient> client_;
};

// Every step waits for its effect to show on the receiving thread before the next one starts.
// Without these waits the two threads could interleave differently from run to run, and the order
// of calls checked at the end would mean nothing.
TEST_F(CompositorFrameSinkEndToEndTest, SubmitActivateAckBeginFrameReturnInThatOrder) {
  SubmitFromClient(MakeTestFrame(kSize, 1, {1, 2}));
  ASSERT_TRUE(
      WaitOn(compositor(), base::BindRepeating(
                               [](CompositorFrameSinkEndToEndTest* test) {
                                 // The lookup gives null until the submission has crossed the pipe
                                 // and made the surface, so the condition tests the pointer before
                                 // asking for an active frame.
                                 const Surface* surface =
                                     test->manager_->surface_manager()->GetSurfaceForId(
                                         SurfaceId(kEndToEndSinkId, test->local_surface_id_));
                                 return surface && surface->HasActiveFrame();
                               },
                               this)));
  ASSERT_TRUE(WaitForClient(base::BindRepeating(
      [](FakeCompositorFrameSinkClient& client) { return client.acks().size() == 1; })));

  ASSERT_TRUE(RunOn(client(), base::BindOnce(
                                  [](CompositorFrameSinkEndToEndTest* test) {
                                    test->client_->sink()->SetNeedsBeginFrame(true);
                                  },
                                  this)));
  // The request travels over the pipe, so the source learns of it some time after the client's
  // task has ended. Ticking before then could find nobody asking for a begin frame, and the wait
  // below would fail.
  ASSERT_TRUE(WaitOn(
      compositor(),
      base::BindRepeating(
          [](ManualBeginFrameSource* source) { return source->needs_begin_frames(); }, &source_)));
  // One tick, for exactly one begin frame, which the next wait and the final list of calls both
  // count on.
  ASSERT_TRUE(RunOn(
      compositor(),
      base::BindOnce([](ManualBeginFrameSource* source) { source->Tick(base::TimeTicks::Now()); },
                     &source_)));
  ASSERT_TRUE(WaitForClient(base::BindRepeating(
      [](FakeCompositorFrameSinkClient& client) { return client.begin_frames().size() == 1; })));

  // The next frame replaces the first, whose resources come back with its ack.
  SubmitFromClient(MakeTestFrame(kSize, 2, {3}));
  // The second ack is the last event the test expects, so the records are complete when they are
  // read below.
  ASSERT_TRUE(WaitForClient(base::BindRepeating(
      [](FakeCompositorFrameSinkClient& client) { return client.acks().size() == 2; })));

  ASSERT_TRUE(RunOn(client(), base::BindOnce(
                                  [](CompositorFrameSinkEndToEndTest* test) {
                                    FakeCompositorFrameSinkClient& client = test->client_->client();
                                    // The whole list is compared, so a missing, repeated or
                                    // reordered call fails, and so does any further call the fake
                                    // records.
                                    EXPECT_EQ(client.calls(),
                                              (std::vector<std::string>{
                                                  "DidReceiveCompositorFrameAck", "OnBeginFrame",
                                                  "DidReceiveCompositorFrameAck"}));
                                    // The first frame was still on the surface when it was
                                    // acknowledged, so none of its resources could come back yet.
                                    EXPECT_TRUE(client.acks()[0].empty());
                                    // Resources 1 and 2 return here, while 3 belongs to the frame
                                    // now shown and stays. ASSERT leaves the task on a wrong size,
                                    // before the lines below index past the end.
                                    ASSERT_EQ(client.acks()[1].size(), 2u);
                                    EXPECT_EQ(client.acks()[1][0].id.GetUnsafeValue(), 1u);
                                    EXPECT_EQ(client.acks()[1][1].id.GetUnsafeValue(), 2u);
                                    // A sink that rejects a frame closes its pipe, so this also
                                    // shows that both submissions were accepted.
                                    EXPECT_FALSE(test->client_->disconnect());
                                  },
                                  this)));
}

}  // namespace
}  // namespace loom::test
