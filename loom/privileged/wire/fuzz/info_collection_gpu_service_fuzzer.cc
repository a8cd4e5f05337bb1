// Feeds bytes to the information-collection interface as either end could send them: the first
// byte picks a request (answered at once, so that the reply is written too) or a reply (through
// the response validator and the reply reader); the rest is the message's payload.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "loom/privileged/wire/info_collection_gpu_service.weft.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"

namespace {

using weft::Message;
namespace w = loom::wire;

class AnsweringService : public w::InfoCollectionGpuService {
 public:
  void RequestDxDiagNodeInfo(RequestDxDiagNodeInfoCallback callback) override {
    gpu::DxDiagNode node;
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

Message MessageFromInput(uint32_t name, uint32_t flags, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(Message::kHeaderSize, 0);
  bytes[0] = Message::kHeaderSize;
  std::memcpy(&bytes[Message::kNameOffset], &name, sizeof(name));
  std::memcpy(&bytes[Message::kFlagsOffset], &flags, sizeof(flags));
  bytes.insert(bytes.end(), data, data + size);
  return Message::CreateFromBytes(bytes.data(), bytes.size(), {});
}

void Request(Message& message) {
  w::InfoCollectionGpuServiceRequestValidator validator;
  if (!validator.Accept(&message)) return;
  AnsweringService service;
  w::InfoCollectionGpuServiceStubDispatch::AcceptWithResponder(&service, &message, nullptr);
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* task_environment =
      new base::test::TaskEnvironment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  if (size < 1) return 0;
  struct Target {
    uint32_t name;
    uint32_t flags;
    void (*dispatch)(Message&);
  };
  static constexpr Target kTargets[] = {
      {0x60525DDF, 1, &Request}, {0x147B7350, 1, &Request},    {0x1802C2A5, 1, &Request},
      {0x60525DDF, 2, &NodeReply}, {0x147B7350, 2, &Dx12Reply}, {0x1802C2A5, 2, &VulkanReply},
  };
  const Target& target = kTargets[data[0] % std::size(kTargets)];
  {
    Message message = MessageFromInput(target.name, target.flags, data + 1, size - 1);
    target.dispatch(message);
  }
  task_environment->RunUntilIdle();
  return 0;
}
