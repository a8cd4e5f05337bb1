// The GPU service interface at its byte layouts: what the browser's proxy writes, what the
// service's stub is handed, and what it refuses.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/gpu_service.weft.h"
#include "loom/privileged/wire/test/recording_gpu_service.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire::GpuService;
using namespace wire_test;  // NOLINT

constexpr uint32_t kEstablishGpuChannel = 0x1BB7CB29;
constexpr uint32_t kSetChannelClientPid = 0x61320E4A;
constexpr uint32_t kCloseChannel = 0x3C387833;
constexpr uint32_t kCreateGpuMemoryBuffer = 0x451AFE78;
constexpr uint32_t kDestroyGpuMemoryBuffer = 0x3E74D79F;
constexpr uint32_t kLoadedShader = 0x55290E56;
constexpr uint32_t kWakeUpGpu = 0x1628A0A8;
constexpr uint32_t kGpuSwitched = 0x24EC4A89;
constexpr uint32_t kOnMemoryPressure = 0x2BE9CEFE;

// {16} with one 32-bit value at 8.
Message Int32Message(uint32_t name, uint32_t value, uint32_t flags = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, value);
  return w.ToMessage(name, flags);
}

Message EstablishMessage(int32_t client_id, uint8_t flag_bits, uint64_t client_tag) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, static_cast<uint32_t>(client_id));
  w.U8(12, flag_bits);
  w.U64(16, client_tag);
  return w.ToMessage(kEstablishGpuChannel, kExpectsReply);
}

Message PidMessage(int32_t client_id, std::optional<uint32_t> pid) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, static_cast<uint32_t>(client_id));
  if (pid) w.Pointer(16, IdPair(w, *pid, 0));
  return w.ToMessage(kSetChannelClientPid, 0);
}

struct BufferFields {
  int32_t width = 4;
  int32_t height = 2;
  uint32_t format = 7;
  uint32_t usage = 10;
  bool surface_handle = true;
};
Message CreateBufferMessage(const BufferFields& f) {
  WireWriter w;
  w.StructHeader(w.Alloc(48), 48);
  w.Pointer(8, IdPair(w, 5, 0));
  w.Pointer(16, SizeBlock(w, f.width, f.height));
  w.U32(24, f.format);
  w.U32(28, f.usage);
  w.U32(32, 3);
  if (f.surface_handle) w.Pointer(40, Int64(w, 9));
  return w.ToMessage(kCreateGpuMemoryBuffer, kExpectsReply);
}

Message DestroyBufferMessage(bool sync_token, bool verified = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.Pointer(8, IdPair(w, 5, 0));
  w.U32(16, 3);
  if (sync_token) {
    const size_t token = w.Alloc(32);
    w.StructHeader(token, 32);
    w.U8(token + 8, verified ? 1 : 0);
    w.U32(token + 12, 1);
    w.U64(token + 16, 2);
    w.U64(token + 24, 11);
    w.Pointer(24, token);
  }
  return w.ToMessage(kDestroyGpuMemoryBuffer, 0);
}

size_t Bytes(WireWriter& w, const std::string& text) {
  const size_t at = w.Alloc(8 + text.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + text.size()), static_cast<uint32_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) w.U8(at + 8 + i, static_cast<uint8_t>(text[i]));
  return at;
}

Message ShaderMessage(bool key, bool data) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.U32(8, 2);
  if (key) w.Pointer(16, Bytes(w, "k"));
  if (data) {
    const size_t shader = w.Alloc(16);
    w.StructHeader(shader, 16);
    w.Pointer(shader + 8, Bytes(w, "sh"));
    w.Pointer(24, shader);
  }
  return w.ToMessage(kLoadedShader, 0);
}

class GpuServiceWireTest : public testing::Test {
 protected:
  bool DeliverToService(Message message) {
    recorder_.Clear();
    service_.calls.clear();
    return Deliver<GpuService>(&service_, std::move(message), task_environment_);
  }

  base::test::TaskEnvironment task_environment_;
  weft::test::ValidationErrorRecorder recorder_;
  RemoteAndPeer<GpuService> proxy_;
  RecordingGpuService service_;
};

TEST_F(GpuServiceWireTest, MessagesAtTheirLayoutsReachTheService) {
  struct Case {
    const char* what;
    std::function<void(GpuService*)> send;
    std::function<Message()> expected;
    uint32_t flags;
    std::string call;
  };
  const Case cases[] = {
      {"EstablishGpuChannel",
       [](auto* s) {
         s->EstablishGpuChannel(7, 0x1122334455ull, false, true, base::BindOnce(
             [](weft::ScopedMessagePipeHandle, gpu::GPUInfo, gpu::GpuFeatureInfo) {}));
       },
       [] { return EstablishMessage(7, 2, 0x1122334455ull); }, kExpectsReply,
       "EstablishGpuChannel 7 73588229205 false true"},
      {"SetChannelClientPid", [](auto* s) { s->SetChannelClientPid(4, wire::ProcessId{321}); },
       [] { return PidMessage(4, 321); }, 0, "SetChannelClientPid 4 321"},
      {"CloseChannel", [](auto* s) { s->CloseChannel(-2); },
       [] { return Int32Message(kCloseChannel, static_cast<uint32_t>(-2)); }, 0,
       "CloseChannel -2"},
      {"CreateGpuMemoryBuffer",
       [](auto* s) {
         s->CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId(5), gfx::Size(4, 2),
                                  gfx::BufferFormat::RGBA_8888,
                                  gfx::BufferUsage::SCANOUT_FRONT_RENDERING, 3, 9,
                                  base::BindOnce([](gfx::GpuMemoryBufferHandle) {}));
       },
       [] { return CreateBufferMessage({}); }, kExpectsReply,
       "CreateGpuMemoryBuffer 5 4 2 7 9 3 9"},
      {"DestroyGpuMemoryBuffer",
       [](auto* s) {
         gpu::SyncToken token(gpu::CommandBufferNamespace::kGpuChannel,
                              gpu::CommandBufferId::FromUnsafeValue(2), 11);
         token.SetVerifyFlush();
         s->DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId(5), 3, token);
       },
       [] { return DestroyBufferMessage(true); }, 0, "DestroyGpuMemoryBuffer 5 3 11"},
      {"LoadedShader",
       [](auto* s) { s->LoadedShader(2, "k", wire::ByteString{{'s', 'h'}}); },
       [] { return ShaderMessage(true, true); }, 0, "LoadedShader 2 k sh"},
      {"GpuSwitched", [](auto* s) { s->GpuSwitched(wire::GpuPreference::kHighPerformance); },
       [] { return Int32Message(kGpuSwitched, 2); }, 0, "GpuSwitched 2"},
      {"WakeUpGpu", [](auto* s) { s->WakeUpGpu(); }, [] { return EmptyMessage(kWakeUpGpu, 0); },
       0, "WakeUpGpu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send(proxy_.remote.get());
    Message sent = weft::test::TakeMessage(proxy_.peer, task_environment_);
    Message expected = c.expected();
    EXPECT_EQ(sent.name(), expected.name());
    EXPECT_EQ(sent.flags(), c.flags);
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(expected));
    EXPECT_TRUE(DeliverToService(std::move(expected)));
    EXPECT_EQ(service_.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(GpuServiceWireTest, Refusals) {
  struct Case {
    const char* what;
    std::function<Message()> message;
    ValidationError error;
    int method_or_field;
  };
  const Case cases[] = {
      {"no process id", [] { return PidMessage(1, std::nullopt); },
       ValidationError::kMissingValue, 2},
      {"format past the last", [] { return CreateBufferMessage({.format = 16}); },
       ValidationError::kUnknownEnumValue, -1},
      {"usage past the last", [] { return CreateBufferMessage({.usage = 11}); },
       ValidationError::kUnknownEnumValue, -1},
      {"no surface handle", [] { return CreateBufferMessage({.surface_handle = false}); },
       ValidationError::kMissingValue, 6},
      {"negative width", [] { return CreateBufferMessage({.width = -1}); },
       ValidationError::kReadFailed, 6},
      {"no sync token", [] { return DestroyBufferMessage(false); },
       ValidationError::kMissingValue, 3},
      {"unverified sync token", [] { return DestroyBufferMessage(true, false); },
       ValidationError::kReadFailed, 7},
      {"no shader key", [] { return ShaderMessage(false, true); },
       ValidationError::kMissingValue, 2},
      {"no shader data", [] { return ShaderMessage(true, false); },
       ValidationError::kMissingValue, 3},
      {"GPU preference past the last", [] { return Int32Message(kGpuSwitched, 3); },
       ValidationError::kUnknownEnumValue, -1},
      {"memory pressure past the last", [] { return Int32Message(kOnMemoryPressure, 3); },
       ValidationError::kUnknownEnumValue, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DeliverToService(c.message()));
    EXPECT_TRUE(service_.calls.empty());
    if (c.error == ValidationError::kReadFailed) {
      ExpectReadFailure(recorder_, "loom.wire.GpuService", c.method_or_field);
      continue;
    }
    ASSERT_FALSE(recorder_.reports().empty());
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.method_or_field);
  }
}

TEST_F(GpuServiceWireTest, AReplyBearingMessageWithoutTheReplyFlagIsNotAccepted) {
  Message establish = EstablishMessage(1, 0, 0);
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  EXPECT_FALSE(DeliverToService(w.ToMessage(kEstablishGpuChannel, 0)));
  EXPECT_FALSE(DeliverToService(Int32Message(kCloseChannel, 1, kExpectsReply)));
  EXPECT_TRUE(service_.calls.empty());
  EXPECT_TRUE(DeliverToService(std::move(establish)));
}

TEST_F(GpuServiceWireTest, TraceHashes) {
  const std::pair<uint32_t, uint32_t> hashes[] = {
      {0x1BB7CB29, 0x65C1ABE5}, {0x61320E4A, 0xC72AF03A}, {0x3C387833, 0x5BA9CC5B},
      {0x5E048655, 0x8BC2387C}, {0x566A13FF, 0x397F83FF}, {0x0C6151E2, 0x874FE730},
      {0x451AFE78, 0x4753C3C5}, {0x3E74D79F, 0xA61D4F52}, {0x2F4C38A3, 0x94C051EE},
      {0x672E2DA0, 0x8271371F}, {0x20D27ADE, 0x3904409A}, {0x33A44EA1, 0xB2F43C8E},
      {0x7F7ADF10, 0x36064917}, {0x55290E56, 0x550F9899}, {0x1628A0A8, 0xFF324341},
      {0x24EC4A89, 0x966DD95F}, {0x470743D6, 0xF08A536C}, {0x42B2236D, 0x7F26C4C2},
      {0x188698EA, 0x4BAA3DD7}, {0x0C7A8F01, 0x0DE944E7}, {0x339A56F2, 0xD03E35D7},
      {0x1025EA10, 0x7057427C}, {0x0F2CADEF, 0x885C9ADE}, {0x2BE9CEFE, 0x95ACA457},
      {0x37D0303D, 0xFDECD2D4}, {0x4C3B99EC, 0x90772C86}, {0x6EF763A6, 0xEBC91B26},
      {0x2F199EEB, 0x24CE8B17}, {0x12345678, 0},
  };
  for (const auto& [name, hash] : hashes) {
    Message message = EmptyMessage(name, 0);
    EXPECT_EQ(GpuService::MessageToMethodHash(message), hash) << std::hex << name;
  }
}

}  // namespace
}  // namespace loom
