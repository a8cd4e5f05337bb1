// The information-collection interface at its byte layouts: the browser's requests, the replies
// the service writes, what the browser's callbacks get from hand-built replies, and what is
// refused.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/info_collection_gpu_service.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire::InfoCollectionGpuService;
using namespace wire_test;  // NOLINT

// Checks a three-method request and reply interface from both sides, against messages laid out
// byte by byte. The block and reply builders write the expected bytes, and Node() and Perf() hold
// the same values as objects, so the two sets have to change together. With a remote at the near
// end, a test reads the requests at the peer end and answers them; with a receiver there, it
// writes requests and compares what AnsweringService sends back. Replies find their callback by
// request id, so a test has to read a request before answering it.
constexpr uint32_t kRequestDxDiagNodeInfo = 0x60525DDF;
constexpr uint32_t kGetDx12AndPerfInfo = 0x147B7350;
constexpr uint32_t kGetVulkanVersion = 0x1802C2A5;

// A map {24: key array pointer at 8, value array pointer at 16} with at most one string entry.
size_t StringMap(WireWriter& w, std::optional<std::pair<std::string, std::string>> entry) {
  // Allocation order is part of the result: the map, the key array with its string, then the value
  // array with its string. The service's reply is compared with these bytes as a whole, so
  // allocating both arrays before the strings would shift the offsets.
  const size_t map = w.Alloc(24);
  w.StructHeader(map, 24);
  const size_t keys = PointerArray(w, entry ? 1 : 0);
  // The first element of an array lies at offset 8, behind the array's header.
  if (entry) w.Pointer(keys + 8, ByteArray(w, entry->first));
  w.Pointer(map + 8, keys);
  const size_t values = PointerArray(w, entry ? 1 : 0);
  if (entry) w.Pointer(values + 8, ByteArray(w, entry->second));
  w.Pointer(map + 16, values);
  return map;
}

// A diagnostics node {24: values map at 8, children map at 16} with one value and no children.
size_t NodeBlock(WireWriter& w) {
  const size_t node = w.Alloc(24);
  w.StructHeader(node, 24);
  w.Pointer(node + 8, StringMap(w, std::pair("Driver", "1.2")));
  // A node without children still points to a map with two empty arrays, the layout StringMap
  // writes without an entry. A null pointer here would not match the service's bytes.
  const size_t children = w.Alloc(24);
  w.StructHeader(children, 24);
  w.Pointer(children + 8, PointerArray(w, 0));
  w.Pointer(children + 16, PointerArray(w, 0));
  w.Pointer(node + 16, children);
  return node;
}

gpu::DxDiagNode Node() {
  gpu::DxDiagNode node;
  node.values["Driver"] = "1.2";
  return node;
}

// The device figures {32}: four uint32 at 8 to 20, the feature level at 24, bit 0 of 28.
size_t PerfBlock(WireWriter& w) {
  // The flag is bit 0 of byte 28, the last one used; the size is rounded up to 32, a multiple of
  // 8.
  const size_t at = w.Alloc(32);
  w.StructHeader(at, 32);
  w.U32(at + 8, 8192);
  w.U32(at + 12, 256000);
  w.U32(at + 16, 4);
  w.U32(at + 20, 12288);
  w.U32(at + 24, 0xc100);
  w.U8(at + 28, 1);
  return at;
}

// Holds the values PerfBlock writes. They all differ, so two swapped fields show up as a mismatch.
gpu::DevicePerfInfo Perf() {
  gpu::DevicePerfInfo perf;
  perf.total_physical_memory_mb = 8192;
  perf.total_disk_space_mb = 256000;
  perf.hardware_concurrency = 4;
  perf.system_commit_limit_mb = 12288;
  perf.d3d11_feature_level = 0xc100;
  perf.has_discrete_gpu = true;
  return perf;
}

// Replies: {16} with the node pointer at 8; {24} with two uint32 at 8 and 12 and the figures
// pointer at 16; {16} with the Vulkan version at 8.
Message NodeReply(bool with_node, uint64_t request_id, uint32_t flags = kIsReply) {
  // The params struct is allocated first and so starts at offset 0, which is why its pointer field
  // is addressed as plain 8. Without a node that pointer stays null, as the refusal test needs.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (with_node) w.Pointer(8, NodeBlock(w));
  return w.ToMessage(kRequestDxDiagNodeInfo, flags, 0, request_id);
}
Message Dx12Reply(uint32_t first, uint32_t second, bool with_perf, uint64_t request_id,
                  uint32_t flags = kIsReply) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, first);
  w.U32(12, second);
  if (with_perf) w.Pointer(16, PerfBlock(w));
  return w.ToMessage(kGetDx12AndPerfInfo, flags, 0, request_id);
}
Message VulkanReply(uint32_t version, uint64_t request_id, uint32_t flags = kIsReply) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, version);
  return w.ToMessage(kGetVulkanVersion, flags, 0, request_id);
}

// Answers every request at once with fixed values.
class AnsweringService : public InfoCollectionGpuService {
 public:
  void RequestDxDiagNodeInfo(RequestDxDiagNodeInfoCallback callback) override {
    ++calls;
    std::move(callback).Run(Node());
  }
  void GetGpuSupportedDx12VersionAndDevicePerfInfo(
      GetGpuSupportedDx12VersionAndDevicePerfInfoCallback callback) override {
    ++calls;
    // The expected replies and the blocking waiter's test repeat these numbers, so a change here
    // has to be made there as well.
    std::move(callback).Run(0xc000, 0x65, Perf());
  }
  void GetGpuSupportedVulkanVersionInfo(
      GetGpuSupportedVulkanVersionInfoCallback callback) override {
    ++calls;
    std::move(callback).Run(0x403000);
  }

  // Shared by the three methods, so one number tells whether a refused message reached the
  // service.
  int calls = 0;
};

// The interface's near end is the browser's remote or the service's receiver; the test reads
// and writes raw messages at the peer end.
class InfoCollectionWireTest : public weft::test::RawPeerTest {
 protected:
  void BindRemote() { remote_.Bind(NearRemote<InfoCollectionGpuService>()); }
  void BindReceiver() { receiver_.Bind(NearReceiver<InfoCollectionGpuService>()); }

  weft::Remote<InfoCollectionGpuService> remote_;
  // Declared before receiver_, which is given its address. Members are destroyed in reverse order,
  // so the receiver goes before the service.
  AnsweringService service_;
  weft::Receiver<InfoCollectionGpuService> receiver_{&service_};
};

// What the browser's callbacks are given.
struct Answers {
  // Optional values tell a callback that never ran from one that was handed a zero, such as the
  // Vulkan version 0 in the first test.
  std::optional<gpu::DxDiagNode> node;
  std::optional<std::pair<uint32_t, uint32_t>> dx12;
  std::optional<gpu::DevicePerfInfo> perf;
  std::optional<uint32_t> vulkan;
};

// Sends the requests in a fixed order, node, device figures, Vulkan version, and the tests index
// the request ids by it as 0, 1 and 2. The callbacks keep the raw pointer, so answers must still
// exist whenever one of them runs.
void Ask(InfoCollectionGpuService* service, Answers* answers) {
  service->RequestDxDiagNodeInfo(base::BindOnce(
      [](Answers* answers, gpu::DxDiagNode node) { answers->node = std::move(node); }, answers));
  service->GetGpuSupportedDx12VersionAndDevicePerfInfo(base::BindOnce(
      [](Answers* answers, uint32_t first, uint32_t second, gpu::DevicePerfInfo perf) {
        answers->dx12 = std::pair(first, second);
        answers->perf = perf;
      },
      answers));
  service->GetGpuSupportedVulkanVersionInfo(base::BindOnce(
      [](Answers* answers, uint32_t version) { answers->vulkan = version; }, answers));
}

TEST_F(InfoCollectionWireTest, RequestsAreEmptyAndRepliesReachTheirCallbacks) {
  BindRemote();
  Answers answers;
  Ask(remote_.get(), &answers);
  std::vector<uint64_t> request_ids;
  for (uint32_t name : {kRequestDxDiagNodeInfo, kGetDx12AndPerfInfo, kGetVulkanVersion}) {
    Message request = Sent();
    EXPECT_EQ(request.name(), name);
    EXPECT_EQ(request.flags(), kExpectsReply);
    EXPECT_EQ(weft::test::PayloadBytes(request),
              weft::test::PayloadBytes(EmptyMessage(name, kExpectsReply)));
    request_ids.push_back(request.request_id());
  }
  // Answered in reverse order, so a reply can reach its callback only by its request id. Matching
  // by arrival would hand the Vulkan reply to the node request.
  Send(VulkanReply(0, request_ids[2]));
  Send(Dx12Reply(0xc000, 0x65, true, request_ids[1]));
  Send(NodeReply(true, request_ids[0]));
  EXPECT_EQ(answers.node, Node());
  EXPECT_EQ(answers.dx12, std::pair(0xc000u, 0x65u));
  EXPECT_EQ(answers.perf, Perf());
  EXPECT_EQ(answers.vulkan, 0u);
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(InfoCollectionWireTest, RepliesWithoutTheirStructsAreRefused) {
  struct Case {
    const char* what;
    // Index into the ids in the order of Ask; it has to fit the reply, so Dx12Reply goes with 1.
    size_t request;
    std::function<Message(uint64_t)> reply;
    ValidationError error;
    // Counts the reply's fields from 1, so the figures pointer after two numbers is field 3. A bad
    // struct header concerns no single field and gives -1.
    int field;
  };
  const Case cases[] = {
      {"no node", 0, [](uint64_t id) { return NodeReply(false, id); },
       ValidationError::kMissingValue, 1},
      {"no device figures", 1, [](uint64_t id) { return Dx12Reply(1, 2, false, id); },
       ValidationError::kMissingValue, 3},
      {"node reply of the wrong size", 0,
       [](uint64_t id) { return EmptyMessage(kRequestDxDiagNodeInfo, kIsReply, id); },
       ValidationError::kBadStructHeader, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused reply closes the pipe, as the loop's last check confirms, so each case needs its
    // own pipe and remote.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Remote<InfoCollectionGpuService> remote(
        weft::PendingRemote<InfoCollectionGpuService>(std::move(pipe.handle0), 0));
    Answers answers;
    Ask(remote.get(), &answers);
    std::vector<uint64_t> request_ids;
    for (int i = 0; i < 3; ++i)
      request_ids.push_back(weft::test::TakeMessage(pipe.handle1, task_environment_).request_id());
    recorder_.Clear();
    EXPECT_TRUE(pipe.handle1.get()->Write(c.reply(request_ids[c.request])));
    task_environment_.RunUntilIdle();
    // The figures need no check of their own, because the callback that sets perf also sets dx12.
    EXPECT_FALSE(answers.node || answers.dx12 || answers.vulkan);
    ASSERT_FALSE(recorder_.reports().empty());
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.field);
    EXPECT_EQ(recorder_.reports()[0].interface_name, "loom.wire.InfoCollectionGpuService");
    EXPECT_TRUE(recorder_.reports()[0].is_reply);
    EXPECT_TRUE(pipe.handle1.get()->IsPeerClosed());
  }
}

TEST_F(InfoCollectionWireTest, TheServiceAnswersWithTheRequestsIdAndSyncFlag) {
  BindReceiver();
  struct Case {
    uint32_t name;
    std::function<Message(uint64_t, uint32_t)> expected;
  };
  const Case cases[] = {
      {kRequestDxDiagNodeInfo,
       [](uint64_t id, uint32_t flags) { return NodeReply(true, id, flags); }},
      {kGetDx12AndPerfInfo,
       [](uint64_t id, uint32_t flags) { return Dx12Reply(0xc000, 0x65, true, id, flags); }},
      {kGetVulkanVersion, [](uint64_t id, uint32_t flags) { return VulkanReply(0x403000, id, flags); }},
  };
  for (const Case& c : cases) {
    for (auto [request_flags, reply_flags] : {std::pair{kExpectsReply, kIsReply},
                                              std::pair{kExpectsReply | kSync, kIsReply | kSync}}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.name << " flags " << request_flags);
      // The id is derived from the flags, so the plain and the sync round differ and a reply with
      // a fixed id would fail.
      Send(EmptyMessage(c.name, request_flags, 70 + request_flags));
      Message reply = Sent();
      Message expected = c.expected(70 + request_flags, reply_flags);
      EXPECT_EQ(reply.name(), c.name);
      EXPECT_EQ(reply.flags(), reply_flags);
      EXPECT_EQ(reply.request_id(), 70 + request_flags);
      EXPECT_EQ(weft::test::PayloadBytes(reply), weft::test::PayloadBytes(expected));
    }
  }
  // Three methods, each asked once plainly and once with the sync flag, make six calls.
  EXPECT_EQ(service_.calls, 6);
  EXPECT_FALSE(NearEndClosed());
}

TEST_F(InfoCollectionWireTest, ARequestWithoutTheReplyFlagIsNotAccepted) {
  for (uint32_t name : {kRequestDxDiagNodeInfo, kGetDx12AndPerfInfo, kGetVulkanVersion,
                        uint32_t{0x12345678}}) {
    SCOPED_TRACE(testing::Message() << std::hex << name);
    AnsweringService service;
    EXPECT_FALSE(Deliver<InfoCollectionGpuService>(&service, EmptyMessage(name, 0),
                                                   task_environment_));
    EXPECT_EQ(service.calls, 0);
    Message message = EmptyMessage(name, 0);
    EXPECT_FALSE(wire::InfoCollectionGpuServiceStubDispatch::Accept(&service, &message));
  }
  AnsweringService service;
  // Here the flag and the path fit, so the unknown name is what has to be refused. No answer is
  // due, which is why the responder can be null.
  Message unknown = EmptyMessage(0x12345678, kExpectsReply);
  EXPECT_FALSE(
      wire::InfoCollectionGpuServiceStubDispatch::AcceptWithResponder(&service, &unknown, nullptr));
  EXPECT_EQ(service.calls, 0);
}

// The interceptor hands all three requests on; the blocking waiter returns each answer.
TEST_F(InfoCollectionWireTest, TestingAids) {
  class Interceptor : public wire::InfoCollectionGpuServiceTestInterceptor {
   public:
    explicit Interceptor(InfoCollectionGpuService* impl) : impl_(impl) {}
    InfoCollectionGpuService* GetForwardingInterface() override { return impl_; }

   private:
    InfoCollectionGpuService* const impl_;
  };
  // A call runs from the waiter through the remote and the pipe to the receiver, then to the
  // interceptor and service_. The interceptor is declared before the receiver so that it is
  // destroyed after it.
  Interceptor interceptor(&service_);
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<InfoCollectionGpuService> receiver(
      &interceptor, weft::PendingReceiver<InfoCollectionGpuService>(std::move(pipe.handle0)));
  weft::Remote<InfoCollectionGpuService> remote(
      weft::PendingRemote<InfoCollectionGpuService>(std::move(pipe.handle1), 0));
  wire::InfoCollectionGpuServiceBlockingWaiter waiter(remote.get());

  gpu::DxDiagNode node;
  waiter.RequestDxDiagNodeInfo(&node);
  EXPECT_EQ(node, Node());
  uint32_t first = 0, second = 0;
  gpu::DevicePerfInfo perf;
  waiter.GetGpuSupportedDx12VersionAndDevicePerfInfo(&first, &second, &perf);
  EXPECT_EQ(first, 0xc000u);
  EXPECT_EQ(second, 0x65u);
  EXPECT_EQ(perf, Perf());
  uint32_t vulkan = 0;
  waiter.GetGpuSupportedVulkanVersionInfo(&vulkan);
  EXPECT_EQ(vulkan, 0x403000u);
  EXPECT_EQ(service_.calls, 3);
}

TEST(InfoCollectionTraceTest, HashesAndLabels) {
  struct Case {
    uint32_t name;
    uint32_t flags;
    // The hash follows the message name alone, so the Vulkan request and reply share one, and the
    // unknown name gives 0. The label follows the reply flag and not the method.
    uint32_t hash;
    const char* label;
  };
  const Case cases[] = {
      {kRequestDxDiagNodeInfo, kExpectsReply, 0x7D04C94D, "Receive weft message"},
      {kGetDx12AndPerfInfo, kExpectsReply, 0x2C52FF00, "Receive weft message"},
      {kGetVulkanVersion, kExpectsReply, 0xEC13CF0B, "Receive weft message"},
      {kGetVulkanVersion, kIsReply, 0xEC13CF0B, "Receive weft reply"},
      {0x12345678, 0, 0, "Receive weft message"},
  };
  for (const Case& c : cases) {
    Message message = EmptyMessage(c.name, c.flags);
    EXPECT_EQ(InfoCollectionGpuService::MessageToMethodHash(message), c.hash);
    EXPECT_STREQ(InfoCollectionGpuService::MessageToMethodName(message), c.label);
  }
}

}  // namespace
}  // namespace loom
