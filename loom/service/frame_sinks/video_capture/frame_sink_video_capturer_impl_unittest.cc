#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_impl.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/frame_sinks/video_capture/frame_sink_video_capturer_manager.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/remote.h"

namespace loom {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records what a capturer does to it, with the capturer's started state at attach and detach.
class RecordingSink : public CapturableFrameSink {
 public:
  const FrameSinkId& GetFrameSinkId() const override { return id_; }
  void AttachCaptureClient(Client* client) override {
    events.push_back(std::string("attach") + (client->IsVideoCaptureStarted() ? " started" : ""));
  }
  void DetachCaptureClient(Client* client) override {
    events.push_back(std::string("detach") + (client->IsVideoCaptureStarted() ? " started" : ""));
  }
  gfx::Rect GetCopyOutputRequestRegion(const VideoCaptureSubTarget&) const override {
    return gfx::Rect();
  }
  void OnClientCaptureStarted() override { events.push_back("start"); }
  void OnClientCaptureStopped() override { events.push_back("stop"); }
  void RequestCopyOfOutput(PendingCopyOutputRequest) override {}
  const CompositorFrameMetadata* GetLastActivatedFrameMetadata() const override {
    return nullptr;
  }

  std::vector<std::string> events;

 private:
  const FrameSinkId id_{1, 1};
};

// Resolves every target to `sink`, and destroys the capturer it is told of.
class FakeManager : public FrameSinkVideoCapturerManager {
 public:
  CapturableFrameSink* FindCapturableFrameSink(const VideoCaptureTarget& target) const override {
    asked_for.push_back(target);
    return sink;
  }
  void OnCapturerConnectionLost(FrameSinkVideoCapturerImpl* lost) override {
    ASSERT_EQ(lost, capturer.get());
    capturer.reset();
  }

  CapturableFrameSink* sink = nullptr;
  mutable std::vector<VideoCaptureTarget> asked_for;
  std::unique_ptr<FrameSinkVideoCapturerImpl> capturer;
};

class FrameSinkVideoCapturerImplTest : public testing::Test {
 protected:
  FrameSinkVideoCapturerImplTest() {
    manager_.capturer = std::make_unique<FrameSinkVideoCapturerImpl>(
        &manager_, remote_.BindNewPipeAndPassReceiver());
  }

  FrameSinkVideoCapturerImpl& capturer() { return *manager_.capturer; }
  static weft::PendingRemote<wire::FrameSinkVideoConsumer> NewConsumer() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    return weft::PendingRemote<wire::FrameSinkVideoConsumer>(std::move(pipe.handle0), 0);
  }

  base::test::TaskEnvironment task_environment_;
  RecordingSink sink_;
  FakeManager manager_;
  weft::Remote<wire::FrameSinkVideoCapturer> remote_;
};

TEST_F(FrameSinkVideoCapturerImplTest, StartsAndStopsAreCountedOnceOnTheResolvedSink) {
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().SetResolvedTarget(&sink_);
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().Stop();
  capturer().Stop();
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  capturer().OnTargetWillGoAway();
  EXPECT_THAT(sink_.events, ElementsAre("attach started", "stop", "start", "detach started"));
  EXPECT_EQ(capturer().resolved_target(), nullptr);
}

TEST_F(FrameSinkVideoCapturerImplTest, ChangeTargetAsksTheManagerAndANullTargetDetaches) {
  EXPECT_FALSE(capturer().requested_target());
  manager_.sink = &sink_;
  const VideoCaptureTarget target(FrameSinkId(1, 1), SubtreeCaptureId(3));
  capturer().ChangeTarget(target, 1);
  EXPECT_THAT(manager_.asked_for, ElementsAre(target));
  EXPECT_EQ(capturer().requested_target(), target);
  EXPECT_EQ(capturer().resolved_target(), &sink_);

  capturer().ChangeTarget(std::nullopt, 2);
  EXPECT_EQ(manager_.asked_for.size(), 1u);
  EXPECT_FALSE(capturer().requested_target());
  EXPECT_THAT(sink_.events, ElementsAre("attach", "detach"));
}

TEST_F(FrameSinkVideoCapturerImplTest, DestructionWhileStartedStopsThenDetaches) {
  capturer().SetResolvedTarget(&sink_);
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kDefault);
  manager_.capturer.reset();
  EXPECT_THAT(sink_.events, ElementsAre("attach", "start", "stop", "detach"));
}

TEST_F(FrameSinkVideoCapturerImplTest, ClosingThePipeTellsTheManager) {
  capturer().SetResolvedTarget(&sink_);
  remote_.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(manager_.capturer, nullptr);
  EXPECT_THAT(sink_.events, ElementsAre("attach", "detach"));
}

TEST_F(FrameSinkVideoCapturerImplTest, WithoutATargetNothingIsTold) {
  capturer().Start(NewConsumer(), wire::BufferFormatPreference::kPreferGpuMemoryBuffer);
  capturer().Stop();
  capturer().OnTargetWillGoAway();
  manager_.capturer.reset();
  EXPECT_THAT(sink_.events, IsEmpty());
}

}  // namespace
}  // namespace loom
