// Feeds bytes to the information-collection interface as either end could send them: the first
// byte picks a request (answered at once, so that the reply is written too) or a reply (through
// the response validator and the reply reader); the rest is the message's payload.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loom/privileged/wire/fuzz/message_targets.h"
#include "loom/privileged/wire/info_collection_gpu_service.weft.h"
#include "platform/base/bind.h"
#include "platform/weft/message.h"

namespace {

using weft::Message;
namespace w = loom::wire;

// Runs each callback before its method returns, so the reply is built while the request is still
// being dispatched. It keeps no state, which lets Request make a new one for each message.
class AnsweringService : public w::InfoCollectionGpuService {
 public:
  void RequestDxDiagNodeInfo(RequestDxDiagNodeInfoCallback callback) override {
    gpu::DxDiagNode node;
    // One child holding one value gives the reply writer nested, non-empty maps to walk; a default
    // node would leave both levels out.
    node.children["DisplayDevices"].values["Description"] = "Adapter";
    std::move(callback).Run(std::move(node));
  }
  void GetGpuSupportedDx12VersionAndDevicePerfInfo(
      GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback) override {
    std::move(callback).Run(1, 2, gpu::DevicePerfInfo());
  }
  void GetGpuSupportedVulkanVersionInfo(
      GetGpuSupportedVulkanVersionInfoCallback callback) override {
    std::move(callback).Run(3);
  }
};

// A message the validator refuses ends here, so the stub and the service see only payloads that
// passed.
void Request(Message& message) {
  w::InfoCollectionGpuServiceRequestValidator validator;
  if (!validator.Accept(&message)) return;
  AnsweringService service;
  // The responder is null because no peer waits for the answer.
  w::InfoCollectionGpuServiceStubDispatch::AcceptWithResponder(&service, &message, nullptr);
}

// Forwarder can't be deduced from the arguments, so callers name it, while Callback follows from
// the lambda they bind. The validator is common to the three replies, but the forwarder reads one
// reply's fields, so its type has to match the message name in kTargets.
template <typename Forwarder, typename Callback>
void Reply(Message& message, Callback callback) {
  w::InfoCollectionGpuServiceResponseValidator validator;
  if (!validator.Accept(&message)) return;
  Forwarder forward(std::move(callback));
  forward.Accept(&message);
}

void NodeReply(Message& message) {
  Reply<w::InfoCollectionGpuService_RequestDxDiagNodeInfo_ForwardToCallback>(
      message, base::BindOnce([](gpu::DxDiagNode) {}));
}
void Dx12Reply(Message& message) {
  Reply<w::InfoCollectionGpuService_GetGpuSupportedDx12VersionAndDevicePerfInfo_ForwardToCallback>(
      message, base::BindOnce([](uint32_t, uint32_t, gpu::DevicePerfInfo) {}));
}
void VulkanReply(Message& message) {
  Reply<w::InfoCollectionGpuService_GetGpuSupportedVulkanVersionInfo_ForwardToCallback>(
      message, base::BindOnce([](uint32_t) {}));
}

std::vector<weft::ScopedHandle> NoHandles() { return {}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each name appears twice: with flags 1 as a request and with flags 2 as its reply. The first
  // byte is taken modulo 6, so 10 gives entry 4, the 0x147B7350 reply read by Dx12Reply. Adding or
  // reordering entries changes which message a saved input selects.
  static constexpr loom::fuzz::MessageTarget kTargets[] = {
      {0x60525DDF, 1, &Request},   {0x147B7350, 1, &Request},   {0x1802C2A5, 1, &Request},
      {0x60525DDF, 2, &NodeReply}, {0x147B7350, 2, &Dx12Reply}, {0x1802C2A5, 2, &VulkanReply},
  };
  loom::fuzz::DispatchInput(kTargets, &NoHandles, data, size);
  return 0;
}
