// Feeds bytes to the layered window updater, debug-output, main and GPU service interfaces as a browser or
// service peer could send them: the first byte picks the message, the rest is its payload. The
// ends of two pipes and an unsafe shared-memory region ride along as handles 0 to 4. Each
// message goes through its interface's validator and, when it passes, through the stub to an
// implementation that drops what it is given, as a receiver would; the Draw reply goes through
// the response validator and the reply reader.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "loom/privileged/wire/debug_output.weft.h"
#include "loom/privileged/wire/gpu_service.weft.h"
#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/privileged/wire/main.weft.h"
#include "loom/privileged/wire/test/recording_gpu_service.h"
#include "platform/base/bind.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/scoped_handle.h"

namespace {

using weft::Message;

class DroppingLayeredWindowUpdater : public loom::wire::LayeredWindowUpdater {
 public:
  void OnAllocatedSharedMemory(gfx::Size, base::UnsafeSharedMemoryRegion) override {}
  // The reply is written too, with nowhere to go.
  void Draw(DrawCallback callback) override { std::move(callback).Run(); }
};

class DroppingDebugOutput : public loom::wire::LoomDebugOutput {
 public:
  void LogFrame(base::Value) override {}
};

class DroppingMain : public loom::wire::LoomMain {
 public:
  void CreateFrameSinkManager(loom::wire::FrameSinkManagerParams) override {}
  void Message1(weft::PendingReceiver<loom::wire::EmbedderInterface>,
                weft::PendingRemote<loom::wire::EmbedderInterface>,
                weft::PendingRemote<loom::wire::EmbedderInterface>, weft::PlatformHandle,
                int32_t) override {}
  void Message2(weft::PendingReceiver<loom::wire::EmbedderInterface>) override {}
  void Message3(weft::PendingRemote<loom::wire::EmbedderInterface>) override {}
  void Message4(base::Value) override {}
  void Message5() override {}
};

// Answers each request at once, so that the replies are written too.
using GpuService = loom::wire_test::RecordingGpuService;

Message MessageFromInput(uint32_t name, uint32_t flags, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(Message::kHeaderSize, 0);
  bytes[0] = Message::kHeaderSize;
  std::memcpy(&bytes[Message::kNameOffset], &name, sizeof(name));
  std::memcpy(&bytes[Message::kFlagsOffset], &flags, sizeof(flags));
  bytes.insert(bytes.end(), data, data + size);
  std::vector<weft::ScopedHandle> handles;
  for (int i = 0; i < 2; ++i) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    handles.emplace_back(std::move(pipe.handle0));
    handles.emplace_back(std::move(pipe.handle1));
  }
  handles.emplace_back(
      weft::PlatformHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
                               base::UnsafeSharedMemoryRegion::Create(64))
                               .PassPlatformHandle()
                               .release()));
  return Message::CreateFromBytes(bytes.data(), bytes.size(), std::move(handles));
}

template <typename Interface, typename Impl>
void Dispatch(Message& message) {
  typename Interface::RequestValidator_ validator;
  if (!validator.Accept(&message)) return;
  Impl impl;
  if (message.has_flag(Message::kFlagExpectsResponse))
    Interface::StubDispatch_::AcceptWithResponder(&impl, &message, nullptr);
  else
    Interface::StubDispatch_::Accept(&impl, &message);
}

void DrawReply(Message& message) {
  loom::wire::LayeredWindowUpdaterResponseValidator validator;
  if (!validator.Accept(&message)) return;
  loom::wire::LayeredWindowUpdater_Draw_ForwardToCallback forward(base::BindOnce([] {}));
  forward.Accept(&message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Received endpoints are closed on the current sequence.
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  if (size < 1) return 0;
  struct Target {
    uint32_t name;
    uint32_t flags;
    void (*dispatch)(Message&);
  };
  namespace w = loom::wire;
  static constexpr Target kTargets[] = {
      {0x46528D27, 0, &Dispatch<w::LayeredWindowUpdater, DroppingLayeredWindowUpdater>},
      {0x6C63E141, 1, &Dispatch<w::LayeredWindowUpdater, DroppingLayeredWindowUpdater>},
      {0x6C63E141, 2, &DrawReply},
      {0x04B61AFE, 0, &Dispatch<w::LoomDebugOutput, DroppingDebugOutput>},
      {0x15AF0625, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x5E9FB21F, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x44846403, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x295F04FB, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x089982EB, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x6C07C36D, 0, &Dispatch<w::LoomMain, DroppingMain>},
      {0x1BB7CB29, 1, &Dispatch<w::GpuService, GpuService>},
      {0x61320E4A, 0, &Dispatch<w::GpuService, GpuService>},
      {0x5E048655, 1, &Dispatch<w::GpuService, GpuService>},
      {0x566A13FF, 0, &Dispatch<w::GpuService, GpuService>},
      {0x0C6151E2, 0, &Dispatch<w::GpuService, GpuService>},
      {0x451AFE78, 1, &Dispatch<w::GpuService, GpuService>},
      {0x3E74D79F, 0, &Dispatch<w::GpuService, GpuService>},
      {0x2F4C38A3, 1, &Dispatch<w::GpuService, GpuService>},
      {0x33A44EA1, 1, &Dispatch<w::GpuService, GpuService>},
      {0x55290E56, 0, &Dispatch<w::GpuService, GpuService>},
      {0x24EC4A89, 0, &Dispatch<w::GpuService, GpuService>},
      {0x2BE9CEFE, 0, &Dispatch<w::GpuService, GpuService>},
  };
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  {
    Message message = MessageFromInput(target.name, target.flags, data + 1, size - 1);
    target.dispatch(message);
  }
  task_environment->RunUntilIdle();
  return 0;
}
