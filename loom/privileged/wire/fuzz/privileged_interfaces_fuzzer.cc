// Feeds bytes to the layered window updater, debug-output, main and GPU service interfaces as a browser or
// service peer could send them: the first byte picks the message, the rest is its payload. The
// ends of two pipes and an unsafe shared-memory region ride along as handles 0 to 4. Each
// message goes through its interface's validator and, when it passes, through the stub to an
// implementation that drops what it is given, as a receiver would; the Draw reply goes through
// the response validator and the reply reader.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loom/privileged/wire/debug_output.weft.h"
#include "loom/privileged/wire/fuzz/message_targets.h"
#include "loom/privileged/wire/gpu_service.weft.h"
#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "loom/privileged/wire/main.weft.h"
#include "loom/privileged/wire/test/recording_gpu_service.h"
#include "loom/public/cpp/compositing/fuzz/fuzz_message.h"
#include "platform/base/bind.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/weft/message.h"
#include "platform/weft/scoped_handle.h"

namespace {

using loom::fuzz::DispatchRequest;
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

// Two pipes (four ends) and an unsafe region.
std::vector<weft::ScopedHandle> Handles() {
  std::vector<weft::ScopedHandle> handles;
  loom::fuzz::AddPipeEnds(2, handles);
  handles.push_back(loom::fuzz::UnsafeRegionHandle(64));
  return handles;
}

void DrawReply(Message& message) {
  loom::wire::LayeredWindowUpdaterResponseValidator validator;
  if (!validator.Accept(&message)) return;
  loom::wire::LayeredWindowUpdater_Draw_ForwardToCallback forward(base::BindOnce([] {}));
  forward.Accept(&message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace w = loom::wire;
  static constexpr loom::fuzz::MessageTarget kTargets[] = {
      {0x46528D27, 0, &DispatchRequest<w::LayeredWindowUpdater, DroppingLayeredWindowUpdater>},
      {0x6C63E141, 1, &DispatchRequest<w::LayeredWindowUpdater, DroppingLayeredWindowUpdater>},
      {0x6C63E141, 2, &DrawReply},
      {0x04B61AFE, 0, &DispatchRequest<w::LoomDebugOutput, DroppingDebugOutput>},
      {0x15AF0625, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x5E9FB21F, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x44846403, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x295F04FB, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x089982EB, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x6C07C36D, 0, &DispatchRequest<w::LoomMain, DroppingMain>},
      {0x1BB7CB29, 1, &DispatchRequest<w::GpuService, GpuService>},
      {0x61320E4A, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x5E048655, 1, &DispatchRequest<w::GpuService, GpuService>},
      {0x566A13FF, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x0C6151E2, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x451AFE78, 1, &DispatchRequest<w::GpuService, GpuService>},
      {0x3E74D79F, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x2F4C38A3, 1, &DispatchRequest<w::GpuService, GpuService>},
      {0x33A44EA1, 1, &DispatchRequest<w::GpuService, GpuService>},
      {0x55290E56, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x24EC4A89, 0, &DispatchRequest<w::GpuService, GpuService>},
      {0x2BE9CEFE, 0, &DispatchRequest<w::GpuService, GpuService>},
  };
  loom::fuzz::DispatchInput(kTargets, &Handles, data, size);
  return 0;
}
