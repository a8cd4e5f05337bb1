// Video capturers that the browser creates through the manager: they follow their target sink as
// it comes and goes, go with their pipes, and go first when the manager does.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/remote.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/frame_sinks/test_frame_sink_client.h"

namespace loom {
namespace {

constexpr FrameSinkId kRoot(1, 1);
constexpr FrameSinkId kA(2, 1);
constexpr FrameSinkId kB(2, 2);
constexpr base::TimeDelta kInterval = base::Milliseconds(100);

// A consumer endpoint whose other end the test keeps, to see it close.
struct Consumer {
  Consumer() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    remote = weft::PendingRemote<wire::FrameSinkVideoConsumer>(std::move(pipe.handle0), 0);
    peer = std::move(pipe.handle1);
  }
  weft::PendingRemote<wire::FrameSinkVideoConsumer> remote;
  weft::ScopedMessagePipeHandle peer;
};

class FrameSinkManagerCapturersTest : public testing::Test {
 protected:
  FrameSinkManagerCapturersTest() {
    manager_->BindAndSetClient(browser_.BindNewPipeAndPassReceiver(), nullptr, {});
  }
  ~FrameSinkManagerCapturersTest() override { supports_.clear(); }

  CompositorFrameSinkSupport* MakeSupport(const FrameSinkId& id) {
    supports_.push_back(
        std::make_unique<CompositorFrameSinkSupport>(nullptr, manager_.get(), id, false));
    return supports_.back().get();
  }
  void DestroySupport(const FrameSinkId& id) {
    std::erase_if(supports_, [&](const auto& support) { return support->frame_sink_id() == id; });
  }

  // A capturer made over the browser's pipe, aimed at `target` and started.
  std::unique_ptr<weft::Remote<wire::FrameSinkVideoCapturer>> StartCapturer(
      const FrameSinkId& target, Consumer& consumer) {
    auto capturer = std::make_unique<weft::Remote<wire::FrameSinkVideoCapturer>>();
    browser_->CreateVideoCapturer(capturer->BindNewPipeAndPassReceiver());
    (*capturer)->ChangeTarget(VideoCaptureTarget(target), 1);
    (*capturer)->Start(std::move(consumer.remote), wire::BufferFormatPreference::kDefault);
    task_environment_.RunUntilIdle();
    return capturer;
  }

  bool Captured(const FrameSinkId& id) const {
    return manager_->GetFrameSinkForId(id)->IsVideoCaptureStarted();
  }
  base::TimeDelta IntervalOf(const FrameSinkId& id) const {
    return manager_->GetFrameSinkForId(id)->begin_frame_interval();
  }

  base::test::TaskEnvironment task_environment_{base::test::TaskEnvironment::TimeSource::MOCK_TIME};
  FakeSharedBitmapManager bitmaps_;
  std::unique_ptr<FrameSinkManagerImpl> manager_ =
      std::make_unique<FrameSinkManagerImpl>(FrameSinkManagerImpl::InitParams(&bitmaps_));
  weft::Remote<wire::FrameSinkManager> browser_;
  std::vector<std::unique_ptr<CompositorFrameSinkSupport>> supports_;
};

TEST_F(FrameSinkManagerCapturersTest, CapturerFollowsItsTargetSinkAndLiftsItsThrottling) {
  manager_->RegisterFrameSinkHierarchy(kRoot, kA);
  manager_->RegisterFrameSinkHierarchy(kRoot, kB);
  for (const FrameSinkId& id : {kRoot, kA, kB}) MakeSupport(id);
  manager_->Throttle({kRoot}, kInterval);

  // The target exists: the capturer attaches at once and its sink leaves the throttling.
  Consumer consumer;
  std::unique_ptr<weft::Remote<wire::FrameSinkVideoCapturer>> owned = StartCapturer(kA, consumer);
  weft::Remote<wire::FrameSinkVideoCapturer>& capturer = *owned;
  EXPECT_TRUE(Captured(kA));
  EXPECT_TRUE(IntervalOf(kA).is_zero());
  EXPECT_EQ(IntervalOf(kB), kInterval);

  // The sink goes: the capturer lets go of it and its capture stops.
  DestroySupport(kA);
  EXPECT_EQ(IntervalOf(kRoot), kInterval);
  // A new sink of the target's id is captured again from its registration on.
  MakeSupport(kA);
  EXPECT_TRUE(Captured(kA));
  manager_->Throttle({kRoot}, kInterval);
  EXPECT_TRUE(IntervalOf(kA).is_zero());
  EXPECT_EQ(IntervalOf(kB), kInterval);

  // Stop keeps the capturer on its sink; a new start counts it again.
  capturer->Stop();
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(Captured(kA));
  EXPECT_EQ(IntervalOf(kA), kInterval);
  EXPECT_TRUE(consumer.peer.get()->IsPeerClosed());
  Consumer second;
  capturer->Start(std::move(second.remote), wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(Captured(kA));

  // A new target moves the capture.
  capturer->ChangeTarget(VideoCaptureTarget(kB), 2);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(Captured(kA));
  EXPECT_TRUE(Captured(kB));
  EXPECT_EQ(IntervalOf(kA), kInterval);
  EXPECT_TRUE(IntervalOf(kB).is_zero());
  capturer->ChangeTarget(std::nullopt, 3);
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(Captured(kB));
  EXPECT_EQ(IntervalOf(kB), kInterval);
}

TEST_F(FrameSinkManagerCapturersTest, ClosingTheCapturersPipeDestroysIt) {
  MakeSupport(kRoot);
  manager_->RegisterFrameSinkHierarchy(kRoot, kA);
  Consumer consumer;
  std::unique_ptr<weft::Remote<wire::FrameSinkVideoCapturer>> owned = StartCapturer(kA, consumer);
  weft::Remote<wire::FrameSinkVideoCapturer>& capturer = *owned;
  // The target registers after the capturer asked for it.
  MakeSupport(kA);
  manager_->Throttle({kRoot}, kInterval);
  EXPECT_TRUE(Captured(kA));
  EXPECT_TRUE(IntervalOf(kA).is_zero());

  capturer.reset();
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(Captured(kA));
  EXPECT_EQ(IntervalOf(kA), kInterval);
  // The capturer is gone with its consumer's endpoint.
  EXPECT_TRUE(consumer.peer.get()->IsPeerClosed());
  // Its sink goes without anyone to tell.
  DestroySupport(kA);
}

TEST_F(FrameSinkManagerCapturersTest, ManagerDestructionTakesLiveCapturersFirst) {
  // Sinks the manager owns, made over the browser's pipe, each with a started capturer; the
  // capturers' clients are still connected.
  std::vector<std::unique_ptr<TestFrameSinkClient>> sinks;
  std::vector<Consumer> consumers(3);
  std::vector<std::unique_ptr<weft::Remote<wire::FrameSinkVideoCapturer>>> capturers;
  for (const FrameSinkId& id : {kA, kB}) {
    browser_->RegisterFrameSinkId(id, false);
    sinks.push_back(std::make_unique<TestFrameSinkClient>());
    browser_->CreateCompositorFrameSink(id, std::nullopt, sinks.back()->BindSinkReceiver(),
                                        sinks.back()->BindClientRemote());
  }
  task_environment_.RunUntilIdle();
  capturers.push_back(StartCapturer(kA, consumers[0]));
  capturers.push_back(StartCapturer(kA, consumers[1]));
  capturers.push_back(StartCapturer(kB, consumers[2]));
  EXPECT_TRUE(Captured(kA));
  EXPECT_TRUE(Captured(kB));

  manager_.reset();
  task_environment_.RunUntilIdle();
  for (Consumer& consumer : consumers) EXPECT_TRUE(consumer.peer.get()->IsPeerClosed());
  for (auto& capturer : capturers) EXPECT_FALSE(capturer->is_connected());
}

}  // namespace
}  // namespace loom
