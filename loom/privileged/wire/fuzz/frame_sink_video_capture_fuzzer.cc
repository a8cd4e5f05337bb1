// Feeds bytes to the four video capture interfaces as a browser or consumer peer could send
// them: the first byte picks the message, the rest is its payload. Two pipes (four ends), a
// read-only and an unsafe shared-memory region ride along as handles 0 to 5. Each message goes
// through its interface's validator and, when it passes, through the stub to an implementation
// that drops what it is given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/privileged/wire/fuzz/null_video_capturer.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/scoped_handle.h"

namespace {

namespace w = loom::wire;
using weft::Message;
using NullCapturer = loom::fuzz::NullFrameSinkVideoCapturer;

class DroppingConsumer : public w::FrameSinkVideoConsumer {
 public:
  void OnFrameCaptured(media::wire::VideoBufferHandle, media::wire::VideoFrameInfo, gfx::Rect,
                       weft::PendingRemote<w::FrameSinkVideoConsumerFrameCallbacks>) override {}
  void OnFrameWithEmptyRegion() override {}
  void OnStopped() override {}
  void OnLog(std::string) override {}
};

class DroppingCallbacks : public w::FrameSinkVideoConsumerFrameCallbacks {
 public:
  void Done() override {}
  void ProvideFeedback(media::VideoCaptureFeedback) override {}
};

class DroppingOverlay : public w::FrameSinkVideoCaptureOverlay {
 public:
  void SetImageAndBounds(SkBitmap, gfx::RectF) override {}
  void SetBounds(gfx::RectF) override {}
};

weft::ScopedHandle RegionHandle(base::subtle::PlatformSharedMemoryRegion region) {
  return weft::ScopedHandle(weft::PlatformHandle(region.PassPlatformHandle().release()));
}

Message MessageFromInput(uint32_t name, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(Message::kHeaderSize, 0);
  bytes[0] = Message::kHeaderSize;
  std::memcpy(&bytes[Message::kNameOffset], &name, sizeof(name));
  bytes.insert(bytes.end(), data, data + size);
  std::vector<weft::ScopedHandle> handles;
  for (int i = 0; i < 2; ++i) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    handles.emplace_back(std::move(pipe.handle0));
    handles.emplace_back(std::move(pipe.handle1));
  }
  handles.push_back(RegionHandle(base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(
      base::ReadOnlySharedMemoryRegion::Create(64).region)));
  handles.push_back(RegionHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
      base::UnsafeSharedMemoryRegion::Create(64))));
  return Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
}

template <typename Interface, typename Impl>
void Dispatch(Message& message) {
  typename Interface::RequestValidator_ validator;
  if (!validator.Accept(&message)) return;
  Impl impl;
  Interface::StubDispatch_::Accept(&impl, &message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Received endpoints are closed on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  if (size < 1) return 0;
  struct Target {
    uint32_t name;
    void (*dispatch)(Message&);
  };
  static constexpr Target kTargets[] = {
      {0x65A18923, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x74C2E62B, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x038D03E2, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x5750EB7C, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x02D949CC, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x7422E830, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x362BC564, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x3D4CBE6C, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x300541D6, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x04AE5B17, &Dispatch<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x19511B57, &Dispatch<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x3EE3CDFC, &Dispatch<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x53E09158, &Dispatch<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x6A63346B, &Dispatch<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x09CBCB5D, &Dispatch<w::FrameSinkVideoConsumerFrameCallbacks, DroppingCallbacks>},
      {0x7A7968C6, &Dispatch<w::FrameSinkVideoConsumerFrameCallbacks, DroppingCallbacks>},
      {0x4F7CE85B, &Dispatch<w::FrameSinkVideoCaptureOverlay, DroppingOverlay>},
      {0x6BB34DAF, &Dispatch<w::FrameSinkVideoCaptureOverlay, DroppingOverlay>},
  };
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  {
    Message message = MessageFromInput(target.name, data + 1, size - 1);
    target.dispatch(message);
  }
  task_environment->RunUntilIdle();
  return 0;
}
