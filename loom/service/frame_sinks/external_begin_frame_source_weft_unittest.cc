/*
 * Plays the browser, the display and two frame sinks around one source and checks when an issued
 * frame is answered and with which ack. Issue sends a frame through the controller pipe,
 * SinkFinishes and DisplayFinishes report the parties done in the order a test chooses, and the
 * answer lands in the slot of the returned IssuedFrame. Answers travel over the pipe, so the task
 * loop has to run before a slot is read. Apart from the test with a real DisplayScheduler, the
 * display finishes a frame only when a test tells it to.
 */
#include "loom/service/frame_sinks/external_begin_frame_source_weft.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/display.h"
#include "loom/service/display/display_client.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/scheduling/display_scheduler.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/weft/remote.h"
#include "testing/begin_frame/recording_begin_frame_observer.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/recording_display_scheduler.h"

namespace loom {
namespace {

// The source id the browser gives its frames.
constexpr uint64_t kIssuedSourceId = 77;

// Fills the client argument of Display::Initialize. The tests judge frames by their acks, so the
// callbacks do nothing and the preferred interval is zero.
class NullDisplayClient : public DisplayClient {
 public:
  void DisplayOutputSurfaceLost() override {}
  void DisplayWillDrawAndSwap(bool, AggregatedRenderPassList*) override {}
  void DisplayDidDrawAndSwap() override {}
  void DisplayDidReceiveCALayerParams(const gfx::CALayerParams&) override {}
  void DisplayDidCompleteSwapWithSize(const gfx::Size&) override {}
  void SetWideColorEnabled(bool) override {}
  void SetPreferredFrameInterval(base::TimeDelta) override {}
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(const FrameSinkId&,
                                                          wire::CompositorFrameSinkType*) override {
    return base::TimeDelta();
  }
};

// The browser's end of the controller: each issued frame's answer lands in a slot of its own.
struct IssuedFrame {
  BeginFrameArgs args;
  // Shared with the callback bound in Issue, which can run after Issue has returned its frame. The
  // slot stays empty as long as the callback has not run, which is how the tests see an unanswered
  // frame.
  std::shared_ptr<std::optional<BeginFrameAck>> ack =
      std::make_shared<std::optional<BeginFrameAck>>();
};

// A display showing the surface of sink A (the fixture's own support), driven by the browser
// through the source, with sink B beside it. Both sinks are fed by the source.
class ExternalBeginFrameSourceWeftTest : public test::CompositorFrameSinkSupportTest {
 protected:
  // The source has to exist before CreateDisplay, which hands the new display to it.
  ExternalBeginFrameSourceWeftTest() {
    source_ = std::make_unique<ExternalBeginFrameSourceWeft>(
        &manager_, controller_.BindNewPipeAndPassReceiver(), /*restart_id=*/3);
    auto scheduler = std::make_unique<RecordingDisplayScheduler>();
    // The display takes ownership of the scheduler, so this pointer is good only until that
    // display is replaced or destroyed.
    scheduler_ = scheduler.get();
    CreateDisplay(std::move(scheduler));
    support_b_ = MakeSupport(test::kOtherSinkId, /*is_root=*/false, &client_b_);
    // The manager knows the source, as a root sink registers it; B has no parent, so it is fed
    // directly.
    manager_.RegisterBeginFrameSource(source_.get(), test::kSinkId);
    support_b_->SetBeginFrameSource(source_.get());
  }

  // Users go before what they use: the supports and a real DisplayScheduler inside the display
  // hold the source by raw pointer, so the source is destroyed last.
  ~ExternalBeginFrameSourceWeftTest() override {
    support_b_.reset();
    support_.reset();
    display_.reset();
    DestroySource();
  }

  void DestroySource() {
    // A test may already have destroyed the source, in which case the fixture's destructor finds
    // nothing left to do.
    if (!source_) return;
    // The manager was given a raw pointer, so it has to let go of the source before the source is
    // freed.
    manager_.UnregisterBeginFrameSource(source_.get());
    source_.reset();
  }

  // A display that draws nothing, answering through `scheduler`.
  void CreateDisplay(std::unique_ptr<DisplaySchedulerBase> scheduler) {
    // The old display goes first: the source clears its pointer in OnDisplayDestroyed, and
    // SetDisplay then has no old display to detach from.
    display_.reset();
    auto output = std::make_unique<FakeOutputSurface>();
    output->mutable_capabilities().skips_draw = true;
    display_ =
        std::make_unique<Display>(&bitmaps_, settings_, &debug_settings_, test::kSinkId,
                                  /*memory_and_task_controller=*/nullptr, std::move(output),
                                  std::make_unique<OverlayProcessorStub>(), std::move(scheduler),
                                  task_environment_.GetMainThreadTaskRunner());
    display_->Initialize(&display_client_, &surface_manager_);
    source_->SetDisplay(display_.get());
  }

  // Gives the display its root frame.
  void ShowRoot() {
    display_->SetLocalSurfaceId(Id(1, 1), 1.f);
    ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
    ASSERT_FALSE(display_->IsRootFrameMissing());
  }

  // Sinks that do not ask for begin frames do not join an issued frame. In tests that skip this
  // call sinks_in_frame_ stays empty, and the display's ack is passed on at once.
  void NeedBeginFrames() {
    support_->SetNeedsBeginFrame(true);
    support_b_->SetNeedsBeginFrame(true);
  }

  IssuedFrame Issue(uint64_t sequence_number, bool force = false) {
    IssuedFrame frame;
    const base::TimeTicks now = task_environment_.NowTicks();
    // The deadline lies one default interval after the frame time, which the test with the real
    // scheduler relies on when it moves the clock.
    frame.args = BeginFrameArgs::Create(kIssuedSourceId, sequence_number, now,
                                        now + BeginFrameArgs::DefaultInterval(),
                                        BeginFrameArgs::DefaultInterval(), BeginFrameArgs::NORMAL);
    controller_->IssueExternalBeginFrame(
        frame.args, force,
        base::BindOnce([](std::shared_ptr<std::optional<BeginFrameAck>> slot,
                          BeginFrameAck ack) { *slot = ack; },
                       frame.ack));
    // Delivers the frame to the source and also brings back an answer given during the issue, so a
    // forced frame can be checked as soon as this returns.
    task_environment_.RunUntilIdle();
    return frame;
  }

  // The display finishes the frame with damage.
  BeginFrameAck DisplayFinishes(const IssuedFrame& frame) {
    const BeginFrameAck ack(frame.args, /*has_damage=*/true);
    // Reports straight to the display's observers, without a draw. The source either passes this
    // ack on or holds it for the sinks.
    display_->DidFinishFrame(ack);
    task_environment_.RunUntilIdle();
    return ack;
  }

  // Ends the sink's part in the frame without a new compositor frame; the manager passes that on
  // to the source. The task loop is not run here, so a caller that wants to see the answer runs it
  // afterwards.
  static void SinkFinishes(CompositorFrameSinkSupport* support, const IssuedFrame& frame) {
    support->DidNotProduceFrame(BeginFrameAck(frame.args, /*has_damage=*/false));
  }

  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  NullDisplayClient display_client_;
  weft::AssociatedRemote<wire::ExternalBeginFrameController> controller_;
  std::unique_ptr<ExternalBeginFrameSourceWeft> source_;
  RecordingDisplayScheduler* scheduler_ = nullptr;
  std::unique_ptr<Display> display_;
  FakeCompositorFrameSinkClient client_b_;
  std::unique_ptr<CompositorFrameSinkSupport> support_b_;
};

TEST_F(ExternalBeginFrameSourceWeftTest, ForcedFrameWithoutRootFrameIsAnsweredAtOnce) {
  // No root frame was submitted and no sink asked for begin frames. The forced path therefore
  // finds an empty set, no held ack and a missing root frame, and answers frame 5 itself without
  // damage.
  const IssuedFrame frame = Issue(5, /*force=*/true);
  EXPECT_EQ(scheduler_->calls(), std::vector<std::string>{"SetNeedsOneBeginFrame(false)"});
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ(**frame.ack, BeginFrameAck(kIssuedSourceId, 5, /*has_damage=*/false, -1));

  // Answered frames are not handed out as missed ones.
  RecordingBeginFrameObserver late;
  source_->AddObserver(&late);
  EXPECT_TRUE(late.received().empty());
  source_->RemoveObserver(&late);
}

TEST_F(ExternalBeginFrameSourceWeftTest, AnsweringAFrameDiscardsCopyRequestsNoSurfaceTook) {
  bool answered_empty = false;
  // No surface has the local id (9, 1), so the request stays pending until DispatchFrameCallback
  // discards it, and a discarded request reports an empty result.
  support_->RequestCopyOfOutput(PendingCopyOutputRequest(
      LocalSurfaceId(9, 1, base::UnguessableToken::Create()), SubtreeCaptureId(),
      std::make_unique<CopyOutputRequest>(
          CopyOutputRequest::ResultFormat::RGBA,
          CopyOutputRequest::ResultDestination::kSystemMemory,
          base::BindOnce(
              [](bool* empty, std::unique_ptr<CopyOutputResult> result) {
                *empty = result->IsEmpty();
              },
              &answered_empty))));
  const IssuedFrame frame = Issue(5, /*force=*/true);
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_TRUE(answered_empty);
}

TEST_F(ExternalBeginFrameSourceWeftTest, DisplayAckIsHeldUntilEverySinkThatBeganHasFinished) {
  ShowRoot();
  NeedBeginFrames();
  const IssuedFrame frame = Issue(2);
  // Both sinks must really have begun the frame, or the display's ack below would not be held.
  ASSERT_EQ(client_.begin_frames().size(), 1u);
  ASSERT_EQ(client_b_.begin_frames().size(), 1u);

  // The ack comes while A and B are both in the frame, so it is stored. A's finish leaves B in the
  // set, and only B's finish empties it and sends the stored ack, damage included.
  const BeginFrameAck display_ack = DisplayFinishes(frame);
  SinkFinishes(support_.get(), frame);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(frame.ack->has_value());

  SinkFinishes(support_b_.get(), frame);
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ(**frame.ack, display_ack);

  // A late ack of the display finds nothing to answer.
  DisplayFinishes(frame);
}

TEST_F(ExternalBeginFrameSourceWeftTest, SinksFinishingFirstLeaveTheAnswerToTheDisplay) {
  ShowRoot();
  NeedBeginFrames();
  const IssuedFrame frame = Issue(2);
  // When B leaves, the set is empty but there is no held ack. The root frame is present and no
  // surface is pending, so the source expects the display to draw and keeps waiting for its ack.
  SinkFinishes(support_.get(), frame);
  SinkFinishes(support_b_.get(), frame);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(frame.ack->has_value());

  const BeginFrameAck display_ack = DisplayFinishes(frame);
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ(**frame.ack, display_ack);
}

TEST_F(ExternalBeginFrameSourceWeftTest, FrameWithSurfacesStillPendingIsAnsweredWithoutDamage) {
  ShowRoot();
  // Gives B a surface, so that the display has something of B's to wait for when the next frame is
  // issued.
  ASSERT_EQ(
      support_b_->MaybeSubmitCompositorFrame(LocalSurfaceId(1, 1, base::UnguessableToken::Create()),
                                             MakeFrame(), std::nullopt, 0, {}),
      SubmitResult::kAccepted);
  NeedBeginFrames();
  // The display never acks this frame. Once both sinks are out of the set, the source sees the
  // pending surface and makes up the ack for frame 6 itself.
  const IssuedFrame frame = Issue(6);
  SinkFinishes(support_.get(), frame);
  // Sink B's surface still waits for its frame when B is done with the begin frame.
  manager_.DidFinishFrame(test::kOtherSinkId, frame.args);
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ(**frame.ack, BeginFrameAck(kIssuedSourceId, 6, /*has_damage=*/false, -1));
}

TEST_F(ExternalBeginFrameSourceWeftTest, DestroyedSinkNoLongerHoldsTheAnswer) {
  ShowRoot();
  NeedBeginFrames();
  const IssuedFrame frame = Issue(2);
  // Leaves B as the only sink in the frame, so the display's ack that follows is held for B alone.
  SinkFinishes(support_.get(), frame);
  const BeginFrameAck display_ack = DisplayFinishes(frame);

  // A finish of another source's frame does not count.
  BeginFrameArgs other = frame.args;
  // Source id 78 differs from the issued 77, so the source returns before touching the set and B
  // still counts as busy.
  other.frame_id.source_id = kIssuedSourceId + 1;
  manager_.DidFinishFrame(test::kOtherSinkId, other);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(frame.ack->has_value());

  // Destroying the support reaches the source as OnDestroyedCompositorFrameSink, which takes B out
  // of the set and releases the held ack.
  support_b_.reset();
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ(**frame.ack, display_ack);
}

TEST_F(ExternalBeginFrameSourceWeftTest, DisplaySchedulerDrawsTheIssuedFrameAndAnswersIt) {
  // CreateDisplay destroys the first display together with the recording scheduler, so the pointer
  // would dangle.
  scheduler_ = nullptr;
  CreateDisplay(std::make_unique<DisplayScheduler>(
      source_.get(), task_environment_.GetMainThreadTaskRunner().get(), PendingSwapParams(1)));
  // Here the display has to go through a draw of its own, so it needs a size and must be visible.
  display_->Resize(kSize);
  display_->SetVisible(true);
  ShowRoot();
  NeedBeginFrames();

  const IssuedFrame frame = Issue(4);
  SinkFinishes(support_.get(), frame);
  SinkFinishes(support_b_.get(), frame);
  EXPECT_FALSE(frame.ack->has_value());
  // Moves the clock on by the interval that Issue put between frame time and deadline, so the
  // scheduler's deadline passes, the display draws and its own ack reaches the source.
  task_environment_.FastForwardBy(BeginFrameArgs::DefaultInterval());
  ASSERT_TRUE(frame.ack->has_value());
  EXPECT_EQ((*frame.ack)->frame_id, frame.args.frame_id);
  EXPECT_TRUE((*frame.ack)->has_damage);
}

TEST_F(ExternalBeginFrameSourceWeftTest, DisplayAckWithoutIssuedFrameDoesNothing) {
  ShowRoot();
  BeginFrameAck stray(kIssuedSourceId, 9, /*has_damage=*/true);
  // No callback is stored yet, so the source returns before it keeps the ack. Frame 10 must then
  // wait for an ack of its own.
  display_->DidFinishFrame(stray);
  const IssuedFrame frame = Issue(10);
  EXPECT_FALSE(frame.ack->has_value());
  const BeginFrameAck display_ack = DisplayFinishes(frame);
  EXPECT_EQ(**frame.ack, display_ack);
}

TEST_F(ExternalBeginFrameSourceWeftTest, SecondIssueDropsTheFirstFrameAndItsHeldAck) {
  ShowRoot();
  NeedBeginFrames();
  const IssuedFrame first = Issue(2);
  SinkFinishes(support_.get(), first);
  DisplayFinishes(first);  // Held: sink B is still busy with the first frame.

  // Issuing frame 3 replaces the stored callback and clears the held ack of frame 2.
  const IssuedFrame second = Issue(3);
  // B's late finish releases nothing: the held ack is gone and sink A is still in the second
  // frame.
  SinkFinishes(support_b_.get(), first);
  task_environment_.RunUntilIdle();
  // The first frame is never answered, and the second is not answered with its ack.
  EXPECT_FALSE(first.ack->has_value());
  EXPECT_FALSE(second.ack->has_value());

  SinkFinishes(support_.get(), second);
  SinkFinishes(support_b_.get(), second);
  const BeginFrameAck display_ack = DisplayFinishes(second);
  ASSERT_TRUE(second.ack->has_value());
  EXPECT_EQ(**second.ack, display_ack);
  EXPECT_FALSE(first.ack->has_value());
}

TEST_F(ExternalBeginFrameSourceWeftTest, FrameStillPendingWhenTheDisplayGoesIsNeverAnswered) {
  ShowRoot();
  NeedBeginFrames();
  // Even a forced frame is not answered at once here, because both sinks have begun it and the set
  // is not empty.
  const IssuedFrame frame = Issue(2, /*force=*/true);
  // The source now has no display. When the sinks finish, the set empties, but without a held ack
  // or a display MaybeProduceFrameCallback returns without answering.
  display_.reset();
  SinkFinishes(support_.get(), frame);
  SinkFinishes(support_b_.get(), frame);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(frame.ack->has_value());

  // Tears down in the fixture's order to show that neither the loss of the sinks nor the end of
  // the source runs the stored callback.
  support_b_.reset();
  support_.reset();
  DestroySource();
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(frame.ack->has_value());
}

}  // namespace
}  // namespace loom
