// The GPU memory buffer factory and the GPU interface at their byte layouts: what the proxies
// write, what the stubs and reply readers make of hand-built messages, and what they refuse.

#include <sys/eventfd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/public/wire/gpu.weft.h"
#include "loom/public/wire/gpu_memory_buffer_factory.weft.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom::wire {
namespace {

using testing::_;
using testing::StrictMock;
using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;

// Tests two GPU-facing interfaces whose messages carry handles beside their bytes. The Put helpers
// append one nested struct each and link it from a pointer field, and the Bytes helpers combine
// them into whole params, so the order of the Put calls fixes the layout. Those bytes serve as the
// expected proxy or stub output and also as input for stubs, reply readers and validators.
// Refusals fall into two stages: validation rejects a bad structure and names a field, while
// reading rejects a bad value and names the method.
constexpr uint32_t kCreateGpuMemoryBuffer = 0x07DD44C9;
constexpr uint32_t kFactoryMessage1 = 0x2CF34C54;
constexpr uint32_t kCopyGpuMemoryBuffer = 0x57CC2296;
constexpr uint32_t kGpuMessage0 = 0x55D036BE;
constexpr uint32_t kEstablishGpuChannel = 0x6DD9D0B7;
constexpr uint32_t kGpuMessage2 = 0x6673B124;

constexpr uint32_t kGpuExpectsReply = 1;
constexpr uint32_t kGpuIsReply = 2;
// All bits set in a handle index means that no handle is attached for the field. CopyBytes also
// uses it as a signal to leave the region struct out altogether.
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

weft::ScopedHandle RegionHandle() {
  // Ownership passes from the region to the returned handle, with release() giving up the
  // descriptor so that it is not closed twice. The 64 bytes are the size the tests later read back
  // from the received region.
  return weft::ScopedHandle(
      weft::PlatformHandle(base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(
                               base::UnsafeSharedMemoryRegion::Create(64))
                               .PassPlatformHandle()
                               .release()));
}

// Appends the struct at the end of the payload and links it from `field`, which must already lie
// inside an allocated struct. The GPU memory buffer ids are written this way.
void PutInt32Struct(WireWriter& w, size_t field, int32_t value) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U32(at + 8, static_cast<uint32_t>(value));
  w.Pointer(field, at);
}

// A 16-byte region struct naming handle `index`.
void PutRegion(WireWriter& w, size_t field, uint32_t index) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  // The struct holds only an index into the handles attached to the message, so the caller must
  // attach enough of them for `index` to be valid.
  w.U32(at + 8, index);
  w.Pointer(field, at);
}

// A 40-byte buffer handle: id struct, offset 16, stride 20, and an inline union at 24 whose
// shared-memory region names handle `region`.
void PutBufferHandle(WireWriter& w, size_t field, int32_t id, uint32_t region) {
  // Allocation order is handle, id struct, region struct. Linked from 16-byte reply params these
  // fall at 16, 56 and 72, which makes a payload of 88 bytes.
  const size_t at = w.Alloc(40);
  w.StructHeader(at, 40);
  PutInt32Struct(w, at + 8, id);
  w.U32(at + 16, 128);
  w.U32(at + 20, 512);
  // These two words open the inline union: its size of 16, then tag 0 for the shared-memory
  // alternative. The pointer to the region follows at 32.
  w.U32(at + 24, 16);
  w.U32(at + 28, 0);
  PutRegion(w, at + 32, region);
  w.Pointer(field, at);
}

// The defaults describe the request that the proxy test sends, so an untouched instance doubles as
// the expected payload. Other tests change one field to get a request with a single difference.
struct CreateRequest {
  // Resetting this leaves the id pointer null; `with_size` does the same for the size.
  std::optional<int32_t> id = 5;
  int32_t width = 64;
  int32_t height = 32;
  bool with_size = true;
  // 7 is the wire value of RGBA_8888 and, on the next line, 10 that of SCANOUT_FRONT_RENDERING.
  uint32_t format = 7;
  uint32_t usage = 10;

  // Params {32}: id pointer 8, size pointer 16, format 24, usage 28.
  WireWriter Bytes() const {
    WireWriter w;
    w.StructHeader(w.Alloc(32), 32);
    // The id struct is laid out before the size, giving offsets 32 and 48 when both are present.
    // The order must stay as it is for the comparison with the proxy's bytes.
    if (id) PutInt32Struct(w, 8, *id);
    if (with_size) {
      const size_t size = w.Alloc(16);
      w.StructHeader(size, 16);
      w.U32(size + 8, static_cast<uint32_t>(width));
      w.U32(size + 12, static_cast<uint32_t>(height));
      w.Pointer(16, size);
    }
    w.U32(24, format);
    w.U32(28, usage);
    return w;
  }
};

// Params {24}: id pointer 8, sync-token pointer 16 (32 bytes: verified bit 0 of 8, namespace
// 12, command buffer 16, release count 24).
WireWriter Message1Bytes(bool with_id, bool verified) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  // Without an id the pointer at 8 stays null and the token moves up from 40 to 24; its own
  // pointer is relative and is computed from wherever it lands.
  if (with_id) PutInt32Struct(w, 8, 9);
  const size_t token = w.Alloc(32);
  w.StructHeader(token, 32);
  w.U8(token + 8, verified ? 1 : 0);
  w.U32(token + 12, 1);
  w.U64(token + 16, 0x77);
  w.U64(token + 24, 3);
  w.Pointer(16, token);
  return w;
}

// Params {24}: buffer-handle pointer 8 (its region is handle 0), region pointer 16 (handle
// `region`, none when kNoHandle).
WireWriter CopyBytes(uint32_t region) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  PutBufferHandle(w, 8, 4, 0);
  // Omitting the struct gives a null pointer, which is reported as a missing field, rather than a
  // struct that names an invalid handle.
  if (region != kNoHandle) PutRegion(w, 16, region);
  return w;
}

// Returns the offset for the caller to link. Strings use it as well, because an empty string has
// the same form as an empty array.
size_t PutEmptyArray(WireWriter& w) {
  const size_t at = w.Alloc(8);
  w.ArrayHeader(at, 8, 0);
  return at;
}

// GPU information (88 bytes: device pointer 8, in-process bit 0 of 16, visibility count 20,
// initialization time pointer 24, then decoder capabilities {24}, encoder and image-decoder
// profile arrays, overlay information {32} and three GL strings, all empty here).
void PutGpuInfo(WireWriter& w, size_t field, int64_t initialization_micros) {
  // Nested objects are appended in the order of their pointer fields, each one complete before the
  // next begins. The stub test compares the whole reply with these bytes, so moving a block here
  // would break it even though all the pointers would still resolve.
  const size_t at = w.Alloc(88);
  w.StructHeader(at, 88);
  const size_t device = w.Alloc(24);
  w.StructHeader(device, 24);
  w.U32(device + 8, 0x10DE);
  w.Pointer(at + 8, device);
  w.U32(at + 20, 2);
  const size_t time = w.Alloc(16);
  w.StructHeader(time, 16);
  // A negative time is stored as its two's complement bits. It is structurally valid, and the
  // reply test uses -1 to provoke a failure in the reading stage.
  w.U64(time + 8, static_cast<uint64_t>(initialization_micros));
  w.Pointer(at + 24, time);
  const size_t capabilities = w.Alloc(24);
  w.StructHeader(capabilities, 24);
  w.Pointer(capabilities + 8, PutEmptyArray(w));
  w.Pointer(at + 32, capabilities);
  w.Pointer(at + 40, PutEmptyArray(w));
  w.Pointer(at + 48, PutEmptyArray(w));
  // The overlay struct is only a header; its 24 bytes of fields stay zero.
  const size_t overlay = w.Alloc(32);
  w.StructHeader(overlay, 32);
  w.Pointer(at + 56, overlay);
  for (size_t text : {at + 64, at + 72, at + 80}) w.Pointer(text, PutEmptyArray(w));
  w.Pointer(field, at);
}

// GPU feature information (24 bytes: seven statuses, no workarounds).
void PutFeatureInfo(WireWriter& w, size_t field) {
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  // 36 bytes: the 8-byte array header plus seven 4-byte statuses.
  const size_t statuses = w.Alloc(8 + 28);
  w.ArrayHeader(statuses, 8 + 28, 7);
  // Status 6 lies at 8 + 24 = 32 within the array and gets 2, which reads as disabled. The other
  // six remain 0, which is enabled.
  w.U32(statuses + 8 + 4 * 6, 2);
  w.Pointer(at + 8, statuses);
  const size_t workarounds = w.Alloc(8);
  w.ArrayHeader(workarounds, 8, 0);
  w.Pointer(at + 16, workarounds);
  w.Pointer(field, at);
}

// Reply params {32}: client id 8, channel handle 12, GPU information pointer 16, feature
// information pointer 24.
WireWriter EstablishReplyBytes(uint32_t channel, int64_t initialization_micros,
                               bool with_info = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.U32(8, 3);
  w.U32(12, channel);
  // Without the information its pointer stays null, while the feature information is still
  // written, so exactly one required field is absent.
  if (with_info) PutGpuInfo(w, 16, initialization_micros);
  PutFeatureInfo(w, 24);
  return w;
}

// Params {16}: a pipe at 8.
Message PipeMessage(uint32_t name, uint32_t index, size_t num_handles) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, index);
  // The index and the number of attached handles are passed separately, so a test can send a pipe
  // (index 0, one handle) or none at all (kNoHandle, no handles).
  return w.ToMessage(name, 0, num_handles);
}

// Used through StrictMock, so a request that should have been refused but reaches the factory
// fails the test. The two methods with a callback answer by running it, which makes the stub write
// the reply.
class MockFactory : public GpuMemoryBufferFactory {
 public:
  MOCK_METHOD(void, CreateGpuMemoryBuffer,
              (gfx::GenericSharedMemoryId, gfx::Size, gfx::BufferFormat, gfx::BufferUsage,
               CreateGpuMemoryBufferCallback),
              (override));
  MOCK_METHOD(void, Message1, (gfx::GenericSharedMemoryId, gpu::SyncToken), (override));
  MOCK_METHOD(void, CopyGpuMemoryBuffer,
              (gfx::GpuMemoryBufferHandle, base::UnsafeSharedMemoryRegion,
               CopyGpuMemoryBufferCallback),
              (override));
};

// The raw pipe handles are passed by value, so an action owns what it receives and the pipe closes
// when that handle is destroyed.
class MockGpu : public Gpu {
 public:
  MOCK_METHOD(void, Message0, (weft::ScopedMessagePipeHandle), (override));
  MOCK_METHOD(void, EstablishGpuChannel, (EstablishGpuChannelCallback), (override));
  MOCK_METHOD(void, Message2, (weft::ScopedMessagePipeHandle), (override));
};

// One end of a pipe for the interface under test; the test reads and writes raw messages at the
// other end.
class GpuInterfacesTest : public weft::test::RawPeerTest {};

// Plays the remote side by hand: the proxy's request is read raw, and a hand-built reply must then
// run the callback with the decoded handle.
TEST_F(GpuInterfacesTest, CreateGpuMemoryBufferTravelsWithItsUsageExchanged) {
  weft::Remote<GpuMemoryBufferFactory> remote(NearRemote<GpuMemoryBufferFactory>());
  std::optional<gfx::GpuMemoryBufferHandle> answer;
  remote->CreateGpuMemoryBuffer(
      gfx::GenericSharedMemoryId(5), gfx::Size(64, 32), gfx::BufferFormat::RGBA_8888,
      gfx::BufferUsage::SCANOUT_FRONT_RENDERING,
      base::BindOnce([](std::optional<gfx::GpuMemoryBufferHandle>* answer,
                        gfx::GpuMemoryBufferHandle handle) { answer->emplace(std::move(handle)); },
                     &answer));
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kCreateGpuMemoryBuffer);
  EXPECT_EQ(sent.flags(), kGpuExpectsReply);
  EXPECT_EQ(weft::test::PayloadBytes(sent), CreateRequest{}.Bytes().payload());

  WireWriter reply;
  reply.StructHeader(reply.Alloc(16), 16);
  PutBufferHandle(reply, 8, 5, 0);
  std::vector<weft::ScopedHandle> handles;
  handles.push_back(RegionHandle());
  // The reply must repeat the id of the request, because the proxy uses it to find the callback
  // that is waiting.
  Send(reply.ToMessage(kCreateGpuMemoryBuffer, kGpuIsReply, std::move(handles), sent.request_id()));
  // Nothing may be read from `answer` until this holds; it is filled only if the reply was
  // accepted and the callback ran.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->type, gfx::SHARED_MEMORY_BUFFER);
  EXPECT_EQ(answer->id, gfx::GenericSharedMemoryId(5));
  EXPECT_EQ(answer->offset, 128u);
  EXPECT_EQ(answer->stride, 512u);
  EXPECT_EQ(answer->region.GetSize(), 64u);
}

// The same stub answers three requests on one pipe, so a reply must not disturb the one after it.
// Usages 10, 9 and 0 check how wire values map to the C++ enum, which cannot be assumed to share
// its numbering.
TEST_F(GpuInterfacesTest, CreateGpuMemoryBufferStubReadsAndAnswersWithTheHandle) {
  StrictMock<MockFactory> impl;
  weft::Receiver<GpuMemoryBufferFactory> receiver(&impl, NearReceiver<GpuMemoryBufferFactory>());
  struct Case {
    uint32_t wire_usage;
    gfx::BufferUsage usage;
  };
  for (const Case& c : {Case{10, gfx::BufferUsage::SCANOUT_FRONT_RENDERING},
                        Case{9, gfx::BufferUsage::VEA_READ_CAMERA_AND_CPU_READ_WRITE},
                        Case{0, gfx::BufferUsage::GPU_READ}}) {
    SCOPED_TRACE(c.wire_usage);
    // Armed anew in each round with that round's usage, so a wrongly mapped value matches no open
    // expectation and fails.
    EXPECT_CALL(impl, CreateGpuMemoryBuffer(gfx::GenericSharedMemoryId(5), gfx::Size(64, 32),
                                            gfx::BufferFormat::RGBA_8888, c.usage, _))
        .WillOnce([](gfx::GenericSharedMemoryId id, gfx::Size, gfx::BufferFormat, gfx::BufferUsage,
                     GpuMemoryBufferFactory::CreateGpuMemoryBufferCallback callback) {
          gfx::GpuMemoryBufferHandle handle(base::UnsafeSharedMemoryRegion::Create(64));
          handle.id = id;
          handle.offset = 128;
          handle.stride = 512;
          std::move(callback).Run(std::move(handle));
        });
    CreateRequest request;
    request.usage = c.wire_usage;
    // No handles travel with the request, and 21 is an arbitrary id that the reply has to bring
    // back.
    Send(request.Bytes().ToMessage(kCreateGpuMemoryBuffer, kGpuExpectsReply, 0, 21));
    Message reply = Sent();
    EXPECT_EQ(reply.flags(), kGpuIsReply);
    EXPECT_EQ(reply.request_id(), 21u);
    WireWriter expected;
    expected.StructHeader(expected.Alloc(16), 16);
    PutBufferHandle(expected, 8, 5, 0);
    EXPECT_EQ(weft::test::PayloadBytes(reply), expected.payload());
    // The payload only holds index 0 for the region; the handle itself travels beside the bytes
    // and needs its own check.
    EXPECT_EQ(reply.handles().size(), 1u);
  }
}

TEST_F(GpuInterfacesTest, FactoryOneWayAndCopyMessages) {
  StrictMock<MockFactory> impl;
  weft::Receiver<GpuMemoryBufferFactory> receiver(&impl, NearReceiver<GpuMemoryBufferFactory>());
  EXPECT_CALL(impl, Message1(gfx::GenericSharedMemoryId(9), _))
      .WillOnce([](gfx::GenericSharedMemoryId, gpu::SyncToken token) {
        EXPECT_TRUE(token.verified_flush());
        EXPECT_EQ(token.release_count(), 3u);
      });
  // This request is one-way, with flags 0, so no reply is left in the pipe to be mistaken for the
  // copy's answer below.
  Send(Message1Bytes(true, true).ToMessage(kFactoryMessage1, 0));

  EXPECT_CALL(impl, CopyGpuMemoryBuffer(_, _, _))
      .WillOnce([](gfx::GpuMemoryBufferHandle handle, base::UnsafeSharedMemoryRegion region,
                   GpuMemoryBufferFactory::CopyGpuMemoryBufferCallback callback) {
        EXPECT_EQ(handle.id, gfx::GenericSharedMemoryId(4));
        EXPECT_TRUE(handle.region.IsValid());
        EXPECT_EQ(region.GetSize(), 64u);
        std::move(callback).Run(true);
      });
  std::vector<weft::ScopedHandle> handles;
  // The order decides the meaning: handle 0 belongs to the buffer's own region, and handle 1 is
  // the separate region that CopyBytes(1) names.
  handles.push_back(RegionHandle());
  handles.push_back(RegionHandle());
  Send(CopyBytes(1).ToMessage(kCopyGpuMemoryBuffer, kGpuExpectsReply, std::move(handles), 8));
  Message reply = Sent();
  EXPECT_EQ(reply.name(), kCopyGpuMemoryBuffer);
  // A 16-byte struct with the bool in bit 0 of byte 8; the remaining seven bytes are padding.
  EXPECT_EQ(weft::test::PayloadBytes(reply),
            (std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(NearEndClosed());
}

TEST_F(GpuInterfacesTest, RefusedFactoryRequestsCloseThePipe) {
  struct Case {
    const char* what;
    uint32_t name;
    uint32_t flags;
    WireWriter bytes;
    size_t num_regions;
    ValidationError error;
    int field_position;
    // Only read failures name their message.
    std::optional<int> method_index;
  };
  // Starts from a valid request and applies one change, so a refusal can only come from that
  // change.
  auto create = [](auto change) {
    CreateRequest request;
    change(request);
    return request.Bytes();
  };
  // Out-of-range enums and missing pointers fail validation. A width of -1 and an unverified token
  // are well-formed values that fail only when read, so these two expect a read failure and the
  // index of their method, 0 and 1.
  Case cases[] = {
      {"format 16", kCreateGpuMemoryBuffer, kGpuExpectsReply,
       create([](CreateRequest& r) { r.format = 16; }), 0, ValidationError::kUnknownEnumValue, -1,
       std::nullopt},
      {"usage 11", kCreateGpuMemoryBuffer, kGpuExpectsReply,
       create([](CreateRequest& r) { r.usage = 11; }), 0, ValidationError::kUnknownEnumValue, -1,
       std::nullopt},
      {"no id", kCreateGpuMemoryBuffer, kGpuExpectsReply,
       create([](CreateRequest& r) { r.id.reset(); }), 0, ValidationError::kMissingValue, 1,
       std::nullopt},
      {"no size", kCreateGpuMemoryBuffer, kGpuExpectsReply,
       create([](CreateRequest& r) { r.with_size = false; }), 0, ValidationError::kMissingValue, 2,
       std::nullopt},
      {"width -1", kCreateGpuMemoryBuffer, kGpuExpectsReply,
       create([](CreateRequest& r) { r.width = -1; }), 0, ValidationError::kReadFailed, -1, 0},
      {"Message1 without an id", kFactoryMessage1, 0, Message1Bytes(false, true), 0,
       ValidationError::kMissingValue, 1, std::nullopt},
      {"Message1 with an unverified token", kFactoryMessage1, 0, Message1Bytes(true, false), 0,
       ValidationError::kReadFailed, -1, 1},
      {"copy without a region", kCopyGpuMemoryBuffer, kGpuExpectsReply, CopyBytes(kNoHandle), 1,
       ValidationError::kMissingValue, 2, std::nullopt},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal closes the pipe for good, so each case needs a new one together with its own mock
    // and receiver.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    StrictMock<MockFactory> impl;
    weft::Receiver<GpuMemoryBufferFactory> receiver(
        &impl, weft::PendingReceiver<GpuMemoryBufferFactory>(std::move(pipe.handle0)));
    std::vector<weft::ScopedHandle> handles;
    for (size_t i = 0; i < c.num_regions; ++i) handles.push_back(RegionHandle());
    recorder_.Clear();
    ASSERT_TRUE(pipe.handle1.get()->Write(c.bytes.ToMessage(c.name, c.flags, std::move(handles))));
    task_environment_.RunUntilIdle();
    // Only the first report is examined, since a refused message may leave more than one.
    ASSERT_FALSE(recorder_.reports().empty());
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.field_position);
    if (c.method_index) {
      EXPECT_EQ(recorder_.reports()[0].method_index, *c.method_index);
    }
    EXPECT_TRUE(pipe.handle1.get()->IsPeerClosed());
  }
}

// Both handle indexes are valid and both structs are present, so validation passes. The second
// handle is an event descriptor, though, and it cannot be turned into a shared memory region.
TEST_F(GpuInterfacesTest, CopyWithARegionThatIsNotSharedMemoryIsRefusedAtReading) {
  StrictMock<MockFactory> impl;
  weft::Receiver<GpuMemoryBufferFactory> receiver(&impl, NearReceiver<GpuMemoryBufferFactory>());
  std::vector<weft::ScopedHandle> handles;
  handles.push_back(RegionHandle());
  handles.emplace_back(weft::PlatformHandle(eventfd(0, EFD_CLOEXEC)));
  Send(CopyBytes(1).ToMessage(kCopyGpuMemoryBuffer, kGpuExpectsReply, std::move(handles), 8));
  // The receiver then refuses the message as a whole.
  ASSERT_FALSE(recorder_.reports().empty());
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
  EXPECT_EQ(recorder_.reports()[0].method_index, 2);
  EXPECT_TRUE(NearEndClosed());
}

TEST_F(GpuInterfacesTest, EstablishGpuChannelRoundTrip) {
  weft::Remote<Gpu> remote(NearRemote<Gpu>());
  // Gathers the callback's arguments so that they can be checked after the reply has been
  // processed. The struct owns the received channel and thereby keeps it open.
  struct Answer {
    int32_t client_id;
    weft::ScopedMessagePipeHandle channel;
    gpu::GPUInfo info;
    gpu::GpuFeatureInfo feature_info;
  };
  std::optional<Answer> answer;
  remote->EstablishGpuChannel(base::BindOnce(
      [](std::optional<Answer>* answer, int32_t client_id, weft::ScopedMessagePipeHandle channel,
         gpu::GPUInfo info, gpu::GpuFeatureInfo feature_info) {
        answer->emplace(Answer{client_id, std::move(channel), info, std::move(feature_info)});
      },
      &answer));
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kEstablishGpuChannel);
  EXPECT_EQ(sent.flags(), kGpuExpectsReply);
  // The request has no parameters, so its payload is just the struct header: size 8, then zeros.
  EXPECT_EQ(weft::test::PayloadBytes(sent), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));

  weft::MessagePipe channel = weft::WeftCreateMessagePipe();
  std::vector<weft::ScopedHandle> handles;
  // One end of a real pipe is sent as handle 0, which is the index given to EstablishReplyBytes;
  // the test keeps the other end to observe what becomes of it.
  handles.emplace_back(std::move(channel.handle0));
  Send(EstablishReplyBytes(0, 1500).ToMessage(kEstablishGpuChannel, kGpuIsReply, std::move(handles),
                                              sent.request_id()));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->client_id, 3);
  EXPECT_TRUE(answer->channel.is_valid());
  EXPECT_EQ(answer->info.gpu.vendor_id, 0x10DEu);
  EXPECT_EQ(answer->info.initialization_time, base::Microseconds(1500));
  EXPECT_EQ(answer->info.visibility_callback_call_count, 2u);
  EXPECT_EQ(answer->feature_info.status_values[6], gpu::kGpuFeatureStatusDisabled);
  // `answer` still owns the end that was sent, so its peer must be open. A channel dropped while
  // the reply was being read would show here.
  EXPECT_FALSE(channel.handle1.get()->IsPeerClosed());
}

TEST_F(GpuInterfacesTest, EstablishGpuChannelStubAnswersWithTheChannel) {
  StrictMock<MockGpu> impl;
  weft::Receiver<Gpu> receiver(&impl, NearReceiver<Gpu>());
  weft::MessagePipe channel = weft::WeftCreateMessagePipe();
  EXPECT_CALL(impl, EstablishGpuChannel(_))
      .WillOnce([&channel](Gpu::EstablishGpuChannelCallback callback) {
        gpu::GPUInfo info;
        info.gpu.vendor_id = 0x10DE;
        info.initialization_time = base::Microseconds(1500);
        info.visibility_callback_call_count = 2;
        gpu::GpuFeatureInfo feature_info;
        feature_info.status_values.fill(gpu::kGpuFeatureStatusEnabled);
        feature_info.status_values[6] = gpu::kGpuFeatureStatusDisabled;
        // The values match what EstablishReplyBytes(0, 1500) writes: client id 3, vendor 0x10DE, a
        // count of 2 and only status 6 disabled. The channel is moved out of the local that the
        // lambda captured by reference.
        std::move(callback).Run(3, std::move(channel.handle0), info, feature_info);
      });
  WireWriter request;
  request.StructHeader(request.Alloc(8), 8);
  Send(request.ToMessage(kEstablishGpuChannel, kGpuExpectsReply, 0, 4));
  Message reply = Sent();
  EXPECT_EQ(reply.flags(), kGpuIsReply);
  // Comparing whole payloads also fixes how empty lists and strings are written: as zero-length
  // arrays, not as null pointers.
  EXPECT_EQ(weft::test::PayloadBytes(reply), EstablishReplyBytes(0, 1500).payload());
  EXPECT_EQ(reply.handles().size(), 1u);
}

// Remote and receiver are joined directly here, with no raw end in between, because the caller
// blocks until the implementation has answered.
TEST_F(GpuInterfacesTest, BlockingWaiterClosesTheChannelItHeldWhenANewOneArrives) {
  StrictMock<MockGpu> impl;
  weft::Remote<Gpu> remote;
  weft::Receiver<Gpu> receiver(&impl, remote.BindNewPipeAndPassReceiver());
  weft::MessagePipe fresh = weft::WeftCreateMessagePipe();
  EXPECT_CALL(impl, EstablishGpuChannel(_))
      .WillOnce([&fresh](Gpu::EstablishGpuChannelCallback callback) {
        std::move(callback).Run(7, std::move(fresh.handle0), gpu::GPUInfo(), gpu::GpuFeatureInfo());
      });
  // `held` starts out with a live channel in the variable that will receive the result, so the
  // call has something to replace.
  weft::MessagePipe held = weft::WeftCreateMessagePipe();
  int32_t client_id = 0;
  gpu::GPUInfo info;
  gpu::GpuFeatureInfo feature_info;
  GpuBlockingWaiter(remote.get())
      .EstablishGpuChannel(&client_id, &held.handle0, &info, &feature_info);
  EXPECT_EQ(client_id, 7);
  // Assigning the new channel to held.handle0 must close the old one, which its peer sees. The
  // fresh channel now lives in held.handle0, so its peer has to stay open.
  EXPECT_TRUE(held.handle1.get()->IsPeerClosed());
  EXPECT_FALSE(fresh.handle1.get()->IsPeerClosed());
}

TEST_F(GpuInterfacesTest, EstablishGpuChannelReplyRefusals) {
  {
    SCOPED_TRACE("unreadable GPU information");
    bool ran = false;
    // The reply handler is called directly, without a pipe or validator in front of it, so the
    // refusal can only come from the reading stage.
    Gpu_EstablishGpuChannel_ForwardToCallback forward(
        base::BindOnce([](bool* ran, int32_t, weft::ScopedMessagePipeHandle, gpu::GPUInfo,
                          gpu::GpuFeatureInfo) { *ran = true; },
                       &ran));
    weft::MessagePipe channel = weft::WeftCreateMessagePipe();
    std::vector<weft::ScopedHandle> handles;
    handles.emplace_back(std::move(channel.handle0));
    Message message =
        EstablishReplyBytes(0, -1).ToMessage(kEstablishGpuChannel, kGpuIsReply, std::move(handles));
    // An initialization time of -1 is refused, and the callback must not run with the parts that
    // were readable.
    EXPECT_FALSE(forward.Accept(&message));
    EXPECT_FALSE(ran);
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
    EXPECT_EQ(recorder_.reports()[0].method_index, 1);
    EXPECT_TRUE(recorder_.reports()[0].is_reply);
    // The channel came with a reply that was dropped, and it must be closed along with it;
    // otherwise the other side would go on waiting for a caller that never got its end.
    EXPECT_TRUE(channel.handle1.get()->IsPeerClosed());
  }
  {
    SCOPED_TRACE("no GPU information");
    // Here only the validator runs, which checks structure and converts no values.
    GpuResponseValidator validator;
    recorder_.Clear();
    Message message =
        EstablishReplyBytes(kNoHandle, 0, false).ToMessage(kEstablishGpuChannel, kGpuIsReply);
    EXPECT_FALSE(validator.Accept(&message));
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
    // Fields count from 1: client id, channel, GPU information.
    EXPECT_EQ(recorder_.reports()[0].field_position, 3);
  }
  {
    SCOPED_TRACE("no channel is accepted");
    GpuResponseValidator validator;
    recorder_.Clear();
    Message message =
        EstablishReplyBytes(kNoHandle, 0).ToMessage(kEstablishGpuChannel, kGpuIsReply);
    // The channel may be absent in this reply, whereas the pipe in Message2 is required and its
    // absence is refused.
    EXPECT_TRUE(validator.Accept(&message));
    EXPECT_TRUE(recorder_.reports().empty());
  }
}

TEST_F(GpuInterfacesTest, PendingReceiversReachTheImplementation) {
  StrictMock<MockGpu> impl;
  weft::Receiver<Gpu> receiver(&impl, NearReceiver<Gpu>());
  // The mocked calls must come in the order in which the expectations are set, so Message0 has to
  // be dispatched before Message2.
  testing::InSequence order;
  EXPECT_CALL(impl, Message0(_)).WillOnce([](weft::ScopedMessagePipeHandle pipe) {
    EXPECT_TRUE(pipe.is_valid());
  });
  EXPECT_CALL(impl, Message2(_)).WillOnce([](weft::ScopedMessagePipeHandle pipe) {
    EXPECT_TRUE(pipe.is_valid());
  });
  Send(PipeMessage(kGpuMessage0, 0, 1));
  Send(PipeMessage(kGpuMessage2, 0, 1));
  EXPECT_FALSE(NearEndClosed());

  // An index of kNoHandle with nothing attached stands for a missing pipe. The expectation for
  // Message2 is already used up, so a dispatch would fail as well.
  Send(PipeMessage(kGpuMessage2, kNoHandle, 0));
  // The recorder is not cleared in this test, so a count of 1 also shows that the two accepted
  // messages produced no report.
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  EXPECT_EQ(recorder_.reports()[0].field_position, 1);
  EXPECT_TRUE(NearEndClosed());
}

}  // namespace
}  // namespace loom::wire
