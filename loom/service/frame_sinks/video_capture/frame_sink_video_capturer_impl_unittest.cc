/*
 * Tests the capturer through its wire methods and sink callbacks, with a recording sink, a manager
 * that resolves targets to that sink, and mock time. The first tests check lifecycle, settings and
 * the decision to capture, mostly by the order of sink events and the oracle's next frame number.
 * The delivery tests go further: a start or damage queues copy requests in the sink, the test
 * answers or fails them in an order it picks, and a consumer records the frames that reach it over
 * a pipe. Tasks must be run before pipe messages and disconnects are seen.
 */
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "platform/base/memory/platform_shared_memory_region.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/test/metrics/histogram_tester.h"
#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/copy_output/blit_request.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/buffer_format_util.h"
#include "platform/media/base/video_util.h"
#include "platform/media/capture/video_capture_oracle.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_info.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "testing/media/fake_renderable_gpu_memory_buffer_context.h"

namespace loom {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records what a capturer does to it, with the capturer's started state at attach and detach.
class RecordingSink : public CapturableFrameSink {
 public:
  const FrameSinkId& GetFrameSinkId() const override { return id_; }
  // Asking the client for its state here shows whether a capture carried over to this sink, which
  // SetResolvedTarget does not announce by a start event.
  void AttachCaptureClient(Client* client) override {
    events.push_back(std::string("attach") + (client->IsVideoCaptureStarted() ? " started" : ""));
  }
  void DetachCaptureClient(Client* client) override {
    events.push_back(std::string("detach") + (client->IsVideoCaptureStarted() ? " started" : ""));
  }
  gfx::Rect GetCopyOutputRequestRegion(const VideoCaptureSubTarget& sub_target) const override {
    // A monostate sub-target stands for the whole frame, so setting frame_region lets a subtree's
    // region lie partly outside the frame's. Other sub-targets get region in either case.
    if (frame_region && std::holds_alternative<std::monostate>(sub_target)) return *frame_region;
    return region;
  }
  void OnClientCaptureStarted() override { events.push_back("start"); }
  void OnClientCaptureStopped() override { events.push_back("stop"); }
  // The requests are held and not answered, so the test decides when each copy finishes and in
  // which order.
  void RequestCopyOfOutput(PendingCopyOutputRequest pending) override {
    requests.push_back(std::move(pending.copy_output_request));
  }
  const CompositorFrameMetadata* GetLastActivatedFrameMetadata() const override {
    // Null tells the capturer that there is no frame to copy, which is how the tests imitate an
    // evicted surface.
    return metadata ? &*metadata : nullptr;
  }

  // What was called, in order. Tests compare the whole list, so an extra or missing call fails
  // them too.
  std::vector<std::string> events;
  // Copy requests not yet answered, in the order they came.
  std::vector<std::unique_ptr<CopyOutputRequest>> requests;
  // Empty until a test sets it. Tests that check events alone leave it and metadata unset, so
  // starting a capture makes no copy request.
  gfx::Rect region;
  // The whole frame's region when it differs from `region`.
  std::optional<gfx::Rect> frame_region;
  // Absent while the sink shows nothing (its surface was evicted, say).
  std::optional<CompositorFrameMetadata> metadata;

 private:
  const FrameSinkId id_{1, 1};
};

// Hands out fake GPU contexts over shared memory.
class FakeContextProvider : public GmbVideoFramePoolContextProvider {
 public:
  // The callback is ignored, so the fake never reports a lost context. Counting the calls shows
  // when the NV12 pool is built.
  std::unique_ptr<media::RenderableGpuMemoryBufferVideoFramePool::Context> CreateContext(
      base::OnceClosure) override {
    ++contexts_;
    return std::make_unique<media::FakeRenderableGpuMemoryBufferContext>(
        std::make_shared<media::FakeRenderableGpuMemoryBufferContext::Record>());
  }
  int contexts_ = 0;
};

// Resolves every target to `sink`, and destroys the capturer it is told of.
class FakeManager : public FrameSinkVideoCapturerManager {
 public:
  CapturableFrameSink* FindCapturableFrameSink(const VideoCaptureTarget& target) const override {
    // Recorded so that a test can tell a lookup from a target change that needed none; mutable
    // because the lookup is const.
    asked_for.push_back(target);
    return sink;
  }
  void OnCapturerConnectionLost(FrameSinkVideoCapturerImpl* lost) override {
    ASSERT_EQ(lost, capturer.get());
    // This destroys the capturer from inside its own OnConnectionLost, the hardest case the
    // capturer has to allow for.
    capturer.reset();
  }

  CapturableFrameSink* sink = nullptr;
  mutable std::vector<VideoCaptureTarget> asked_for;
  // Owned here so that the connection-lost call can destroy it. Tests also reset it by hand when
  // something the capturer points to is about to go out of scope.
  std::unique_ptr<FrameSinkVideoCapturerImpl> capturer;
};

// Holds one capturer with its manager, sink and mock clock. The sink here has no region and no
// metadata, so tests that want captures must set both and name a target.
class FrameSinkVideoCapturerImplTest : public testing::Test {
 protected:
  FrameSinkVideoCapturerImplTest() { MakeCapturer(nullptr); }

  void MakeCapturer(GmbVideoFramePoolContextProvider* provider, bool log_to_consumer = false) {
    auto oracle = std::make_unique<media::VideoCaptureOracle>(true);
    // Taken before the oracle is moved into the capturer. It is valid just as long as that
    // capturer lives and is replaced with each MakeCapturer call.
    oracle_ = oracle.get();
    remote_.reset();
    // The new capturer is built before the assignment destroys the old one. It starts without a
    // target, so a test that calls this must name its target again.
    manager_.capturer = std::make_unique<FrameSinkVideoCapturerImpl>(
        &manager_, provider, remote_.BindNewPipeAndPassReceiver(), std::move(oracle),
        log_to_consumer);
  }

  // Must not be called after manager_.capturer was reset, since it dereferences the pointer
  // unchecked.
  FrameSinkVideoCapturerImpl& capturer() { return *manager_.capturer; }
  static weft::PendingRemote<wire::FrameSinkVideoConsumer> NewConsumer() {
    // The other end of the pipe closes when this function returns, so the consumer is already
    // gone. Running tasks would let the capturer notice and stop; tests that use it do not run
    // tasks while the capture is meant to last.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    return weft::PendingRemote<wire::FrameSinkVideoConsumer>(std::move(pipe.handle0), 0);
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  // Declared before manager_ and so destroyed after it: the capturer's destructor still calls into
  // the sink to stop and detach.
  RecordingSink sink_;
  FakeManager manager_;
  weft::Remote<wire::FrameSinkVideoCapturer> remote_;
  media::VideoCaptureOracle* oracle_ = nullptr;
};

// The first start has no sink to tell, so attaching during it records "attach started". The second
// start ends the first capture, giving "stop" and "start". Of the two stops one is recorded, and
// the last detach happens with the capture still running.
TEST_F(FrameSinkVideoCapturerImplTest, StartsAndStopsAreCountedOnceOnTheResolvedSink) {
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().SetResolvedTarget(&sink_);
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().Stop();
  capturer().Stop();
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().OnTargetWillGoAway();
  EXPECT_THAT(sink_.events,
              ElementsAre("attach started", "stop", "start", "stop", "start", "detach started"));
  EXPECT_EQ(capturer().resolved_target(), nullptr);
}

TEST_F(FrameSinkVideoCapturerImplTest, ChangeTargetAsksTheManagerAndANullTargetDetaches) {
  EXPECT_FALSE(capturer().requested_target());
  manager_.sink = &sink_;
  const VideoCaptureTarget target(FrameSinkId(1, 1), SubtreeCaptureId(3));
  capturer().ChangeTarget(target, 1);
  // The manager is asked once with the target as given, subtree id included.
  EXPECT_THAT(manager_.asked_for, ElementsAre(target));
  EXPECT_EQ(capturer().requested_target(), target);
  EXPECT_EQ(capturer().resolved_target(), &sink_);

  capturer().ChangeTarget(std::nullopt, 2);
  // Still one lookup: a null target is resolved without asking the manager.
  EXPECT_EQ(manager_.asked_for.size(), 1u);
  EXPECT_FALSE(capturer().requested_target());
  EXPECT_THAT(sink_.events, ElementsAre("attach", "detach"));
}

// The sink must hear of the stop while it is still attached, and the detach must no longer report
// a started capture.
TEST_F(FrameSinkVideoCapturerImplTest, DestructionWhileStartedStopsThenDetaches) {
  capturer().SetResolvedTarget(&sink_);
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  manager_.capturer.reset();
  EXPECT_THAT(sink_.events, ElementsAre("attach", "start", "stop", "detach"));
}

TEST_F(FrameSinkVideoCapturerImplTest, ClosingThePipeTellsTheManager) {
  capturer().SetResolvedTarget(&sink_);
  remote_.reset();
  // The closed pipe is noticed when tasks run; the manager is then told and destroys the capturer.
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.capturer, nullptr);
  // No capture was started, so the destructor's Stop leaves no event between attach and detach.
  EXPECT_THAT(sink_.events, ElementsAre("attach", "detach"));
}

// Also shows that the GPU-memory-buffer preference is accepted with the default I420 format, since
// Start checks the preference for NV12 alone.
TEST_F(FrameSinkVideoCapturerImplTest, WithoutATargetNothingIsTold) {
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  capturer().Stop();
  capturer().OnTargetWillGoAway();
  manager_.capturer.reset();
  EXPECT_THAT(sink_.events, IsEmpty());
}

// A consumer whose messages the test reads off the pipe.
struct Consumer {
  Consumer() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    remote = weft::PendingRemote<wire::FrameSinkVideoConsumer>(std::move(pipe.handle0), 0);
    // This end is kept as a bare handle, so messages stay in the pipe until Names reads them and
    // nothing is answered.
    peer = std::move(pipe.handle1);
  }
  // The ordinals of the messages received so far.
  std::vector<uint32_t> Names() {
    std::vector<uint32_t> names;
    weft::Message message;
    // The predicate accepts whatever is next, so the loop drains the pipe. A second call returns
    // just the messages that came after the first.
    while (peer.get()->TakeMessageIf([](const weft::Message&) { return true; }, &message))
      names.push_back(message.name());
    return names;
  }

  weft::PendingRemote<wire::FrameSinkVideoConsumer> remote;
  weft::ScopedMessagePipeHandle peer;
};

// Compared with Names where the single message expected is the one Stop sends to a bound consumer.
constexpr uint32_t kOnStopped = 0x53E09158;

TEST_F(FrameSinkVideoCapturerImplTest, FormatsOutsideI420ArgbAndNv12ChangeNothing) {
  // The rows run in order on one capturer, so a refused row must show the format left by the row
  // before it: the first two keep the initial I420. The last row switches back from ARGB.
  const struct {
    media::VideoPixelFormat format;
    media::VideoPixelFormat result;
    bool refused;
  } cases[] = {
      {media::PIXEL_FORMAT_YV12, media::PIXEL_FORMAT_I420, true},
      // Without a context provider NV12 cannot be made: refused, not a crash at first capture.
      {media::PIXEL_FORMAT_NV12, media::PIXEL_FORMAT_I420, true},
      {media::PIXEL_FORMAT_ARGB, media::PIXEL_FORMAT_ARGB, false},
      {media::PIXEL_FORMAT_I420, media::PIXEL_FORMAT_I420, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(media::VideoPixelFormatToString(c.format));
    // A fresh capture for each row, so that an error logged by an earlier row is not found again.
    base::test::ScopedLogCapture log;
    capturer().SetFormat(c.format);
    EXPECT_EQ(capturer().pixel_format(), c.result);
    EXPECT_EQ(log.Contains("Invalid pixel format: Only I420, ARGB & NV12 formats are supported."),
              c.refused);
  }
}

TEST_F(FrameSinkVideoCapturerImplTest, Nv12NeedsItsPoolAndTheGpuMemoryBufferPreference) {
  FakeContextProvider provider;
  MakeCapturer(&provider);
  capturer().SetResolvedTarget(&sink_);
  capturer().SetFormat(media::PIXEL_FORMAT_NV12);
  EXPECT_EQ(capturer().pixel_format(), media::PIXEL_FORMAT_NV12);
  // The context is made when the format is set, before a start, because the NV12 pool is built
  // there.
  EXPECT_EQ(provider.contexts_, 1);

  base::test::ScopedLogCapture log;
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  // A refused start must leave the capturer stopped, so that the next one with the right
  // preference works without a Stop between them.
  EXPECT_FALSE(capturer().IsVideoCaptureStarted());
  EXPECT_TRUE(log.Contains("NV12 capture needs the GPU-memory-buffer preference."));
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  EXPECT_TRUE(capturer().IsVideoCaptureStarted());
  // A started capture keeps its pool.
  capturer().SetFormat(media::PIXEL_FORMAT_I420);
  // The switch to I420 just before is allowed during a capture, but the way back is not: NV12 is
  // refused while a capture is started, and the format stays I420.
  capturer().SetFormat(media::PIXEL_FORMAT_NV12);
  EXPECT_EQ(capturer().pixel_format(), media::PIXEL_FORMAT_I420);
}

TEST_F(FrameSinkVideoCapturerImplTest, ResolutionConstraintsWithinTheLimits) {
  // Each refused row breaks one rule: a zero minimum width, a maximum width at the limit, a
  // maximum height at the limit, and a minimum width above the maximum. Together with the accepted
  // row, 32768 is shown to be the first size refused.
  const struct {
    gfx::Size min_size;
    gfx::Size max_size;
    bool accepted;
  } cases[] = {
      {gfx::Size(0, 10), gfx::Size(640, 480), false},
      {gfx::Size(10, 10), gfx::Size(32768, 480), false},
      {gfx::Size(10, 10), gfx::Size(640, 32768), false},
      {gfx::Size(700, 10), gfx::Size(640, 480), false},
      {gfx::Size(10, 10), gfx::Size(32767, 32767), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.min_size.ToString() + " " + c.max_size.ToString());
    base::test::ScopedLogCapture log;
    capturer().SetResolutionConstraints(c.min_size, c.max_size, false);
    // The text must carry both sizes as they were passed in, and it must be missing when the pair
    // is accepted.
    EXPECT_EQ(log.Contains("Invalid resolutions constraints: " + c.min_size.ToString() +
                           " must not be greater than " + c.max_size.ToString() +
                           "; and also within media::limits."),
              !c.accepted);
  }
}

TEST_F(FrameSinkVideoCapturerImplTest, MinCapturePeriodIsAtLeastOneMillisecond) {
  // On a coarse clock the floor would be 33333 microseconds, and the first expectation below would
  // not hold.
  ASSERT_TRUE(base::TimeTicks::IsHighResolution());
  capturer().SetMinCapturePeriod(base::TimeDelta());
  EXPECT_EQ(oracle_->min_capture_period(), base::Milliseconds(1));
  // 40000 microseconds lies above both floors, so it must reach the oracle unchanged.
  capturer().SetMinCapturePeriod(base::Microseconds(40000));
  EXPECT_EQ(oracle_->min_capture_period(), base::Microseconds(40000));
}

TEST_F(FrameSinkVideoCapturerImplTest, RefreshOfAnEvictedSinkRetriesInsteadOfCapturing) {
  sink_.region = gfx::Rect(64, 48);
  manager_.sink = &sink_;
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  Consumer consumer;
  capturer().Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
  // The sink has a region but no metadata, so the refresh made by Start cannot capture. It must
  // arm the retry timer and leave the oracle's frame number at 0.
  EXPECT_TRUE(capturer().IsRefreshTimerRunningForTesting());
  EXPECT_EQ(oracle_->next_frame_number(), 0);

  // The sink shows a frame again: the retry captures it.
  sink_.metadata.emplace();
  // One maximal refresh delay is enough for the retry to fire. The capture then made leaves the
  // timer idle.
  task_environment_.FastForwardBy(FrameSinkVideoCapturerImpl::kMaxRefreshDelay);
  EXPECT_EQ(oracle_->next_frame_number(), 1);
  EXPECT_FALSE(capturer().IsRefreshTimerRunningForTesting());
}

TEST_F(FrameSinkVideoCapturerImplTest, FirstFrameThatCannotBeReservedStopsTheCapture) {
  sink_.region = gfx::Rect(64, 48);
  sink_.metadata.emplace();
  manager_.sink = &sink_;
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  Consumer consumer;
  base::test::ScopedLogCapture log;
  {
    // The failure lasts for the Start call, in which the first frame is reserved.
    base::ScopedSharedMemoryCreateFailureForTesting failure;
    capturer().Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
  }
  EXPECT_FALSE(capturer().IsVideoCaptureStarted());
  EXPECT_TRUE(log.Contains("Unable to allocate frame for first frame capture: OOM?"));
  task_environment_.RunUntilIdle();
  // OnStopped is the sole message: the failure happens inside Start, after the consumer was bound,
  // so Stop can still tell it.
  EXPECT_EQ(consumer.Names(), std::vector<uint32_t>{kOnStopped});
  EXPECT_THAT(sink_.events, ElementsAre("attach", "start", "stop"));
}

// Damage events one after another on mock time: whether each becomes a capture and whether the
// retry timer is left armed.
TEST_F(FrameSinkVideoCapturerImplTest, DecisionLadderOnDamage) {
  // The start captures one frame, which sets the time the first step is measured from. Later steps
  // depend on those before them.
  sink_.region = gfx::Rect(64, 48);
  sink_.metadata.emplace();
  manager_.sink = &sink_;
  // A subtree: its region may fall outside the frame's.
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1), SubtreeCaptureId(3)), 1);
  Consumer consumer;
  capturer().Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
  ASSERT_EQ(oracle_->next_frame_number(), 1);

  // Each row gives the time since the last step, the regions the sink reports and what must
  // follow. At 5 ms the oracle refuses the damage and a retry is armed; at 50 ms more it captures.
  // An empty region arms no retry, whereas a region outside the frame, 64x48 against 32x32, does.
  // The last row shows that a change of size does not stop captures.
  const struct {
    const char* what;
    base::TimeDelta after;
    std::optional<gfx::Rect> frame_region;
    gfx::Rect region;
    bool captured;
    bool retrying;
    // The trace event the step leaves, if any.
    const char* trace;
  } steps[] = {
      {"within the minimum period", base::Milliseconds(5), std::nullopt, gfx::Rect(64, 48), false,
       true, "FpsRateLimited"},
      {"after the minimum period", base::Milliseconds(50), std::nullopt, gfx::Rect(64, 48), true,
       false, "Capture"},
      {"empty region waits for the next event", base::Milliseconds(50), std::nullopt, gfx::Rect(),
       false, false, nullptr},
      {"capture region outside the frame", base::Milliseconds(50), gfx::Rect(32, 32),
       gfx::Rect(64, 48), false, true, nullptr},
      {"a new size", base::Milliseconds(50), std::nullopt, gfx::Rect(80, 60), true, false,
       "Capture"},
  };
  base::test::ScopedTraceRecorder traces({"gpu.capture"});
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Events of the step before are cleared, so the count of one below belongs to this step.
    traces.Clear();
    task_environment_.AdvanceClock(step.after);
    sink_.frame_region = step.frame_region;
    sink_.region = step.region;
    // Read after the clock has moved, so that the difference below counts the damage event alone.
    const int before = oracle_->next_frame_number();
    capturer().OnFrameDamaged(gfx::Size(64, 48), gfx::Rect(10, 10), base::TimeTicks::Now(),
                              *sink_.metadata);
    EXPECT_EQ(oracle_->next_frame_number(), before + (step.captured ? 1 : 0));
    EXPECT_EQ(capturer().IsRefreshTimerRunningForTesting(), step.retrying);
    // Rows without a trace name make no claim about which events were recorded.
    if (step.trace) {
      EXPECT_EQ(traces.FindEvents(step.trace).size(), 1u);
    }
  }
  // The refusals in the ladder must not have ended the capture.
  EXPECT_TRUE(capturer().IsVideoCaptureStarted());
}

TEST_F(FrameSinkVideoCapturerImplTest, ConsumerThatGoesStopsTheCapture) {
  capturer().SetResolvedTarget(&sink_);
  Consumer consumer;
  capturer().Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(capturer().IsVideoCaptureStarted());
  // Closing the consumer's end triggers the disconnect handler set in Start, which is Stop. The
  // capturer stays attached, so the sink sees a stop and no detach.
  consumer.peer.reset();
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(capturer().IsVideoCaptureStarted());
  EXPECT_THAT(sink_.events, ElementsAre("attach", "start", "stop"));
}

TEST_F(FrameSinkVideoCapturerImplTest, LaterFrameThatCannotBeReservedIsRetried) {
  sink_.region = gfx::Rect(64, 48);
  sink_.metadata.emplace();
  manager_.sink = &sink_;
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  Consumer consumer;
  capturer().Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
  ASSERT_EQ(oracle_->next_frame_number(), 1);

  // A larger source needs a larger buffer, which cannot be had.
  sink_.region = gfx::Rect(640, 480);
  // Past the minimum period, so that the failed reservation is what prevents the capture and not
  // the rate limit.
  task_environment_.AdvanceClock(base::Milliseconds(50));
  {
    base::ScopedSharedMemoryCreateFailureForTesting failure;
    capturer().OnFrameDamaged(gfx::Size(640, 480), gfx::Rect(640, 480), base::TimeTicks::Now(),
                              *sink_.metadata);
  }
  // The oracle's number has not moved, so the failed attempt is not counted as a frame. Unlike a
  // failed first frame, it leaves the capture running with a retry armed.
  EXPECT_EQ(oracle_->next_frame_number(), 1);
  EXPECT_TRUE(capturer().IsVideoCaptureStarted());
  EXPECT_TRUE(capturer().IsRefreshTimerRunningForTesting());
  // The allocation failure has ended with its scope, so the retry can reserve the larger frame.
  task_environment_.FastForwardBy(FrameSinkVideoCapturerImpl::kMaxRefreshDelay);
  EXPECT_EQ(oracle_->next_frame_number(), 2);
}

TEST_F(FrameSinkVideoCapturerImplTest, SecondStartStopsTheFirstConsumer) {
  Consumer first;
  Consumer second;
  capturer().Start(std::move(first.remote), wire::BufferFormatPreference::kDefault);
  capturer().Start(std::move(second.remote), wire::BufferFormatPreference::kDefault);
  task_environment_.RunUntilIdle();
  // The first consumer gets its stop message and then a closed pipe.
  EXPECT_EQ(first.Names(), std::vector<uint32_t>{kOnStopped});
  EXPECT_TRUE(first.peer.get()->IsPeerClosed());
  // No target was named, so there is nothing to capture and the second consumer has no message
  // yet.
  EXPECT_THAT(second.Names(), IsEmpty());
  EXPECT_TRUE(capturer().IsVideoCaptureStarted());
}

// A copy whose every reader fills the whole result rect of its planes with `value`, whatever the
// format asked, and notes in `reads` which plane layout it was read as: a reader picked for
// the wrong frame format would write outside the frame.
class FilledResult : public CopyOutputResult {
 public:
  FilledResult(Format format, const gfx::Rect& rect, uint8_t value, std::vector<Format>* reads,
               Destination destination = Destination::kSystemMemory)
      : CopyOutputResult(format, destination, rect, false), value_(value), reads_(reads) {}

  bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                      int uv_out_stride) const override {
    reads_->push_back(Format::NV12_PLANES);
    Fill(y_out, y_out_stride, rect().width(), rect().height());
    // NV12 interleaves its two chroma channels, so a row holds two bytes for each pair of columns,
    // with odd sizes rounded up. A 5x3 rect gives 6 bytes in each of 2 rows.
    Fill(uv_out, uv_out_stride, (rect().width() + 1) / 2 * 2, (rect().height() + 1) / 2);
    return true;
  }

  bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                      uint8_t* v_out, int v_out_stride) const override {
    reads_->push_back(Format::I420_PLANES);
    const int width = rect().width();
    const int height = rect().height();
    Fill(y_out, y_out_stride, width, height);
    // Each I420 chroma plane has half the width and height, rounded up, so a 5x3 rect gives 3
    // bytes in each of 2 rows.
    Fill(u_out, u_out_stride, (width + 1) / 2, (height + 1) / 2);
    Fill(v_out, v_out_stride, (width + 1) / 2, (height + 1) / 2);
    return true;
  }
  bool ReadRGBAPlane(uint8_t* dest, int stride) const override {
    reads_->push_back(Format::RGBA);
    // Four bytes a pixel: a 64-pixel row writes 256 bytes, four times the width of an I420 luma
    // row.
    Fill(dest, stride, rect().width() * 4, rect().height());
    return true;
  }

 private:
  void Fill(uint8_t* out, int stride, int row_bytes, int rows) const {
    // Writes row_bytes of each row and skips the rest of the stride, so bytes outside the copied
    // rect keep what the frame held. The letterbox test relies on this to see the bars.
    for (int row = 0; row < rows; ++row) std::fill_n(out + row * stride, row_bytes, value_);
  }

  const uint8_t value_;
  // Points at the test's own list, which must outlive the result.
  std::vector<Format>* const reads_;
};

// A consumer that keeps the frames it is given until the test releases them.
class TestConsumer : public wire::FrameSinkVideoConsumer {
 public:
  struct Frame {
    // Stays -1 when the metadata has no counter, so a missing counter cannot pass for capture 0.
    int capture_counter = -1;
    base::TimeDelta timestamp;
    media::VideoPixelFormat format = media::PIXEL_FORMAT_UNKNOWN;
    gfx::Rect update_rect;
    gfx::Rect content_rect;
    // The bytes of a frame in shared memory, as the consumer maps them.
    std::vector<uint8_t> pixels;
    // Keeps the frame in use by the consumer. Destroying it closes the pipe, which releases the
    // frame just as calling Done does.
    std::unique_ptr<weft::Remote<wire::FrameSinkVideoConsumerFrameCallbacks>> callbacks;
  };

  void OnFrameCaptured(media::wire::VideoBufferHandle buffer, media::wire::VideoFrameInfo info,
                       gfx::Rect content_rect,
                       weft::PendingRemote<wire::FrameSinkVideoConsumerFrameCallbacks> callbacks)
      override {
    // The pixels are copied while the frame arrives, so a test can still read them after the frame
    // went back to the pool and its buffer was used again.
    frames.push_back(Frame{info.metadata.capture_counter.value_or(-1), info.timestamp,
                           info.pixel_format, info.metadata.capture_update_rect.value_or(gfx::Rect()),
                           content_rect, Map(buffer),
                           std::make_unique<weft::Remote<wire::FrameSinkVideoConsumerFrameCallbacks>>(
                               std::move(callbacks))});
  }
  void OnFrameWithEmptyRegion() override {}
  void OnStopped() override {}

  static std::vector<uint8_t> Map(media::wire::VideoBufferHandle& buffer) {
    // NV12 frames come as a GPU memory buffer, which is mapped here as shared memory because the
    // fake contexts work over it. A mapping that fails gives an empty vector, which the size
    // checks in the tests catch.
    if (buffer.is_gpu_memory_buffer_handle()) {
      base::WritableSharedMemoryMapping mapping =
          buffer.get_gpu_memory_buffer_handle().region.Map();
      const auto* bytes = static_cast<const uint8_t*>(mapping.memory());
      return bytes ? std::vector<uint8_t>(bytes, bytes + mapping.size()) : std::vector<uint8_t>();
    }
    if (!buffer.is_read_only_shmem_region()) return {};
    base::ReadOnlySharedMemoryMapping mapping = buffer.get_read_only_shmem_region().Map();
    const auto* bytes = static_cast<const uint8_t*>(mapping.memory());
    return std::vector<uint8_t>(bytes, bytes + mapping.size());
  }
  void OnLog(std::string message) override { logs.push_back(std::move(message)); }

  std::vector<int> CaptureCounters() const {
    std::vector<int> counters;
    for (const Frame& frame : frames) counters.push_back(frame.capture_counter);
    return counters;
  }

  std::vector<Frame> frames;
  std::vector<std::string> logs;
  // Declared last and so destroyed first: no call can arrive once the recorded frames and logs are
  // being destroyed.
  weft::Receiver<wire::FrameSinkVideoConsumer> receiver{this};
};

class FrameSinkVideoCapturerDeliveryTest : public FrameSinkVideoCapturerImplTest {
 protected:
  // Sets up a 64x48 source that shows a frame and is already resolved, so a start captures at
  // once. A test that replaces the capturer keeps the sink's state but has to name the target
  // again.
  FrameSinkVideoCapturerDeliveryTest() {
    sink_.region = gfx::Rect(64, 48);
    sink_.metadata.emplace();
    manager_.sink = &sink_;
    capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  }
  // Frames the test's consumer kept are released once their closed pipes are noticed.
  ~FrameSinkVideoCapturerDeliveryTest() override { task_environment_.RunUntilIdle(); }

  // Starts a capture for `consumer`; the start captures the first frame.
  void StartFor(TestConsumer& consumer) {
    // Dropping the earlier pipe lets one consumer be started more than once.
    consumer.receiver.reset();
    capturer().Start(consumer.receiver.BindNewPipeAndPassRemote(),
                     wire::BufferFormatPreference::kDefault);
  }

  // Damage late enough for the oracle to capture it.
  void Damage(const gfx::Rect& damage = gfx::Rect(10, 10)) {
    // The decision ladder above shows that 5 ms after a capture is too soon and 50 ms is enough.
    task_environment_.AdvanceClock(base::Milliseconds(50));
    capturer().OnFrameDamaged(gfx::Size(64, 48), damage, base::TimeTicks::Now(), *sink_.metadata);
  }

  // 80 in decimal, apart from the values looked for around a copy: 16 and 128 for black, 235 for
  // white.
  static constexpr uint8_t kCopyValue = 0x50;

  // Answers the copy request `index` with its whole selection filled, or fails it.
  void Answer(size_t index, bool success = true,
              CopyOutputResult::Destination destination =
                  CopyOutputResult::Destination::kSystemMemory) {
    ASSERT_LT(index, sink_.requests.size());
    // The slot is left empty but not removed, so the indexes of later requests stay the same and
    // answering one twice fails the check below.
    std::unique_ptr<CopyOutputRequest> request = std::move(sink_.requests[index]);
    ASSERT_TRUE(request);
    if (success) {
      request->SendResult(std::make_unique<FilledResult>(request->result_format(),
                                                         request->result_selection(), kCopyValue,
                                                         &reads_, destination));
    }
    // Without a result sent before, destroying the request is what makes the copy fail.
    request.reset();
    // Runs the capturer's handling of the answer and then carries the delivered frames over the
    // pipe to the consumer.
    task_environment_.RunUntilIdle();
  }

  // How the answered copies were read, in order.
  std::vector<CopyOutputResult::Format> reads_;
};

TEST_F(FrameSinkVideoCapturerDeliveryTest, CopiesAnsweredOutOfOrderAreDeliveredInCaptureOrder) {
  TestConsumer consumer;
  StartFor(consumer);
  Damage();
  Damage();
  ASSERT_EQ(sink_.requests.size(), 3u);
  const CopyOutputRequest& first = *sink_.requests[0];
  EXPECT_EQ(first.result_format(), CopyOutputResult::Format::I420_PLANES);
  EXPECT_EQ(first.area(), gfx::Rect(64, 48));

  // Captures 2 and 1 are finished but must wait, since the next frame to deliver is still 0. The
  // answer to 0 then lets all three out in one go.
  Answer(2);
  Answer(1);
  EXPECT_THAT(consumer.frames, IsEmpty());
  Answer(0);
  EXPECT_THAT(reads_, ElementsAre(CopyOutputResult::Format::I420_PLANES,
                                  CopyOutputResult::Format::I420_PLANES,
                                  CopyOutputResult::Format::I420_PLANES));
  EXPECT_THAT(consumer.CaptureCounters(), ElementsAre(0, 1, 2));
  // Timestamps are measured from the first delivered capture, so that one is zero and the later
  // ones rise.
  EXPECT_EQ(consumer.frames[0].timestamp, base::TimeDelta());
  EXPECT_LT(consumer.frames[0].timestamp, consumer.frames[1].timestamp);
  EXPECT_LT(consumer.frames[1].timestamp, consumer.frames[2].timestamp);
  // Delivered frames still count as in flight until the consumer lets them go.
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 3);

  // Done and a closed pipe both release a frame.
  (*consumer.frames[0].callbacks)->Done();
  consumer.frames[1].callbacks.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 1);
  EXPECT_THAT(consumer.logs, IsEmpty());
}

TEST_F(FrameSinkVideoCapturerDeliveryTest, FailedCopyDoesNotHoldBackTheNextFrame) {
  TestConsumer consumer;
  StartFor(consumer);
  Damage();
  ASSERT_EQ(sink_.requests.size(), 2u);
  Answer(1);
  EXPECT_THAT(consumer.frames, IsEmpty());
  // The failed capture 0 sends no frame but still uses up its place in the order, so capture 1,
  // which was waiting behind it, goes out.
  Answer(0, /*success=*/false);
  EXPECT_THAT(consumer.CaptureCounters(), ElementsAre(1));
  // What the failed copy should have shown is still owed to the consumer, so a refresh must be
  // pending.
  EXPECT_TRUE(capturer().IsRefreshTimerRunningForTesting());
}

// A copy asked for an I420 frame that answers after the switch to ARGB must not be read as
// ARGB into the I420 frame (four bytes a pixel into a one-byte plane).
TEST_F(FrameSinkVideoCapturerDeliveryTest, CopyAnsweredAfterFormatChangeIsNotReadAsTheNewFormat) {
  TestConsumer consumer;
  StartFor(consumer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  capturer().SetFormat(media::PIXEL_FORMAT_ARGB);
  // The frame was reserved before the format change and belongs to the old pool. Its copy may be
  // read as I420 or not read, but not as RGBA, and the frame must not be delivered.
  Answer(0);
  EXPECT_THAT(reads_, testing::Not(testing::Contains(CopyOutputResult::Format::RGBA)));
  EXPECT_THAT(consumer.frames, IsEmpty());

  task_environment_.FastForwardBy(FrameSinkVideoCapturerImpl::kMaxRefreshDelay);
  // How many requests the refresh needed is left open; the newest one is checked and answered.
  ASSERT_GE(sink_.requests.size(), 2u);
  EXPECT_EQ(sink_.requests.back()->result_format(), CopyOutputResult::Format::RGBA);
  Answer(sink_.requests.size() - 1);
  ASSERT_EQ(consumer.frames.size(), 1u);
  EXPECT_EQ(consumer.frames[0].format, media::PIXEL_FORMAT_ARGB);
}

// A frame read before the switch but queued behind an older capture reaches delivery after the
// pool that made it was replaced: the new pool cannot hand it out, so it is dropped.
TEST_F(FrameSinkVideoCapturerDeliveryTest, FrameQueuedAcrossFormatChangeIsDropped) {
  TestConsumer consumer;
  StartFor(consumer);
  Damage();
  ASSERT_EQ(sink_.requests.size(), 2u);
  // Capture 1 is read into its I420 frame and waits for capture 0.
  Answer(1);
  capturer().SetFormat(media::PIXEL_FORMAT_ARGB);
  Answer(0);
  EXPECT_THAT(consumer.frames, IsEmpty());
  // Both frames were dropped, so neither may remain counted; a leftover would raise the
  // utilisation told to the oracle for the rest of the capture.
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 0);
}

// Stop drops the release notices of frames still with the consumer; a restart must not start
// from their count.
TEST_F(FrameSinkVideoCapturerDeliveryTest, StopResetsTheFramesInFlight) {
  TestConsumer consumer;
  StartFor(consumer);
  // With the frame from the start this makes five in flight, below the six (0.6 of 10) that count
  // as full use.
  for (int i = 0; i < 4; ++i) Damage();
  ASSERT_EQ(sink_.requests.size(), 5u);
  for (size_t i = 0; i < 5; ++i) Answer(i);
  ASSERT_EQ(consumer.frames.size(), 5u);
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 5);

  capturer().Stop();
  // The consumer releases its frames after the stop. These late notices must not be counted, or
  // the number would fall below zero.
  consumer.frames.clear();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 0);

  TestConsumer second;
  StartFor(second);
  // Little mock time has passed since the last damage, so the new capture may have to wait for its
  // retry.
  task_environment_.FastForwardBy(FrameSinkVideoCapturerImpl::kMaxRefreshDelay);
  ASSERT_EQ(sink_.requests.size(), 6u);
  Answer(5);
  ASSERT_EQ(second.frames.size(), 1u);
  // Just the new capture's frame counts, and the count returns to 0 when it is released.
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 1);
  second.frames.clear();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(capturer().num_frames_in_flight_for_testing(), 0);
}

TEST(ExpandRectToI420SubsampleBoundariesTest, RoundsOutToEvenEdges) {
  // In the first row the left edge 3 goes down to 2 and the right edge 7 up to 8, giving a width
  // of 6; even edges stay. An empty rect at x 1 grows to 0 to 2. In the last row the right edge is
  // the largest int, which is odd and cannot be rounded up, so it falls back to the left edge and
  // the width is 0.
  const struct {
    gfx::Rect in;
    gfx::Rect out;
  } cases[] = {
      {gfx::Rect(3, 3, 4, 4), gfx::Rect(2, 2, 6, 6)},
      {gfx::Rect(2, 2, 4, 4), gfx::Rect(2, 2, 4, 4)},
      {gfx::Rect(1, 0, 0, 1), gfx::Rect(0, 0, 2, 2)},
      {gfx::Rect(std::numeric_limits<int>::max() - 1, 0, 1, 1),
       gfx::Rect(std::numeric_limits<int>::max() - 1, 0, 0, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.ToString());
    EXPECT_EQ(FrameSinkVideoCapturerImpl::ExpandRectToI420SubsampleBoundaries(c.in), c.out);
  }
}

// An unscaled I420 capture reports the damage widened to even edges; the first capture, and
// any after the whole source was invalidated, report the whole frame.
TEST_F(FrameSinkVideoCapturerDeliveryTest, UpdateRectIsTheDamageOnEvenEdges) {
  TestConsumer consumer;
  StartFor(consumer);
  Damage(gfx::Rect(3, 3, 4, 4));
  ASSERT_EQ(sink_.requests.size(), 2u);
  // The whole content is copied into each frame, because a pool buffer may hold an older picture.
  // The damage just sets the update rect reported with it.
  ASSERT_EQ(sink_.requests[1]->result_selection(), gfx::Rect(64, 48));
  Answer(0);
  Answer(1);
  ASSERT_EQ(consumer.frames.size(), 2u);
  EXPECT_EQ(consumer.frames[0].update_rect, gfx::Rect(64, 48));
  EXPECT_EQ(consumer.frames[0].content_rect, gfx::Rect(64, 48));
  // The damage covers 3 to 7 on both axes, which widens to 2 to 8.
  EXPECT_EQ(consumer.frames[1].update_rect, gfx::Rect(2, 2, 6, 6));
}

// NV12 frames in GPU memory buffers are written by the copy itself, at the content rect.
TEST_F(FrameSinkVideoCapturerDeliveryTest, Nv12CopyIsBlittedIntoTheFramePlanes) {
  FakeContextProvider provider;
  MakeCapturer(&provider);
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  capturer().SetFormat(media::PIXEL_FORMAT_NV12);
  TestConsumer consumer;
  // StartFor asks for the default preference, which Start refuses for NV12, so the capture is
  // started by hand.
  consumer.receiver.reset();
  capturer().Start(consumer.receiver.BindNewPipeAndPassRemote(),
                   wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  const CopyOutputRequest& request = *sink_.requests[0];
  EXPECT_EQ(request.result_format(), CopyOutputResult::Format::NV12_PLANES);
  EXPECT_EQ(request.result_destination(), CopyOutputResult::Destination::kNativeTextures);
  ASSERT_TRUE(request.has_blit_request());
  EXPECT_EQ(request.blit_request().destination_region_offset(), gfx::Point());
  // NV12 has two planes, luma and interleaved chroma, so the first two mailboxes must be set and
  // the third stays zero.
  EXPECT_FALSE(request.blit_request().GetMailboxHolder(0).mailbox.IsZero());
  EXPECT_FALSE(request.blit_request().GetMailboxHolder(1).mailbox.IsZero());
  EXPECT_TRUE(request.blit_request().GetMailboxHolder(2).mailbox.IsZero());

  Answer(0, true, CopyOutputResult::Destination::kNativeTextures);
  // The blit has already written the frame's planes, so the answer carries nothing to read.
  EXPECT_THAT(reads_, IsEmpty());
  ASSERT_EQ(consumer.frames.size(), 1u);
  EXPECT_EQ(consumer.frames[0].format, media::PIXEL_FORMAT_NV12);
  // The frame is returned while its pool still exists. The capturer is then destroyed before the
  // local provider it points to goes out of scope.
  consumer.frames.clear();
  task_environment_.RunUntilIdle();
  manager_.capturer.reset();
}

// An output that cannot blit answers in memory: the planes are written into the frame's buffer
// and the overlays blended there, or, when the answer cannot be read, the frame is counted as
// failed and never delivered with what the pool buffer held.
TEST_F(FrameSinkVideoCapturerDeliveryTest, Nv12CopyAnsweredInMemoryIsWrittenIntoTheBuffer) {
  FakeContextProvider provider;
  MakeCapturer(&provider);
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  capturer().SetFormat(media::PIXEL_FORMAT_NV12);
  weft::Remote<wire::FrameSinkVideoCaptureOverlay> overlay;
  capturer().CreateOverlay(1, overlay.BindNewPipeAndPassReceiver());
  SkBitmap white;
  ASSERT_TRUE(white.tryAllocPixels(SkImageInfo::MakeN32Premul(4, 4)));
  white.eraseColor(SK_ColorWHITE);
  // A quarter of 64x48 in each direction, so the 4x4 image is scaled to 16x12 in the top left
  // corner.
  capturer().GetOverlaysInOrder()[0]->SetImageAndBounds(white, gfx::RectF(0, 0, 0.25f, 0.25f));
  TestConsumer consumer;
  consumer.receiver.reset();
  base::HistogramTester histograms;
  capturer().Start(consumer.receiver.BindNewPipeAndPassRemote(),
                   wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  // The capture asked for native textures, but the answer comes in system memory, so the capturer
  // has to read the planes itself.
  Answer(0);
  EXPECT_THAT(reads_, ElementsAre(CopyOutputResult::Format::NV12_PLANES));
  ASSERT_EQ(consumer.frames.size(), 1u);
  // Refers into the consumer's frame and is not valid after frames is cleared below.
  const std::vector<uint8_t>& bytes = consumer.frames[0].pixels;
  const gfx::Size size(64, 48);
  size_t buffer_bytes = 0;
  ASSERT_TRUE(gfx::BufferSizeForBufferFormatChecked(size, gfx::BufferFormat::YUV_420_BIPLANAR,
                                                    &buffer_bytes));
  ASSERT_GE(bytes.size(), buffer_bytes);
  // The chroma plane's place is taken from the buffer layout and not worked out as width times
  // height.
  const size_t uv = gfx::BufferOffsetForBufferFormat(size, gfx::BufferFormat::YUV_420_BIPLANAR, 1);
  // The white cursor covers the 16x12 corner; the copy's value is everywhere else.
  EXPECT_EQ(bytes[0], 235);
  EXPECT_EQ(bytes[63], kCopyValue);
  // Byte 62 of the first chroma row is the first of the last pair, far to the right of the sprite.
  // Bytes 0 and 1 below are the pair under it, where white is neutral.
  EXPECT_EQ(bytes[uv + 62], kCopyValue);
  EXPECT_NEAR(bytes[uv], 128, 1);
  EXPECT_NEAR(bytes[uv + 1], 128, 1);
  histograms.ExpectUniqueSample("Loom.FrameSinkVideoCapturer.NV12.CaptureSucceeded", true, 1);

  // A second capture whose answer in memory cannot be read.
  consumer.frames.clear();
  task_environment_.RunUntilIdle();
  Damage();
  ASSERT_EQ(sink_.requests.size(), 2u);
  std::unique_ptr<CopyOutputRequest> request = std::move(sink_.requests[1]);
  // The plain result claims to be in system memory but has no planes to give, so reading it fails.
  // The histogram must then gain one false sample and the consumer no frame.
  request->SendResult(std::make_unique<CopyOutputResult>(
      CopyOutputResult::Format::NV12_PLANES, CopyOutputResult::Destination::kSystemMemory,
      request->result_selection(), false));
  request.reset();
  task_environment_.RunUntilIdle();
  EXPECT_THAT(consumer.frames, IsEmpty());
  histograms.ExpectBucketCount("Loom.FrameSinkVideoCapturer.NV12.CaptureSucceeded", false, 1);
  task_environment_.RunUntilIdle();
  manager_.capturer.reset();
}

// NV12 frames are not blended on the CPU: the overlays travel with the blit, each as its image,
// the part of it that shows and its whole destination in the frame, lowest stacking index
// first; an overlay outside the capture sends nothing.
TEST_F(FrameSinkVideoCapturerDeliveryTest, Nv12BlitCarriesTheOverlaysToBlend) {
  FakeContextProvider provider;
  MakeCapturer(&provider);
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  capturer().SetFormat(media::PIXEL_FORMAT_NV12);
  // Listed out of stacking order on purpose. In a 64x48 frame the blue sprite starts at 56,24 and
  // is 16x12, so it reaches 72 and half of it lies past the right edge; the green one starts at
  // 128,96, wholly outside.
  const struct {
    int32_t stacking_index;
    SkColor color;
    gfx::RectF bounds;
  } overlays[] = {
      {3, SK_ColorBLUE, gfx::RectF(0.875f, 0.5f, 0.25f, 0.25f)},
      {1, SK_ColorRED, gfx::RectF(0, 0, 0.25f, 0.25f)},
      {2, SK_ColorGREEN, gfx::RectF(2, 2, 0.1f, 0.1f)},
  };
  // The remotes must stay open through the test, since an overlay is removed when its pipe closes.
  std::vector<weft::Remote<wire::FrameSinkVideoCaptureOverlay>> remotes(std::size(overlays));
  for (size_t i = 0; i < std::size(overlays); ++i)
    capturer().CreateOverlay(overlays[i].stacking_index, remotes[i].BindNewPipeAndPassReceiver());
  const std::vector<VideoCaptureOverlay*> ordered = capturer().GetOverlaysInOrder();
  for (size_t i = 0; i < std::size(overlays); ++i) {
    SkBitmap image;
    ASSERT_TRUE(image.tryAllocPixels(SkImageInfo::MakeN32Premul(4, 4)));
    image.eraseColor(overlays[i].color);
    // The stacking indexes are 1 to 3 and the list is sorted by them, so index minus one finds the
    // overlay meant for this row.
    ordered[overlays[i].stacking_index - 1]->SetImageAndBounds(image, overlays[i].bounds);
  }
  TestConsumer consumer;
  consumer.receiver.reset();
  capturer().Start(consumer.receiver.BindNewPipeAndPassRemote(),
                   wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  ASSERT_TRUE(sink_.requests[0]->has_blit_request());
  const std::vector<BlendBitmap>& bitmaps = sink_.requests[0]->blit_request().blend_bitmaps();
  // Red and blue are expected, in that order; green is left out.
  ASSERT_EQ(bitmaps.size(), 2u);
  // The red sprite covers the frame's 16x12 corner whole.
  EXPECT_EQ(bitmaps[0].source_region(), gfx::Rect(4, 4));
  EXPECT_EQ(bitmaps[0].destination_region(), gfx::Rect(16, 12));
  // The blue one hangs half over the right edge: half of its image shows, its destination is
  // not clipped.
  EXPECT_EQ(bitmaps[1].source_region(), gfx::Rect(2, 4));
  EXPECT_EQ(bitmaps[1].destination_region(), gfx::Rect(56, 24, 16, 12));
  const SkColor expected[] = {SK_ColorRED, SK_ColorBLUE};
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    ASSERT_TRUE(bitmaps[i].image());
    SkPixmap pixels;
    ASSERT_TRUE(bitmaps[i].image()->peekPixels(&pixels));
    EXPECT_EQ(pixels.width(), 4);
    // The image travels unscaled at 4x4. The destination region tells the blit how large to draw
    // it.
    EXPECT_EQ(pixels.getColor(1, 1), expected[i]);
  }
  Answer(0);
  ASSERT_EQ(consumer.frames.size(), 1u);
  consumer.frames.clear();
  task_environment_.RunUntilIdle();
  manager_.capturer.reset();
}

// A refresh while nothing changed re-delivers the last copied frame without a copy; with
// logging on, the consumer hears of each copy and of the resurrection.
TEST_F(FrameSinkVideoCapturerDeliveryTest, UnchangedSourceResurrectsTheLastFrameAndLogsIt) {
  MakeCapturer(nullptr, /*log_to_consumer=*/true);
  capturer().ChangeTarget(VideoCaptureTarget(FrameSinkId(1, 1)), 1);
  TestConsumer consumer;
  StartFor(consumer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  Answer(0);
  // Nothing was damaged since capture 0, so its frame is marked as still current and can serve the
  // refresh, even though the consumer has not released it.
  capturer().RequestRefreshFrame();
  task_environment_.FastForwardBy(FrameSinkVideoCapturerImpl::kMaxRefreshDelay);
  // The request count stays at one while a second frame with its own capture counter arrives.
  EXPECT_EQ(sink_.requests.size(), 1u);
  EXPECT_THAT(consumer.CaptureCounters(), ElementsAre(0, 1));

  auto logged = [&](const std::string& prefix) {
    // Compares the start of each line alone, so details logged after the prefix do not matter.
    // Counting also catches a message sent twice.
    return std::count_if(consumer.logs.begin(), consumer.logs.end(), [&](const std::string& line) {
      return line.starts_with(prefix);
    });
  };
  EXPECT_EQ(logged("FrameSinkVideoCapturerImpl: Sending CopyRequest: format=PIXEL_FORMAT_I420 "
                   "(bitmap) area:0,0 64x48 scale_from: [64 48] scale_to: [64 48] frame pool "
                   "utilization: 0.000000"),
            1);
  EXPECT_EQ(logged("FrameSinkVideoCapturerImpl: got CopyOutputResult: format=I420 size:64x48 "
                   "frame_coded_size: 64x48 frame_visible_rect: 0,0 64x48 frame_natural_size: "
                   "64x48 content_rect: 0,0 64x48 strideY:64 StrideU:32 StrideV:32"),
            1);
  EXPECT_EQ(logged("FrameSinkVideoCapturerImpl: Resurrecting frame format=PIXEL_FORMAT_I420 "
                   "frame_coded_size: 64x48 frame_visible_rect: 0,0 64x48 frame_natural_size: "
                   "64x48 strideY:64 StrideU:32 StrideV:32"),
            1);
}

// A source too thin to show in the frame: the frame is delivered black, without a copy.
TEST_F(FrameSinkVideoCapturerDeliveryTest, EmptyContentIsDeliveredWithoutACopy) {
  sink_.region = gfx::Rect(640, 1);
  TestConsumer consumer;
  StartFor(consumer);
  task_environment_.RunUntilIdle();
  EXPECT_THAT(sink_.requests, IsEmpty());
  ASSERT_EQ(consumer.frames.size(), 1u);
  // The empty content rect tells the consumer that no part of the frame shows the source.
  EXPECT_EQ(consumer.frames[0].content_rect, gfx::Rect());
}

// A wide source in a fixed-size frame: the copy lands in the letterboxed content rect of each
// plane and the bars around it are black.
TEST_F(FrameSinkVideoCapturerDeliveryTest, CopyIsReadIntoTheLetterboxedContentRect) {
  sink_.region = gfx::Rect(64, 32);
  // Equal minimum and maximum sizes pin the frame at 64x48. The 64x32 source then needs bars of
  // (48 - 32) / 2 = 8 rows above and below.
  capturer().SetResolutionConstraints(gfx::Size(64, 48), gfx::Size(64, 48), false);
  TestConsumer consumer;
  StartFor(consumer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  Answer(0);
  ASSERT_EQ(consumer.frames.size(), 1u);
  const TestConsumer::Frame& frame = consumer.frames[0];
  ASSERT_EQ(frame.content_rect, gfx::Rect(0, 8, 64, 32));
  ASSERT_GE(frame.pixels.size(), 64u * 48 * 3 / 2);
  // Samples the first luma byte of a row, while u below samples the last byte of a U row, so both
  // side edges of the content are covered.
  auto y = [&](int row) { return frame.pixels[row * 64]; };
  auto u = [&](int row) { return frame.pixels[64 * 48 + row * 32 + 31]; };
  // Limited-range black: luma 16, neutral chroma 128.
  for (int row : {0, 7, 40, 47}) EXPECT_EQ(y(row), 16) << row;
  // Luma rows 8 and 39 are the first and last of the content, and 7 and 40 are the bar rows next
  // to them. In the half-height chroma plane the content runs from row 4 to row 19.
  for (int row : {8, 39}) EXPECT_EQ(y(row), kCopyValue) << row;
  for (int row : {0, 3, 20, 23}) EXPECT_EQ(u(row), 128) << row;
  for (int row : {4, 19}) EXPECT_EQ(u(row), kCopyValue) << row;
}

// A source one row short of the frame: ARGB fills the whole frame, I420 keeps its even
// letterbox region.
TEST_F(FrameSinkVideoCapturerDeliveryTest, NearlyFullArgbContentFillsTheFrame) {
  const struct {
    media::VideoPixelFormat format;
    gfx::Rect content_rect;
  } cases[] = {
      {media::PIXEL_FORMAT_ARGB, gfx::Rect(64, 48)},
      {media::PIXEL_FORMAT_I420, media::ComputeLetterboxRegionForI420(gfx::Rect(64, 48),
                                                                      gfx::Size(64, 47))},
  };
  sink_.region = gfx::Rect(64, 47);
  capturer().SetResolutionConstraints(gfx::Size(64, 48), gfx::Size(64, 48), false);
  for (const auto& c : cases) {
    SCOPED_TRACE(media::VideoPixelFormatToString(c.format));
    capturer().SetFormat(c.format);
    // Moves well past the last capture, so that the start in the second pass is not held back by
    // the rate limit.
    task_environment_.AdvanceClock(base::Seconds(1));
    // Answered requests keep their slots in the list, so each pass counts from the number already
    // there.
    const size_t requests = sink_.requests.size();
    TestConsumer consumer;
    StartFor(consumer);
    ASSERT_EQ(sink_.requests.size(), requests + 1);
    // For ARGB the 47 source rows are scaled to 48, so the copy asked for has the size of the
    // content rect and not of the source.
    EXPECT_EQ(sink_.requests.back()->result_selection().size(), c.content_rect.size());
    Answer(sink_.requests.size() - 1);
    ASSERT_EQ(consumer.frames.size(), 1u);
    EXPECT_EQ(consumer.frames[0].format, c.format);
    EXPECT_EQ(consumer.frames[0].content_rect, c.content_rect);
    // Ends the capture while this pass's consumer still exists, so the next pass changes the
    // format with nothing running.
    capturer().Stop();
  }
}

}  // namespace
}  // namespace loom

namespace loom {
namespace {

TEST_F(FrameSinkVideoCapturerImplTest, OverlaysAreKeptByStackingIndexUntilTheirPipesClose) {
  weft::Remote<wire::FrameSinkVideoCaptureOverlay> top, bottom, duplicate;
  capturer().CreateOverlay(5, top.BindNewPipeAndPassReceiver());
  capturer().CreateOverlay(1, bottom.BindNewPipeAndPassReceiver());
  // Index 1 was added last but comes first in the list, so overlays[0] is the bottom one and
  // overlays[1] the top one.
  const std::vector<VideoCaptureOverlay*> overlays = capturer().GetOverlaysInOrder();
  ASSERT_EQ(overlays.size(), 2u);
  capturer().CreateOverlay(5, duplicate.BindNewPipeAndPassReceiver());
  task_environment_.RunUntilIdle();
  // The same pointers as before: the overlay already at index 5 is kept, and the newcomer's pipe
  // is closed.
  EXPECT_EQ(capturer().GetOverlaysInOrder(), overlays);
  EXPECT_FALSE(duplicate.is_connected());
  EXPECT_TRUE(top.is_connected());

  bottom.reset();
  // The closed pipe is noticed when tasks run, and that removes the overlay from the list.
  task_environment_.RunUntilIdle();
  EXPECT_THAT(capturer().GetOverlaysInOrder(), ElementsAre(overlays[1]));
}

TEST_F(FrameSinkVideoCapturerDeliveryTest, OverlayIsBlendedIntoTheCapturedFrame) {
  weft::Remote<wire::FrameSinkVideoCaptureOverlay> remote;
  capturer().CreateOverlay(0, remote.BindNewPipeAndPassReceiver());
  SkBitmap white;
  // Premultiplied, as images come over the wire, and scaled to the sprite's 16x12.
  ASSERT_TRUE(white.tryAllocPixels(SkImageInfo::MakeN32Premul(4, 4)));
  white.eraseColor(SK_ColorWHITE);
  capturer().GetOverlaysInOrder()[0]->SetImageAndBounds(white, gfx::RectF(0, 0, 0.25f, 0.25f));
  TestConsumer consumer;
  StartFor(consumer);
  ASSERT_EQ(sink_.requests.size(), 1u);
  Answer(0);
  ASSERT_EQ(consumer.frames.size(), 1u);
  const std::vector<uint8_t>& pixels = consumer.frames[0].pixels;
  ASSERT_GE(pixels.size(), 64u * 48);
  // Opaque white in limited-range luma over the sprite's 16x12 corner; the copy elsewhere.
  EXPECT_NEAR(pixels[0], 235, 1);
  // Row 11, column 15 is the last pixel inside the 16x12 sprite. The two checks below take the
  // first pixel under it and the first one to its right, so a sprite one pixel too large would
  // fail.
  EXPECT_NEAR(pixels[11 * 64 + 15], 235, 1);
  EXPECT_EQ(pixels[12 * 64], kCopyValue);
  EXPECT_EQ(pixels[16], kCopyValue);
}

}  // namespace
}  // namespace loom
