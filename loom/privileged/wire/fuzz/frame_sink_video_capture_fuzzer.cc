// Feeds bytes to the four video capture interfaces as a browser or consumer peer could send
// them: the first byte picks the message, the rest is its payload. Two pipes (four ends), a
// read-only and an unsafe shared-memory region ride along as handles 0 to 5. Each message goes
// through its interface's validator and, when it passes, through the stub to an implementation
// that drops what it is given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/privileged/wire/fuzz/message_targets.h"
#include "loom/privileged/wire/fuzz/null_video_capturer.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/weft/scoped_handle.h"

namespace {

namespace w = loom::wire;
using loom::fuzz::DispatchRequest;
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

// Two pipes (four ends), a read-only and an unsafe region.
std::vector<weft::ScopedHandle> Handles() {
  std::vector<weft::ScopedHandle> handles;
  loom::fuzz::AddPipeEnds(2, handles);
  handles.emplace_back(
      weft::PlatformHandle(base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(
                               base::ReadOnlySharedMemoryRegion::Create(64).region)
                               .PassPlatformHandle()
                               .release()));
  handles.push_back(loom::fuzz::UnsafeRegionHandle(64));
  return handles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr loom::fuzz::MessageTarget kTargets[] = {
      {0x65A18923, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x74C2E62B, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x038D03E2, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x5750EB7C, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x02D949CC, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x7422E830, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x362BC564, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x3D4CBE6C, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x300541D6, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x04AE5B17, 0, &DispatchRequest<w::FrameSinkVideoCapturer, NullCapturer>},
      {0x19511B57, 0, &DispatchRequest<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x3EE3CDFC, 0, &DispatchRequest<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x53E09158, 0, &DispatchRequest<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x6A63346B, 0, &DispatchRequest<w::FrameSinkVideoConsumer, DroppingConsumer>},
      {0x09CBCB5D, 0, &DispatchRequest<w::FrameSinkVideoConsumerFrameCallbacks, DroppingCallbacks>},
      {0x7A7968C6, 0, &DispatchRequest<w::FrameSinkVideoConsumerFrameCallbacks, DroppingCallbacks>},
      {0x4F7CE85B, 0, &DispatchRequest<w::FrameSinkVideoCaptureOverlay, DroppingOverlay>},
      {0x6BB34DAF, 0, &DispatchRequest<w::FrameSinkVideoCaptureOverlay, DroppingOverlay>},
  };
  loom::fuzz::DispatchInput(kTargets, &Handles, data, size);
  return 0;
}
