/*
 * Drives one frame-sink manager, supplied by the test base, through its services for the browser
 * and viewers: copy requests, capture targets, eviction, frame observers and video detection.
 * Callbacks and observers append what they hear to plain vectors, and the tests compare those
 * vectors after letting queued tasks run, since answers and pipe messages may arrive as tasks.
 * Some tests call the manager directly, others go through a bound remote to cover the pipe as
 * well. The video tests at the end feed surfaces with frames on mock time, so the length of a
 * video is exact and costs no real waiting.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support_test_base.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/frame_sinks/frame_sink_observer.h"
#include "loom/service/frame_sinks/video_detector.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/simple_test_tick_clock.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "testing/surfaces/fake_surface_client.h"

namespace loom::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// The discard test links the first three into one hierarchy and leaves kOutside unlinked, so that
// it can show which sinks a discard must not reach.
constexpr FrameSinkId kRoot(5, 1);
constexpr FrameSinkId kChild(5, 2);
constexpr FrameSinkId kGrandchild(5, 3);
constexpr FrameSinkId kOutside(5, 4);

// Records what the video detector tells it.
class RecordingVideoObserver : public wire::VideoDetectorObserver {
 public:
  weft::PendingRemote<wire::VideoDetectorObserver> BindNewRemote() {
    weft::PendingRemote<wire::VideoDetectorObserver> remote = receiver_.BindNewPipeAndPassRemote();
    // Losing the pipe goes into the same list as the video events, so a test can tell an observer
    // that was dropped from one that merely heard nothing.
    receiver_.set_disconnect_handler(base::BindOnce(
        [](std::vector<std::string>* events) { events->push_back("gone"); }, &events_));
    return remote;
  }
  void OnVideoActivityStarted() override { events_.push_back("started"); }
  void OnVideoActivityEnded() override { events_.push_back("ended"); }

  std::vector<std::string> events_;

 private:
  // Declared after events_ and therefore destroyed before it: the disconnect handler holds a raw
  // pointer to that vector.
  weft::Receiver<wire::VideoDetectorObserver> receiver_{this};
};

// Records the begin and finish of frames as "begin <id> <sequence>" and "finish ...".
class FrameRecorder : public FrameSinkObserver {
 public:
  void OnFrameSinkDidBeginFrame(const FrameSinkId& id, const BeginFrameArgs& args) override {
    Add("begin", id, args);
  }
  void OnFrameSinkDidFinishFrame(const FrameSinkId& id, const BeginFrameArgs& args) override {
    Add("finish", id, args);
  }

  std::vector<std::string> events_;

 private:
  // Of the frame's arguments only the sequence number is kept, so two frames that differ elsewhere
  // read the same here.
  void Add(const char* what, const FrameSinkId& id, const BeginFrameArgs& args) {
    events_.push_back(std::string(what) + " " + id.ToString() + " " +
                      std::to_string(args.frame_id.sequence_number));
  }
};

// The manager of a sink on mock time (kSinkId, from the base), with copy requests whose
// answers are recorded by tag.
class FrameSinkManagerServicesTest : public CompositorFrameSinkSupportTest {
 protected:
  // The tag tells the answers apart, as they may come in another order than the requests. The
  // callback writes through a raw pointer to answers_, so it has to run while the fixture is
  // alive.
  std::unique_ptr<CopyOutputRequest> MakeCopyRequest(int tag) {
    return std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce(
            [](std::vector<std::pair<int, bool>>* answers, int tag,
               std::unique_ptr<CopyOutputResult> result) {
              // True marks an empty result, which is how a requester learns that it gets no copy.
              answers->emplace_back(tag, result->IsEmpty());
            },
            &answers_, tag));
  }

  // Runs the queued tasks first, so an answer that was posted counts as given. The list is never
  // cleared: a later call returns the earlier answers too, which is how a request answered twice
  // would show up.
  std::vector<std::pair<int, bool>> Answers() {
    task_environment_.RunUntilIdle();
    return answers_;
  }

  std::vector<std::pair<int, bool>> answers_;
};

TEST_F(FrameSinkManagerServicesTest, CopyRequestGoesToTheSinkForItsSurfaceAndRootPass) {
  base::test::ScopedTraceRecorder trace({"loom"});
  // No frame has been submitted for this surface in the test; the request simply waits at the sink
  // until somebody takes it.
  manager_.RequestCopyOfOutput(SurfaceId(kSinkId, Id(3, 1)), MakeCopyRequest(1));
  EXPECT_EQ(trace.FindEvents("FrameSinkManagerImpl::RequestCopyOfOutput").size(), 1u);

  std::vector<PendingCopyOutputRequest> taken = support_->TakeCopyOutputRequests(Id(3, 1));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].local_surface_id, Id(3, 1));
  EXPECT_EQ(taken[0].subtree_capture_id, SubtreeCaptureId());
  // Taking moves the requests out, so a second take for the same surface finds none.
  EXPECT_THAT(support_->TakeCopyOutputRequests(Id(3, 1)), IsEmpty());
  // The request now belongs to `taken`, which lives to the end of the test. That is why tag 1 has
  // no answer here and is also missing from the list checked last.
  EXPECT_THAT(Answers(), IsEmpty());

  // A surface of a sink that does not exist gets no copy: the requester hears at once.
  manager_.RequestCopyOfOutput(SurfaceId(kOtherSinkId, Id(1, 1)), MakeCopyRequest(2));
  EXPECT_THAT(Answers(), ElementsAre(std::pair(2, true)));
}

TEST_F(FrameSinkManagerServicesTest, CopyOfASurfaceNeverDrawnIsAnsweredOnceWhenTheSinkGoes) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  manager_.RequestCopyOfOutput(SurfaceId(kSinkId, Id(5, 1)), MakeCopyRequest(7));
  ASSERT_EQ(Submit(Id(2, 1), MakeFrame()), SubmitResult::kAccepted);
  // The surface pulls the requests its sink holds for it. The one for (5, 1) is ahead of surface
  // (2, 1), so it has to stay with the sink, unanswered.
  SurfaceFor(Id(2, 1))->TakeCopyOutputRequestsFromClient();
  EXPECT_THAT(Answers(), IsEmpty());

  // With the sink goes the last chance of a copy, so the waiting request is answered as empty, and
  // exactly once.
  support_.reset();
  EXPECT_THAT(Answers(), ElementsAre(std::pair(7, true)));
}

TEST_F(FrameSinkManagerServicesTest, DiscardDropsEveryPendingCopyBelowTheSourcesRoot) {
  std::vector<std::unique_ptr<CompositorFrameSinkSupport>> supports;
  for (const FrameSinkId& id : {kRoot, kChild, kGrandchild, kOutside})
    supports.push_back(MakeSupport(id, /*is_root=*/false, nullptr));
  manager_.RegisterBeginFrameSource(&source_, kRoot);
  manager_.RegisterFrameSinkHierarchy(kRoot, kChild);
  manager_.RegisterFrameSinkHierarchy(kChild, kGrandchild);
  // Reached along two paths, and so visited twice.
  manager_.RegisterFrameSinkHierarchy(kRoot, kGrandchild);
  int tag = 0;
  // Each sink gets two requests in turn: kRoot holds tags 1 and 2, kChild 3 and 4, kGrandchild 5
  // and 6, kOutside 7 and 8.
  for (const FrameSinkId& id : {kRoot, kChild, kGrandchild, kOutside}) {
    manager_.RequestCopyOfOutput(SurfaceId(id, Id(1, 1)), MakeCopyRequest(++tag));
    // A request without a surface id fits whichever surface asks. Taking for (1, 1) from the
    // outside sink at the end therefore yields 2 requests, not 1.
    manager_.RequestCopyOfOutput(SurfaceId(id, LocalSurfaceId()), MakeCopyRequest(++tag));
  }

  // Walks down from kRoot, the sink the source is registered for. The second visit to kGrandchild
  // finds nothing left, so tags 5 and 6 appear once each.
  manager_.DiscardPendingCopyOfOutputRequests(&source_);
  EXPECT_THAT(Answers(), ElementsAre(std::pair(1, true), std::pair(2, true), std::pair(3, true),
                                     std::pair(4, true), std::pair(5, true), std::pair(6, true)));
  // The sink outside the tree keeps its requests.
  EXPECT_EQ(supports[3]->TakeCopyOutputRequests(Id(1, 1)).size(), 2u);
  manager_.UnregisterBeginFrameSource(&source_);
}

TEST_F(FrameSinkManagerServicesTest, CaptureTargetsResolveToSinks) {
  const base::Token crop_id(1, 2);
  std::unique_ptr<CompositorFrameSinkSupport> other =
      MakeSupport(kOtherSinkId, /*is_root=*/false, nullptr);
  // Both sinks draw a frame holding the crop region.
  for (CompositorFrameSinkSupport* support : {support_.get(), other.get()}) {
    const LocalSurfaceId id(1, 1, base::UnguessableToken::Create());
    CompositorFrame frame = MakeFrame();
    frame.metadata.capture_bounds.Set(crop_id, gfx::Rect(1, 1, 10, 10));
    ASSERT_EQ(support->MaybeSubmitCompositorFrame(id, std::move(frame), std::nullopt, 0, {}),
              SubmitResult::kAccepted);
    Surface* surface = surface_manager_.GetSurfaceForId(SurfaceId(support->frame_sink_id(), id));
    // Reports the active frame as drawn by hand, with some damage, so that each sink counts as
    // having drawn its crop region.
    support->OnSurfaceAggregatedDamage(surface, id, surface->GetActiveFrame(),
                                       gfx::Rect(0, 0, 5, 5), base::TimeTicks());
  }

  struct Case {
    const char* what;
    VideoCaptureTarget target;
    // Null means that the target resolves to no sink.
    CapturableFrameSink* expected;
  };
  // With a crop id the region decides, not the sink named beside it: the third target names
  // kOtherSinkId, yet support_ is expected because both sinks hold the region and the search takes
  // the first by id. An unknown crop id gives null even though kSinkId exists, so there is no
  // falling back to the named sink.
  const Case cases[] = {
      {"whole sink", VideoCaptureTarget(kOtherSinkId), other.get()},
      {"subtree", VideoCaptureTarget(kSinkId, SubtreeCaptureId(4)), support_.get()},
      {"crop id, first sink by id", VideoCaptureTarget(kOtherSinkId, crop_id), support_.get()},
      {"unknown crop id", VideoCaptureTarget(kSinkId, base::Token(9, 9)), nullptr},
      {"invalid sink", VideoCaptureTarget(FrameSinkId()), nullptr},
      {"sink without support", VideoCaptureTarget(FrameSinkId(9, 9)), nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(manager_.FindCapturableFrameSink(c.target), c.expected) << c.what;
}

TEST_F(FrameSinkManagerServicesTest, CapturerOfACropRegionLetsGoOfTheSinkItFoundThere) {
  const base::Token crop_id(1, 2);
  std::unique_ptr<CompositorFrameSinkSupport> other =
      MakeSupport(kOtherSinkId, /*is_root=*/false, nullptr);
  const LocalSurfaceId id(1, 1, base::UnguessableToken::Create());
  CompositorFrame frame = MakeFrame();
  // Only the other sink gets the region here, so there is a single sink the capturer can find.
  frame.metadata.capture_bounds.Set(crop_id, gfx::Rect(1, 1, 10, 10));
  ASSERT_EQ(other->MaybeSubmitCompositorFrame(id, std::move(frame), std::nullopt, 0, {}),
            SubmitResult::kAccepted);
  Surface* surface = surface_manager_.GetSurfaceForId(SurfaceId(kOtherSinkId, id));
  other->OnSurfaceAggregatedDamage(surface, id, surface->GetActiveFrame(), gfx::Rect(0, 0, 5, 5),
                                   base::TimeTicks());

  // The target names the other sink's neighbour; the crop region is found on the other sink.
  weft::Remote<wire::FrameSinkManager> browser;
  manager_.BindAndSetClient(browser.BindNewPipeAndPassReceiver(), nullptr, {});
  weft::Remote<wire::FrameSinkVideoCapturer> capturer;
  browser->CreateVideoCapturer(capturer.BindNewPipeAndPassReceiver());
  capturer->ChangeTarget(VideoCaptureTarget(kSinkId, crop_id), 1);
  // A bare pipe stands in for the consumer. The capturer gets one end; the test keeps handle1,
  // whose peer closes once the capturer lets go of its end.
  weft::MessagePipe consumer = weft::WeftCreateMessagePipe();
  capturer->Start(weft::PendingRemote<wire::FrameSinkVideoConsumer>(std::move(consumer.handle0), 0),
                  wire::BufferFormatPreference::kDefault);
  // The calls above travel through pipes, so nothing has reached the manager or the capturer until
  // the tasks run.
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(other->IsVideoCaptureStarted());
  EXPECT_FALSE(support_->IsVideoCaptureStarted());

  // The sink it captures goes although the target's id stays registered; the capturer must not
  // keep it, nor touch it when it goes itself.
  other.reset();
  // Closing the client's end brings the capturer down after its sink has gone. The closed consumer
  // pipe below proves that it really went.
  capturer.reset();
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(consumer.handle1.get()->IsPeerClosed());
}

TEST_F(FrameSinkManagerServicesTest, EvictionReachesTheSinksThatExist) {
  ASSERT_EQ(Submit(Id(1, 1), MakeFrame()), SubmitResult::kAccepted);
  // The sink that does not exist comes first in the list, so the test also shows that it does not
  // stop the entry after it.
  manager_.EvictSurfaces({SurfaceId(kOtherSinkId, Id(4, 1)), SurfaceId(kSinkId, Id(2, 1))});
  EXPECT_TRUE(support_->IsEvicted(Id(2, 1)));
  EXPECT_FALSE(support_->IsEvicted(Id(3, 1)));
  // Evicting (2, 1) covers the older (1, 1) that was active, so the sink has no activated surface
  // left, while the newer (3, 1) above is not evicted.
  EXPECT_FALSE(support_->last_activated_surface_id().is_valid());
}

TEST_F(FrameSinkManagerServicesTest, ObserversHearEveryFrameThatBeginsAndFinishes) {
  FrameRecorder first, second;
  manager_.AddObserver(&first);
  manager_.AddObserver(&second);
  support_->SetBeginFrameSource(&source_);
  support_->SetNeedsBeginFrame(true);
  const BeginFrameArgs args = TickAfter();
  support_->DidNotProduceFrame(BeginFrameAck(args, /*has_damage=*/false));
  // Told to the manager directly, for a sink this test creates no support for: observers hear of
  // it all the same. Being the last report, it must be the last event of both recorders.
  manager_.DidFinishFrame(kOtherSinkId, args);

  const std::string sequence = std::to_string(args.frame_id.sequence_number);
  for (const FrameRecorder* recorder : {&first, &second}) {
    EXPECT_THAT(recorder->events_, Contains("begin " + kSinkId.ToString() + " " + sequence));
    EXPECT_EQ(recorder->events_.back(), "finish " + kOtherSinkId.ToString() + " " + sequence);
  }
  EXPECT_EQ(first.events_, second.events_);
  support_->SetBeginFrameSource(nullptr);
  // The manager was given the addresses of two locals, so both are taken out before they leave
  // scope.
  manager_.RemoveObserver(&second);
  manager_.RemoveObserver(&first);
}

TEST_F(FrameSinkManagerServicesTest, SandboxedThreadIdsAreNeverVerified) {
  // Sets of none, one and two ids: even the empty set, where there is nothing to disprove, must
  // not pass as verified.
  for (const base::flat_set<int32_t>& ids :
       {base::flat_set<int32_t>(), base::flat_set<int32_t>{1}, base::flat_set<int32_t>{2, 3}})
    EXPECT_FALSE(manager_.VerifySandboxedThreadIds(ids)) << ids.size();
}

TEST_F(FrameSinkManagerServicesTest, CapturersAndBackBuffersWithoutADisplayLeaveThePipeUsable) {
  // Created before the pipes are bound, so that it covers all messages of the test.
  weft::test::ValidationErrorRecorder errors;
  weft::Remote<wire::FrameSinkManager> browser;
  manager_.BindAndSetClient(browser.BindNewPipeAndPassReceiver(), nullptr, {});
  weft::MessagePipe capturer = weft::WeftCreateMessagePipe();
  browser->CreateVideoCapturer(
      weft::PendingReceiver<wire::FrameSinkVideoCapturer>(std::move(capturer.handle0)));
  // A sink that is no display's root has no back buffer to cache; its eviction still replies.
  browser->CacheBackBuffer(1, kSinkId);
  bool replied = false;
  // The reply sets the flag, which shows that the eviction was handled although nothing had been
  // cached under id 1.
  browser->EvictBackBuffer(1, base::BindOnce([](bool* replied) { *replied = true; }, &replied));
  task_environment_.RunUntilIdle();

  // The capturer lives as long as its client's pipe; the browser's stays open.
  EXPECT_FALSE(capturer.handle1.get()->IsPeerClosed());
  EXPECT_TRUE(replied);
  EXPECT_TRUE(errors.reports().empty());
  EXPECT_TRUE(browser.is_connected());
}

// Surfaces of any sink drawn with large damage at video rate.
class FrameSinkManagerVideoDetectorTest : public FrameSinkManagerServicesTest {
 protected:
  static constexpr gfx::Size kFrameSize{1000, 800};

  // Draws a new surface of the sink with large damage every 10 ms for `duration`.
  void PlayVideo(const FrameSinkId& sink_id, base::TimeDelta duration) {
    // A new parent number and token for each call, so a second video of the same sink never reuses
    // an earlier surface.
    const LocalSurfaceId id(next_parent_++, 1, base::UnguessableToken::Create());
    Surface* surface = surface_manager_
                           .CreateSurface(surface_client_.GetWeakPtr(),
                                          SurfaceInfo(SurfaceId(sink_id, id), 1, kFrameSize))
                           .surface;
    const base::TimeTicks end = task_environment_.NowTicks() + duration;
    // Draws first and advances afterwards, stopping before the clock would pass `end`. A duration
    // of 30 ms gives frames at 0, 10, 20 and 30 ms, with the clock left at 30; 25 ms gives frames
    // at 0, 10 and 20.
    for (;;) {
      CompositorFrame frame = CompositorFrameBuilder(kFrameSize).Build();
      frame.metadata.may_contain_video = true;
      // The index grows across calls and surfaces, starting at 1. A failed assertion here leaves
      // only this helper, not the calling test.
      ASSERT_EQ(surface->QueueFrame(std::move(frame), ++frame_index_, base::ScopedClosureRunner()),
                Surface::QueueFrameResult::kAcceptedActive);
      surface_manager_.SurfaceWillBeDrawn(surface);
      if (task_environment_.NowTicks() + kUpdateInterval > end) break;
      task_environment_.AdvanceClock(kUpdateInterval);
    }
    // Delivers what the detector sent to its observers over their pipes, so callers can check
    // events_ straight away.
    task_environment_.RunUntilIdle();
  }

  // No frame is drawn while this time passes, so a running video counts as ended afterwards.
  void WaitForTheEnd() { task_environment_.FastForwardBy(VideoDetector::kVideoTimeout); }

  static constexpr base::TimeDelta kUpdateInterval = base::Milliseconds(10);
  FakeSurfaceClient surface_client_;
  uint32_t next_parent_ = 1;
  uint64_t frame_index_ = 0;
};

TEST_F(FrameSinkManagerVideoDetectorTest, DetectorWatchesTheSinksRegisteredBeforeAndAfterIt) {
  constexpr FrameSinkId kBefore(6, 1), kAfter(6, 2), kNever(6, 3);
  manager_.RegisterFrameSinkId(kBefore, false);
  RecordingVideoObserver first;
  manager_.AddVideoDetectorObserver(first.BindNewRemote());
  manager_.RegisterFrameSinkId(kAfter, false);

  // Long enough to count as video, but the sink was never registered, so the detector does not
  // watch it.
  PlayVideo(kNever, VideoDetector::kMinVideoDuration);
  EXPECT_THAT(first.events_, IsEmpty());
  PlayVideo(kBefore, VideoDetector::kMinVideoDuration);
  EXPECT_THAT(first.events_, ElementsAre("started"));
  // A later observer shares the detector and hears the current state.
  RecordingVideoObserver second;
  manager_.AddVideoDetectorObserver(second.BindNewRemote());
  task_environment_.RunUntilIdle();
  EXPECT_THAT(second.events_, ElementsAre("started"));
  WaitForTheEnd();

  PlayVideo(kAfter, VideoDetector::kMinVideoDuration);
  WaitForTheEnd();
  EXPECT_THAT(first.events_, ElementsAre("started", "ended", "started", "ended"));
  // The second observer joined in the middle of the first video. The state it was told on joining
  // takes the place of the start it missed, which makes the two lists equal.
  EXPECT_EQ(second.events_, first.events_);

  manager_.InvalidateFrameSinkId(kAfter);
  PlayVideo(kAfter, VideoDetector::kMinVideoDuration);
  // Still the two starts and two ends from before: once its id is invalidated, a sink is no longer
  // watched.
  EXPECT_EQ(first.events_.size(), 4u);
}

TEST_F(FrameSinkManagerVideoDetectorTest, DetectorOnAGivenClockReplacesTheFirst) {
  constexpr FrameSinkId kSink(6, 1);
  manager_.RegisterFrameSinkId(kSink, false);
  RecordingVideoObserver first;
  manager_.AddVideoDetectorObserver(first.BindNewRemote());

  // A clock that stands still never sees three seconds of video.
  base::SimpleTestTickClock frozen;
  frozen.SetNowTicks(task_environment_.NowTicks());
  // Replacing the detector drops the observers of the old one, so the first hears "gone" and
  // nothing else. The second has to be added after this to reach the new detector.
  ASSERT_NE(manager_.CreateVideoDetectorForTesting(&frozen, nullptr), nullptr);
  RecordingVideoObserver second;
  manager_.AddVideoDetectorObserver(second.BindNewRemote());
  // Twice the length needed on the task environment's clock, but no time at all on the frozen
  // clock the detector reads.
  PlayVideo(kSink, 2 * VideoDetector::kMinVideoDuration);
  EXPECT_THAT(first.events_, ElementsAre("gone"));
  EXPECT_THAT(second.events_, IsEmpty());
}

}  // namespace
}  // namespace loom::test
