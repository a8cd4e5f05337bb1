// Feeds bytes to the readers of the privileged interfaces: the first byte picks a struct (its
// payload follows) or a frame-sink manager or video capturer request (the next byte picks the
// message, the rest is its payload, which goes through the request validator and, when it passes,
// the stub). Six pipe ends ride along as the message's handles, and three associated endpoints as
// its associated endpoint list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/privileged/wire/frame_sink_manager_traits.h"
#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/privileged/wire/fuzz/null_video_capturer.h"
#include "loom/privileged/wire/renderer_settings_traits.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "platform/base/test/task_environment.h"
#include "platform/gfx/wire/color_space_traits.h"
#include "platform/gfx/wire/display_color_spaces_traits.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/scoped_handle.h"

namespace {

namespace w = loom::wire;
using loom::fuzz::ValidateAndRead;

// The ordinals of the frame-sink manager's messages in declaration order, and whether each
// expects a reply.
constexpr std::pair<uint32_t, bool> kManagerMessages[] = {
    {0x633E195C, false}, {0x5872ABBA, false}, {0x4E9012A6, false}, {0x543EC8B0, false},
    {0x13085D52, false}, {0x2DB97476, false}, {0x7EEE943A, true},  {0x0D612C7B, false},
    {0x7001E0D4, false}, {0x56664928, false}, {0x48B81B25, false}, {0x7885F429, false},
    {0x5D08AE38, false}, {0x4DABA40B, false}, {0x4782BB7F, false}, {0x16FF7056, true},
    {0x4936B032, false},
};

// The ordinals of the video capturer's messages in declaration order; none expects a reply.
constexpr uint32_t kCapturerMessages[] = {0x65A18923, 0x74C2E62B, 0x038D03E2, 0x5750EB7C,
                                          0x02D949CC, 0x7422E830, 0x362BC564, 0x3D4CBE6C,
                                          0x300541D6, 0x04AE5B17};

weft::Message MessageFromInput(uint32_t name, uint32_t flags, const uint8_t* data, size_t size) {
  std::vector<weft::ScopedHandle> handles;
  loom::fuzz::AddPipeEnds(3, handles);
  weft::Message message = loom::fuzz::MessageFromInput(name, flags, data, size, std::move(handles));
  for (int i = 0; i < 3; ++i) {
    message.mutable_associated_endpoints()->push_back(
        weft::WeftCreateAssociatedEndpointPair().handle0);
  }
  return message;
}

// Takes every call and drops what it is given; replies are never sent.
class NullFrameSinkManager : public w::FrameSinkManager {
 public:
  void RegisterFrameSinkId(loom::FrameSinkId, bool) override {}
  void InvalidateFrameSinkId(loom::FrameSinkId) override {}
  void SetFrameSinkDebugLabel(loom::FrameSinkId, std::string) override {}
  void CreateRootCompositorFrameSink(w::RootCompositorFrameSinkParams) override {}
  void CreateFrameSinkBundle(loom::FrameSinkBundleId, weft::PendingReceiver<w::FrameSinkBundle>,
                             weft::PendingRemote<w::FrameSinkBundleClient>) override {}
  void CreateCompositorFrameSink(loom::FrameSinkId, std::optional<loom::FrameSinkBundleId>,
                                 weft::PendingReceiver<w::CompositorFrameSink>,
                                 weft::PendingRemote<w::CompositorFrameSinkClient>) override {}
  void DestroyCompositorFrameSink(loom::FrameSinkId, DestroyCompositorFrameSinkCallback) override {}
  void RegisterFrameSinkHierarchy(loom::FrameSinkId, loom::FrameSinkId) override {}
  void UnregisterFrameSinkHierarchy(loom::FrameSinkId, loom::FrameSinkId) override {}
  void AddVideoDetectorObserver(weft::PendingRemote<w::VideoDetectorObserver>) override {}
  void CreateVideoCapturer(weft::PendingReceiver<w::FrameSinkVideoCapturer>) override {}
  void EvictSurfaces(std::vector<loom::SurfaceId>) override {}
  void Throttle(std::vector<loom::FrameSinkId>, base::TimeDelta) override {}
  void RequestCopyOfOutput(loom::SurfaceId, loom::CopyOutputRequestPtr) override {}
  void CacheBackBuffer(uint32_t, loom::FrameSinkId) override {}
  void EvictBackBuffer(uint32_t, EvictBackBufferCallback) override {}
  void UpdateDebugRendererSettings(loom::DebugRendererSettings) override {}
};

// A reply path that is never connected.
class NullResponder : public weft::MessageReceiverWithStatus {
 public:
  bool Accept(weft::Message*) override { return false; }
  bool IsConnected() override { return false; }
};

void DispatchManagerRequest(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const auto& [name, expects_reply] = kManagerMessages[data[0] % std::size(kManagerMessages)];
  weft::Message message = MessageFromInput(name, expects_reply ? 1 : 0, data + 1, size - 1);
  w::FrameSinkManagerRequestValidator validator;
  if (!validator.Accept(&message)) return;
  NullFrameSinkManager manager;
  if (expects_reply) {
    w::FrameSinkManagerStubDispatch::AcceptWithResponder(&manager, &message,
                                                         std::make_unique<NullResponder>());
  } else {
    w::FrameSinkManagerStubDispatch::Accept(&manager, &message);
  }
}

void DispatchCapturerRequest(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint32_t name = kCapturerMessages[data[0] % std::size(kCapturerMessages)];
  weft::Message message = MessageFromInput(name, 0, data + 1, size - 1);
  loom::fuzz::DispatchRequest<w::FrameSinkVideoCapturer, loom::fuzz::NullFrameSinkVideoCapturer>(
      message);
}

void Read(uint8_t selector, const uint8_t* data, size_t size) {
  if (selector % 8 == 5) return DispatchManagerRequest(data, size);
  if (selector % 8 == 7) return DispatchCapturerRequest(data, size);
  weft::Message message = MessageFromInput(1, 0, data, size);
  switch (selector % 8) {
    case 0:
      return ValidateAndRead<gfx::wire::ColorSpaceDataView, gfx::ColorSpace>(message);
    case 1:
      return ValidateAndRead<gfx::wire::DisplayColorSpacesDataView, gfx::DisplayColorSpaces>(
          message);
    case 2:
      return ValidateAndRead<w::RootCompositorFrameSinkParamsDataView,
                             w::RootCompositorFrameSinkParams>(message);
    case 3:
      return ValidateAndRead<w::RendererSettingsDataView, loom::RendererSettings>(message);
    case 4:
      return ValidateAndRead<w::DebugRendererSettingsDataView, loom::DebugRendererSettings>(
          message);
    case 6:
      return ValidateAndRead<w::VideoCaptureTargetDataView, loom::VideoCaptureTarget>(message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copy requests bind their sender pipes on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  if (size < 1) return 0;
  Read(data[0], data + 1, size - 1);
  task_environment->RunUntilIdle();
  return 0;
}
