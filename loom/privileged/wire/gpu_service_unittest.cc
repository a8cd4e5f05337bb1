// The GPU service interface at its byte layouts: what the browser's proxy writes, what the
// service's stub is handed, and what it refuses.

#include <sys/eventfd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/gpu_service.weft.h"
#include "loom/privileged/wire/test/recording_gpu_service.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/gfx/wire/gpu_memory_buffer_traits.h"
#include "platform/gpu/wire/gpu_info_traits.h"
#include "testing/privileged/sync_call_peer.h"
#include "platform/base/bind.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using wire::GpuService;
using namespace wire_test;  // NOLINT

// Checks the GpuService interface in both directions at the level of bytes. Requests go through
// the fixture, which holds a proxy call against a hand-built message and a RecordingGpuService's
// text. Replies are tested from both ends: AnsweringGpuService runs its callbacks and the replies
// on the pipe are compared with hand-built ones, and hand-built replies are written to the proxy's
// peer to see which callbacks run and with what values. A reply needs the id of the request it
// answers, so tests of the proxy take the request from the peer before they build the reply.
constexpr uint32_t kEstablishGpuChannel = 0x1BB7CB29;
constexpr uint32_t kSetChannelClientPid = 0x61320E4A;
constexpr uint32_t kCloseChannel = 0x3C387833;
constexpr uint32_t kCreateGpuMemoryBuffer = 0x451AFE78;
constexpr uint32_t kDestroyGpuMemoryBuffer = 0x3E74D79F;
constexpr uint32_t kLoadedShader = 0x55290E56;
constexpr uint32_t kWakeUpGpu = 0x1628A0A8;
constexpr uint32_t kGpuSwitched = 0x24EC4A89;
constexpr uint32_t kOnMemoryPressure = 0x2BE9CEFE;

// {24}: client id int32 at 8, two bools in bits 0 and 1 of the byte at 12, client tag uint64 at
// 16. The bools come as raw bits, so 2 means false then true and 1 means true then false. The
// message carries the reply flag, because the method has a reply and is not accepted without it.
Message EstablishMessage(int32_t client_id, uint8_t flag_bits, uint64_t client_tag) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, static_cast<uint32_t>(client_id));
  w.U8(12, flag_bits);
  w.U64(16, client_tag);
  return w.ToMessage(kEstablishGpuChannel, kExpectsReply);
}

// {24}: client id int32 at 8, then a pointer at 16 to the process id struct, with 12 to 15 as
// padding. Without a pid the pointer stays null, which the stub refuses as missing field 2.
Message PidMessage(int32_t client_id, std::optional<uint32_t> pid) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, static_cast<uint32_t>(client_id));
  if (pid) w.Pointer(16, IdPair(w, *pid, 0));
  return w.ToMessage(kSetChannelClientPid, 0);
}

// The defaults give the very message that the round trip expects from the proxy, and a refusal
// overrides the one field it is about, as in {.format = 16}. Format and usage are raw wire numbers
// so that values past the last enumerator can be sent.
struct BufferFields {
  int32_t width = 4;
  int32_t height = 2;
  uint32_t format = 7;
  uint32_t usage = 10;
  bool surface_handle = true;
};
// {48}: pointers to the buffer id at 8 and the size at 16, format at 24, usage at 28, client id at
// 32 and a pointer to the surface handle at 40. The pointed-to blocks are allocated in the order
// of the fields that point to them.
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

// {32}: pointer to the buffer id at 8, client id at 16, pointer to the sync token at 24. The token
// is {32}: verified flag in bit 0 of 8, namespace at 12, command buffer id at 16 and release count
// at 24. Its values 1, 2 and 11 are those of the token that the round trip sends.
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

using GpuServiceWireTest = WireRoundTripTest<GpuService, RecordingGpuService>;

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
         // The tag is wider than 32 bits, 0x1122334455 or 73588229205 in decimal, so a truncated
         // field would show. The bools false and true become flag bits 2.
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
         // The expected text lists id 5, size 4 by 2, format 7, usage 9, client 3 and surface
         // handle 9. The usage is 10 on the wire but 9 in the text, so the wire's number for a
         // usage cannot stand in for the one the service notes.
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
         // Sets the verified flag, bit 0 of 8 in the token struct. The stub refuses a token
         // without it, as a row of the refusals shows.
         token.SetVerifyFlush();
         s->DestroyGpuMemoryBuffer(gfx::GpuMemoryBufferId(5), 3, token);
       },
       [] { return DestroyBufferMessage(true); }, 0, "DestroyGpuMemoryBuffer 5 3 11"},
      {"LoadedShader",
       [](auto* s) { s->LoadedShader(2, "k", wire::ByteString{{'s', 'h'}}); },
       [] { return ShaderMessage(kLoadedShader, 2, "k", "sh"); }, 0, "LoadedShader 2 k sh"},
      {"GpuSwitched", [](auto* s) { s->GpuSwitched(wire::GpuPreference::kHighPerformance); },
       [] { return Int32Message(kGpuSwitched, 2); }, 0, "GpuSwitched 2"},
      {"WakeUpGpu", [](auto* s) { s->WakeUpGpu(); }, [] { return EmptyMessage(kWakeUpGpu, 0); },
       0, "WakeUpGpu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRoundTrip(c.send, c.expected(), c.flags, c.call);
  }
}

TEST_F(GpuServiceWireTest, Refusals) {
  struct Case {
    const char* what;
    std::function<Message()> message;
    ValidationError error;
    // The meaning depends on the error. For a missing value it is the field's place counted from
    // 1, so the surface handle, sixth of the create params, gives 6. For a failed read it is the
    // method's place counted from 0, such as 6 for CreateGpuMemoryBuffer and 7 for
    // DestroyGpuMemoryBuffer. Enum rows hold -1.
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
      {"no shader key", [] { return ShaderMessage(kLoadedShader, 2, std::nullopt, "sh"); },
       ValidationError::kMissingValue, 2},
      {"no shader data", [] { return ShaderMessage(kLoadedShader, 2, "k", std::nullopt); },
       ValidationError::kMissingValue, 3},
      {"GPU preference past the last", [] { return Int32Message(kGpuSwitched, 3); },
       ValidationError::kUnknownEnumValue, -1},
      {"memory pressure past the last", [] { return Int32Message(kOnMemoryPressure, 3); },
       ValidationError::kUnknownEnumValue, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.message(), c.error, c.method_or_field);
  }
}

// The reply flag must agree with the method in both directions: a method with a reply needs it,
// and a method without one must not have it. Otherwise the message is turned down and the service
// is not called.
TEST_F(GpuServiceWireTest, AReplyBearingMessageWithoutTheReplyFlagIsNotAccepted) {
  Message establish = EstablishMessage(1, 0, 0);
  // Zeroed params of the right size: client id 0, both bools false, tag 0. The body fits the
  // layout of EstablishMessage, which leaves the flag as the thing being tested.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  EXPECT_FALSE(DeliverToRecording(w.ToMessage(kEstablishGpuChannel, 0)));
  EXPECT_FALSE(DeliverToRecording(Int32Message(kCloseChannel, 1, kExpectsReply)));
  EXPECT_TRUE(recording_.calls.empty());
  // The same method with its flag set is accepted, which ties the first refusal above to the flag.
  EXPECT_TRUE(DeliverToRecording(std::move(establish)));
}

// Replies. Structs of other modules (the GPU information, the buffer handle) travel at their own
// modules' layouts, which their own tests state: here they are written by their writers and
// placed where the reply's layout puts them.
constexpr uint32_t kRegisterDCOMPSurfaceHandle = 0x5E048655;
constexpr uint32_t kCopyGpuMemoryBuffer = 0x2F4C38A3;
constexpr uint32_t kGetVideoMemoryUsageStats = 0x672E2DA0;
constexpr uint32_t kGetPeakMemoryUsage = 0x33A44EA1;
constexpr uint32_t kRequestHDRStatus = 0x7F7ADF10;
constexpr uint32_t kGetDawnInfo = 0x37D0303D;

// Writes a value with its module's own writer and copies the resulting bytes into w as one block,
// returning the block's offset for a pointer to aim at. Copying the block whole keeps the pointers
// inside it valid, as they count from their own position. Just payload bytes are copied, so a
// value whose struct carries handles would lose them; the callers pass values without handles.
template <typename DataView, typename T>
size_t Embed(WireWriter& w, T&& value) {
  const Message written = weft::test::WriteStruct<DataView>(std::forward<T>(value));
  const std::vector<uint8_t> bytes = weft::test::PayloadBytes(written);
  const size_t at = w.Alloc(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) w.U8(at + i, bytes[i]);
  return at;
}

// Sets a few fields away from their defaults, so that a comparison fails if the info did not
// arrive. A negative initialization time, -1 in the tests, makes the struct's reader refuse it,
// which gives a sound layout with an unreadable value. gl_vendor stays empty, and the synchronous
// test relies on that.
gpu::GPUInfo MakeGpuInfo(int64_t initialization_micros = 250) {
  gpu::GPUInfo info;
  info.gpu.vendor_id = 0x8086;
  info.gl_renderer = "llvmpipe";
  info.initialization_time = base::Microseconds(initialization_micros);
  return info;
}

gpu::GpuFeatureInfo FeatureInfo() {
  gpu::GpuFeatureInfo info;
  info.enabled_gpu_driver_bug_workarounds = {106};
  return info;
}

// {32}: pipe handle slot at 8 (the invalid index without a pipe), GPU info pointer at 16 and
// feature info pointer at 24.
Message EstablishReply(uint64_t request_id, uint32_t flags, bool with_info = true,
                       int64_t initialization_micros = 250) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  // The index of an absent handle has to be written out: a zero here would name the first attached
  // handle, as it does in the request for RegisterDCOMPSurfaceHandle.
  w.U32(8, weft::internal::kInvalidHandleIndex);
  if (with_info) {
    w.Pointer(16, Embed<gpu::wire::GpuInfoDataView>(w, MakeGpuInfo(initialization_micros)));
  }
  w.Pointer(24, Embed<gpu::wire::GpuFeatureInfoDataView>(w, FeatureInfo()));
  return w.ToMessage(kEstablishGpuChannel, flags, 0, request_id);
}

// {16}: token pointer at 8 to {24: high at 8, low at 16}, or null.
Message TokenReply(uint64_t request_id, std::optional<std::pair<uint64_t, uint64_t>> token) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // A null pointer is a valid value here, unlike the GPU info above: it tells the caller that
  // there is no token.
  if (token) {
    const size_t at = w.Alloc(24);
    w.StructHeader(at, 24);
    w.U64(at + 8, token->first);
    w.U64(at + 16, token->second);
    w.Pointer(8, at);
  }
  return w.ToMessage(kRegisterDCOMPSurfaceHandle, kIsReply, 0, request_id);
}

// {16}: buffer handle pointer at 8.
Message BufferReply(uint64_t request_id, uint32_t flags, bool with_handle = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (with_handle) {
    // Just the id is set, which leaves the buffer without memory or descriptors; Embed would not
    // carry handles over.
    gfx::GpuMemoryBufferHandle handle;
    handle.id = gfx::GpuMemoryBufferId(12);
    w.Pointer(8, Embed<gfx::wire::GpuMemoryBufferHandleDataView>(w, std::move(handle)));
  }
  return w.ToMessage(kCreateGpuMemoryBuffer, flags, 0, request_id);
}

// {16}: one bool in bit 0 of 8.
Message BoolReply(uint32_t name, uint64_t request_id, bool value) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U8(8, value ? 1 : 0);
  return w.ToMessage(name, kIsReply, 0, request_id);
}

// {16}: stats pointer at 8 to {24: process map pointer at 8, bytes allocated uint64 at 16}; the
// map {24} holds a uint32 key array and an array of pointers to process stats {24: video memory
// uint64 at 8, has_duplicates bit 0 of 16}, here with the one entry 7 -> {100, true}.
Message StatsReply(uint64_t request_id, bool with_stats = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (with_stats) {
    // Blocks are allocated in the order the writer lays them out: stats, map, keys, values, then
    // the process entry the values point to. The service's reply is compared byte for byte, so
    // another order would fail even with equal contents.
    const size_t stats = w.Alloc(24);
    w.StructHeader(stats, 24);
    w.U64(stats + 16, 300);
    const size_t map = w.Alloc(24);
    w.StructHeader(map, 24);
    const size_t keys = w.Alloc(12);
    w.ArrayHeader(keys, 12, 1);
    w.U32(keys + 8, 7);
    w.Pointer(map + 8, keys);
    const size_t values = PointerArray(w, 1);
    const size_t process = w.Alloc(24);
    w.StructHeader(process, 24);
    w.U64(process + 8, 100);
    w.U8(process + 16, 1);
    w.Pointer(values + 8, process);
    w.Pointer(map + 16, values);
    w.Pointer(stats + 8, map);
    w.Pointer(8, stats);
  }
  return w.ToMessage(kGetVideoMemoryUsageStats, kIsReply, 0, request_id);
}

// {24}: peak uint64 at 8, map pointer at 16 to {24: int32 key array at 8, uint64 value array at
// 16}, the entries in the order given.
Message PeakReply(uint64_t request_id, uint64_t peak,
                  const std::vector<std::pair<uint32_t, uint64_t>>& entries, bool with_map = true) {
  // Entries are a vector of raw pairs instead of a map, so a test can repeat a key or use one with
  // no enumerator, such as 5.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U64(8, peak);
  if (with_map) {
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const size_t map = w.Alloc(24);
    w.StructHeader(map, 24);
    // For two entries the keys take 8 + 4 * 2 = 16 bytes and the values 8 + 8 * 2 = 24. Both
    // arrays have the same count, and the key at index i goes with the value at index i.
    const size_t keys = w.Alloc(8 + 4 * count);
    w.ArrayHeader(keys, 8 + 4 * count, count);
    for (uint32_t i = 0; i < count; ++i) w.U32(keys + 8 + 4 * i, entries[i].first);
    w.Pointer(map + 8, keys);
    const size_t values = w.Alloc(8 + 8 * count);
    w.ArrayHeader(values, 8 + 8 * count, count);
    for (uint32_t i = 0; i < count; ++i) w.U64(values + 8 + 8 * i, entries[i].second);
    w.Pointer(map + 16, values);
    w.Pointer(16, map);
  }
  return w.ToMessage(kGetPeakMemoryUsage, kIsReply, 0, request_id);
}

// {16}: pointer at 8 to an array of string pointers.
Message DawnReply(uint64_t request_id, std::optional<std::vector<std::string>> info) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (info) {
    const size_t array = PointerArray(w, info->size());
    // Pointers are 8 bytes wide and start after the array header, so "a" hangs from offset 8 of
    // the array and "bc" from 16.
    for (size_t i = 0; i < info->size(); ++i) w.Pointer(array + 8 + 8 * i, ByteArray(w, (*info)[i]));
    w.Pointer(8, array);
  }
  return w.ToMessage(kGetDawnInfo, kIsReply, 0, request_id);
}

// Answers every reply-bearing request with the values the layouts above hold.
class AnsweringGpuService : public RecordingGpuService {
 public:
  // Overriding this form hides the base class's other EstablishGpuChannel, so a using-declaration
  // brings it back; CreateGpuMemoryBuffer below is treated the same way. The callback gets an
  // invalid pipe, which the reply writes as the invalid handle index.
  void EstablishGpuChannel(int32_t, uint64_t, bool, bool,
                           EstablishGpuChannelCallback callback) override {
    std::move(callback).Run(weft::ScopedMessagePipeHandle(), MakeGpuInfo(), FeatureInfo());
  }
  using RecordingGpuService::EstablishGpuChannel;
  void RegisterDCOMPSurfaceHandle(weft::PlatformHandle,
                                  RegisterDCOMPSurfaceHandleCallback callback) override {
    std::move(callback).Run(base::UnguessableToken::Deserialize(0x11, 0x22));
  }
  void CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId, gfx::Size, gfx::BufferFormat,
                             gfx::BufferUsage, int32_t, gpu::SurfaceHandle,
                             CreateGpuMemoryBufferCallback callback) override {
    gfx::GpuMemoryBufferHandle handle;
    handle.id = gfx::GpuMemoryBufferId(12);
    std::move(callback).Run(std::move(handle));
  }
  using RecordingGpuService::CreateGpuMemoryBuffer;
  void CopyGpuMemoryBuffer(gfx::GpuMemoryBufferHandle, base::UnsafeSharedMemoryRegion,
                           CopyGpuMemoryBufferCallback callback) override {
    std::move(callback).Run(true);
  }
  void GetVideoMemoryUsageStats(GetVideoMemoryUsageStatsCallback callback) override {
    wire::VideoMemoryUsageStats stats;
    stats.process_map[7] = wire::VideoMemoryProcessStats{100, true};
    stats.bytes_allocated = 300;
    std::move(callback).Run(std::move(stats));
  }
  void GetPeakMemoryUsage(uint32_t, GetPeakMemoryUsageCallback callback) override {
    // SKIA is listed first, but a std::map orders by key, and COMMAND_BUFFER is 1 while SKIA is 4,
    // so the reply carries {1, 9} and then {4, 5}.
    std::move(callback).Run(77, {{wire::GpuPeakMemoryAllocationSource::SKIA, 5},
                                 {wire::GpuPeakMemoryAllocationSource::COMMAND_BUFFER, 9}});
  }
  void RequestHDRStatus(RequestHDRStatusCallback callback) override {
    std::move(callback).Run(true);
  }
  void GetDawnInfo(GetDawnInfoCallback callback) override {
    std::move(callback).Run({"a", "bc"});
  }
};

// Sends each request over a bare pipe to a Receiver bound to AnsweringGpuService and compares the
// reply's name, flags, id and payload with a hand-built one. Rows marked sync run twice, the
// second time with the flags of a synchronous call, and their reply must then carry kSync as well.
TEST_F(GpuServiceWireTest, TheServicesRepliesAtTheirLayouts) {
  struct Case {
    const char* what;
    std::function<Message()> request;
    std::function<Message(uint64_t, uint32_t)> reply;
    bool sync;
  };
  const Case cases[] = {
      {"EstablishGpuChannel", [] { return EstablishMessage(1, 0, 0); },
       [](uint64_t id, uint32_t flags) { return EstablishReply(id, flags); }, true},
      {"RegisterDCOMPSurfaceHandle",
       [] {
         WireWriter w;
         w.StructHeader(w.Alloc(16), 16);
         w.U32(8, 0);
         std::vector<weft::ScopedHandle> handles;
         handles.emplace_back(weft::PlatformHandle(eventfd(0, EFD_CLOEXEC)));
         return w.ToMessage(kRegisterDCOMPSurfaceHandle, kExpectsReply, std::move(handles));
       },
       [](uint64_t id, uint32_t) { return TokenReply(id, std::pair(0x11, 0x22)); }, false},
      {"CreateGpuMemoryBuffer", [] { return CreateBufferMessage({}); },
       [](uint64_t id, uint32_t flags) { return BufferReply(id, flags); }, true},
      {"GetVideoMemoryUsageStats", [] { return EmptyMessage(kGetVideoMemoryUsageStats, 0); },
       [](uint64_t id, uint32_t) { return StatsReply(id); }, false},
      {"GetPeakMemoryUsage", [] { return Int32Message(kGetPeakMemoryUsage, 3); },
       [](uint64_t id, uint32_t) { return PeakReply(id, 77, {{1, 9}, {4, 5}}); }, false},
      {"RequestHDRStatus", [] { return EmptyMessage(kRequestHDRStatus, 0); },
       [](uint64_t id, uint32_t) { return BoolReply(kRequestHDRStatus, id, true); }, false},
      {"GetDawnInfo", [] { return EmptyMessage(kGetDawnInfo, 0); },
       [](uint64_t id, uint32_t) { return DawnReply(id, std::vector<std::string>{"a", "bc"}); },
       false},
  };
  AnsweringGpuService service;
  for (const Case& c : cases) {
    for (bool sync : {false, true}) {
      if (sync && !c.sync) continue;
      SCOPED_TRACE(testing::Message() << c.what << (sync ? " sync" : ""));
      const uint32_t request_flags = sync ? kExpectsReply | kSync | kNoInterrupt : kExpectsReply;
      const uint32_t reply_flags = sync ? kIsReply | kSync : kIsReply;
      // The builders fix their own flags and set no request id, so the request is written again:
      // the same payload bytes and the moved handles, with this run's flags and the id 30. It is
      // built anew for each run because its handles are moved out.
      Message request = c.request();
      std::vector<weft::ScopedHandle> handles;
      for (auto& handle : *request.mutable_handles()) handles.push_back(std::move(handle));
      std::vector<uint8_t> payload = weft::test::PayloadBytes(request);
      WireWriter w;
      const size_t at = w.Alloc(payload.size());
      for (size_t i = 0; i < payload.size(); ++i) w.U8(at + i, payload[i]);

      weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
      weft::Receiver<GpuService> receiver(&service,
                                          weft::PendingReceiver<GpuService>(std::move(pipe.handle0)));
      ASSERT_TRUE(pipe.handle1.get()->Write(
          w.ToMessage(request.name(), request_flags, std::move(handles), 30)));
      Message reply = weft::test::TakeMessage(pipe.handle1, task_environment_);
      Message expected = c.reply(30, reply_flags);
      EXPECT_EQ(reply.name(), request.name());
      EXPECT_EQ(reply.flags(), reply_flags);
      EXPECT_EQ(reply.request_id(), 30u);
      EXPECT_EQ(weft::test::PayloadBytes(reply), weft::test::PayloadBytes(expected));
    }
  }
}

TEST_F(GpuServiceWireTest, HandBuiltRepliesReachTheBrowsersCallbacks) {
  GpuService* remote = proxy_.remote.get();
  // Takes the next message off the peer, so it has to be called once for each call on the proxy,
  // after that call.
  auto request_id = [&] { return weft::test::TakeMessage(proxy_.peer, task_environment_).request_id(); };
  // Running until idle lets the proxy read the reply and run the callback before answer returns,
  // so the checks can follow at once. A failed ASSERT_TRUE leaves just this lambda, not the test.
  auto answer = [&](Message reply) {
    ASSERT_TRUE(proxy_.peer.get()->Write(std::move(reply)));
    task_environment_.RunUntilIdle();
  };

  // No pipe is a valid answer.
  std::optional<bool> has_pipe;
  gpu::GPUInfo info;
  gpu::GpuFeatureInfo feature_info;
  remote->EstablishGpuChannel(
      1, 0, false, false,
      base::BindOnce(
          [](std::optional<bool>* has_pipe, gpu::GPUInfo* info, gpu::GpuFeatureInfo* feature_info,
             weft::ScopedMessagePipeHandle pipe, gpu::GPUInfo i, gpu::GpuFeatureInfo f) {
            *has_pipe = pipe.is_valid();
            *info = std::move(i);
            *feature_info = std::move(f);
          },
          &has_pipe, &info, &feature_info));
  answer(EstablishReply(request_id(), kIsReply));
  // Compared with false and not merely tested for truth: if the callback had not run, has_pipe
  // would be nullopt and the check would fail.
  EXPECT_EQ(has_pipe, false);
  EXPECT_EQ(info, MakeGpuInfo());
  EXPECT_EQ(feature_info, FeatureInfo());

  // A null token pointer is no token.
  for (auto token : {std::optional<std::pair<uint64_t, uint64_t>>(),
                     std::optional(std::pair<uint64_t, uint64_t>(0x11, 0x22))}) {
    // The outer optional tells whether the callback ran, the inner one whether it got a token.
    std::optional<std::optional<base::UnguessableToken>> got;
    remote->RegisterDCOMPSurfaceHandle(
        weft::PlatformHandle(eventfd(0, EFD_CLOEXEC)),
        base::BindOnce([](std::optional<std::optional<base::UnguessableToken>>* got,
                          std::optional<base::UnguessableToken> t) { *got = t; },
                       &got));
    answer(TokenReply(request_id(), token));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->has_value(), token.has_value());
    if (token) {
      EXPECT_EQ(**got, base::UnguessableToken::Deserialize(0x11, 0x22));
    }
  }

  // Of a repeated key the first value stays.
  std::map<wire::GpuPeakMemoryAllocationSource, uint64_t> per_source;
  uint64_t peak = 0;
  remote->GetPeakMemoryUsage(
      3, base::BindOnce(
             [](uint64_t* peak, std::map<wire::GpuPeakMemoryAllocationSource, uint64_t>* out,
                uint64_t p, std::map<wire::GpuPeakMemoryAllocationSource, uint64_t> m) {
               *peak = p;
               *out = std::move(m);
             },
             &peak, &per_source));
  // Both entries use key 2, SHARED_CONTEXT_STATE, so the map ends up with 8, and 9 is dropped
  // without the reply being refused.
  answer(PeakReply(request_id(), 77, {{2, 8}, {2, 9}}));
  EXPECT_EQ(peak, 77u);
  EXPECT_EQ(per_source, (std::map<wire::GpuPeakMemoryAllocationSource, uint64_t>{
                            {wire::GpuPeakMemoryAllocationSource::SHARED_CONTEXT_STATE, 8}}));

  wire::VideoMemoryUsageStats stats;
  remote->GetVideoMemoryUsageStats(base::BindOnce(
      [](wire::VideoMemoryUsageStats* out, wire::VideoMemoryUsageStats s) { *out = std::move(s); },
      &stats));
  answer(StatsReply(request_id()));
  EXPECT_EQ(stats.bytes_allocated, 300u);
  // Has to come before the next lines, where operator[] would insert a default entry for a missing
  // key.
  ASSERT_EQ(stats.process_map.count(7), 1u);
  EXPECT_EQ(stats.process_map[7].video_memory, 100u);
  EXPECT_TRUE(stats.process_map[7].has_duplicates);

  std::optional<bool> copied;
  remote->CopyGpuMemoryBuffer(
      gfx::GpuMemoryBufferHandle(base::UnsafeSharedMemoryRegion::Create(16)),
      base::UnsafeSharedMemoryRegion::Create(16),
      base::BindOnce([](std::optional<bool>* out, bool v) { *out = v; }, &copied));
  answer(BoolReply(kCopyGpuMemoryBuffer, request_id(), true));
  EXPECT_EQ(copied, true);

  std::optional<bool> hdr;
  remote->RequestHDRStatus(base::BindOnce([](std::optional<bool>* out, bool v) { *out = v; }, &hdr));
  answer(BoolReply(kRequestHDRStatus, request_id(), true));
  EXPECT_EQ(hdr, true);

  std::vector<std::string> dawn;
  remote->GetDawnInfo(base::BindOnce(
      [](std::vector<std::string>* out, std::vector<std::string> v) { *out = std::move(v); },
      &dawn));
  answer(DawnReply(request_id(), std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(dawn, (std::vector<std::string>{"a", "bc"}));
}

// Each row makes a call, answers it with a reply that cannot be read, and expects an error report
// marked as a reply, while the callback stays unrun.
TEST_F(GpuServiceWireTest, RefusedRepliesRunNoCallback) {
  struct Case {
    const char* what;
    std::function<void(GpuService*, bool*)> send;
    std::function<Message(uint64_t)> reply;
    ValidationError error;
    int method_or_field;
  };
  const Case cases[] = {
      {"establish without GPU info",
       [](GpuService* s, bool* ran) {
         s->EstablishGpuChannel(1, 0, false, false, base::BindOnce(
             [](bool* ran, weft::ScopedMessagePipeHandle, gpu::GPUInfo, gpu::GpuFeatureInfo) {
               *ran = true;
             }, ran));
       },
       [](uint64_t id) { return EstablishReply(id, kIsReply, false); },
       ValidationError::kMissingValue, 2},
      {"establish with a GPU info its reader refuses",
       [](GpuService* s, bool* ran) {
         // The reply for this case has the right layout; its initialization time of -1 is what
         // gets refused. The error is therefore kReadFailed with method 0, not a missing field.
         s->EstablishGpuChannel(1, 0, false, false, base::BindOnce(
             [](bool* ran, weft::ScopedMessagePipeHandle, gpu::GPUInfo, gpu::GpuFeatureInfo) {
               *ran = true;
             }, ran));
       },
       [](uint64_t id) { return EstablishReply(id, kIsReply, true, -1); },
       ValidationError::kReadFailed, 0},
      {"buffer without handle",
       [](GpuService* s, bool* ran) {
         s->CreateGpuMemoryBuffer(gfx::GpuMemoryBufferId(1), gfx::Size(1, 1),
                                  gfx::BufferFormat::RGBA_8888, gfx::BufferUsage::GPU_READ, 1, 0,
                                  base::BindOnce([](bool* ran, gfx::GpuMemoryBufferHandle) {
                                    *ran = true;
                                  }, ran));
       },
       [](uint64_t id) { return BufferReply(id, kIsReply, false); },
       ValidationError::kMissingValue, 1},
      {"stats missing",
       [](GpuService* s, bool* ran) {
         s->GetVideoMemoryUsageStats(
             base::BindOnce([](bool* ran, wire::VideoMemoryUsageStats) { *ran = true; }, ran));
       },
       [](uint64_t id) { return StatsReply(id, false); }, ValidationError::kMissingValue, 1},
      {"peak map missing",
       [](GpuService* s, bool* ran) {
         s->GetPeakMemoryUsage(1, base::BindOnce(
             [](bool* ran, uint64_t, std::map<wire::GpuPeakMemoryAllocationSource, uint64_t>) {
               *ran = true;
             }, ran));
       },
       [](uint64_t id) { return PeakReply(id, 1, {}, false); }, ValidationError::kMissingValue, 2},
      {"peak key past the last",
       [](GpuService* s, bool* ran) {
         s->GetPeakMemoryUsage(1, base::BindOnce(
             [](bool* ran, uint64_t, std::map<wire::GpuPeakMemoryAllocationSource, uint64_t>) {
               *ran = true;
             }, ran));
       },
       [](uint64_t id) { return PeakReply(id, 1, {{5, 1}}); }, ValidationError::kUnknownEnumValue,
       -1},
      {"Dawn info missing",
       [](GpuService* s, bool* ran) {
         s->GetDawnInfo(
             base::BindOnce([](bool* ran, std::vector<std::string>) { *ran = true; }, ran));
       },
       [](uint64_t id) { return DawnReply(id, std::nullopt); }, ValidationError::kMissingValue, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteAndPeer<GpuService> proxy;
    bool ran = false;
    c.send(proxy.remote.get(), &ran);
    const uint64_t id = weft::test::TakeMessage(proxy.peer, task_environment_).request_id();
    // Emptied just before the reply is written, so the first report read below belongs to this
    // reply.
    recorder_.Clear();
    ASSERT_TRUE(proxy.peer.get()->Write(c.reply(id)));
    task_environment_.RunUntilIdle();
    EXPECT_FALSE(ran);
    // A failed read is reported by interface and method, not by field, so it takes its own check
    // and skips the field comparison.
    if (c.error == ValidationError::kReadFailed) {
      ExpectReadFailure(recorder_, "loom.wire.GpuService", c.method_or_field, /*is_reply=*/true);
      continue;
    }
    ASSERT_FALSE(recorder_.reports().empty());
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.method_or_field);
    EXPECT_TRUE(recorder_.reports()[0].is_reply);
  }
}

// The synchronous form gives false and leaves its out parameters when the GPU info cannot be
// read, and true with the values otherwise.
TEST_F(GpuServiceWireTest, SyncEstablishGpuChannel) {
  for (bool readable : {false, true}) {
    SCOPED_TRACE(readable);
    gpu::GPUInfo info;
    info.gl_vendor = "before";
    gpu::GPUInfo* info_out = &info;
    SyncCallPeer peer;
    // The call blocks until its reply comes, and that reply is written by the code below, so
    // SyncCallPeer has to run it apart from this test body, which takes the request and answers
    // it.
    peer.Start(base::BindOnce(
        [](gpu::GPUInfo* info, weft::ScopedMessagePipeHandle end) {
          weft::Remote<GpuService> remote(weft::PendingRemote<GpuService>(std::move(end), 0));
          weft::ScopedMessagePipeHandle pipe;
          gpu::GpuFeatureInfo feature_info;
          return remote->EstablishGpuChannel(4, 5, true, false, &pipe, info, &feature_info);
        },
        info_out));
    std::optional<Message> request = peer.TakeRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->flags(), kExpectsReply | kSync | kNoInterrupt);
    EXPECT_EQ(weft::test::PayloadBytes(*request),
              weft::test::PayloadBytes(EstablishMessage(4, 1, 5)));
    // Answer hands back what the blocked call returned. An initialization time of -1 makes the GPU
    // info unreadable, and the call then gives false.
    EXPECT_EQ(peer.Answer(EstablishReply(request->request_id(), kIsReply | kSync, true,
                                         readable ? 250 : -1)),
              readable);
    // MakeGpuInfo leaves gl_vendor empty, so a successful read replaces "before" with an empty
    // string, while a failed one leaves it in place.
    EXPECT_EQ(info.gl_vendor, readable ? "" : "before");
  }
}

// Names are given as numbers, as the table also holds some that have no constant above. The last
// one, 0x12345678, belongs to no method and gives 0.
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
