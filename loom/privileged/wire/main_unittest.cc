// The main interface at its byte layouts: the frame-sink manager's start-up parameters, the
// unnamed messages, and what is refused.

#include <sys/eventfd.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/main.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/base/values.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/scoped_handle.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom::wire {
namespace {

using testing::_;
using testing::StrictMock;
using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;

// Message names as they travel in the header. The tests use them both to check what the remote
// sent and to label hand-built requests.
constexpr uint32_t kCreateFrameSinkManager = 0x15AF0625;
constexpr uint32_t kMessage1 = 0x5E9FB21F;
constexpr uint32_t kMessage2 = 0x44846403;
constexpr uint32_t kMessage3 = 0x295F04FB;
constexpr uint32_t kMessage4 = 0x089982EB;
constexpr uint32_t kMessage5 = 0x6C07C36D;
// Marks a handle slot that refers to no handle. Message1's platform handle may carry it and still
// be accepted; in the other slots tested here it is refused as a missing value.
constexpr uint32_t kNoHandle = 0xFFFFFFFF;

// CreateFrameSinkManager params {16: pointer at 8} to FrameSinkManagerParams {40: restart id at
// 8, use_activation_deadline bit 0 of 12, deadline frames at 16, receiver handle at 20, client
// {handle, version} at 24, pointer to DebugRendererSettings {16: five bits at 8} at 32}.
struct ParamsBytes {
  // When false, the pointer at 8 is never filled in, so the required struct is missing altogether.
  bool with_params = true;
  uint32_t restart_id = 0;
  bool use_deadline = true;
  uint32_t deadline_frames = 4;
  // The receiver and the client are indexes into the message's handle list, numbered in field
  // order, which is why the defaults are 0 and 1.
  uint32_t receiver = 0;
  uint32_t client = 1;
  // An empty optional leaves the pointer at 32 unset, which is refused. The value 0 is different:
  // it writes a settings struct with all flags off.
  std::optional<uint8_t> debug_bits = 0;
};
// Blocks are allocated in the order the serializer lays them out: the outer struct at 0, the
// parameters at 16 and the debug settings at 56. The round trip compares whole payloads, so
// allocating in another order would break it even with equal field values.
WireWriter CreateFrameSinkManagerRequest(const ParamsBytes& p) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (!p.with_params) return w;
  const size_t params = w.Alloc(40);
  w.StructHeader(params, 40);
  w.Pointer(8, params);
  w.U32(params + 8, p.restart_id);
  w.U8(params + 12, p.use_deadline ? 1 : 0);
  w.U32(params + 16, p.deadline_frames);
  w.U32(params + 20, p.receiver);
  w.U32(params + 24, p.client);
  // The version half of the client endpoint; a remote fresh from InitWithNewPipeAndPassReceiver is
  // sent with version 0.
  w.U32(params + 28, 0);
  if (p.debug_bits) {
    const size_t debug = w.Alloc(16);
    w.StructHeader(debug, 16);
    w.U8(debug + 8, *p.debug_bits);
    w.Pointer(params + 32, debug);
  }
  return w;
}

// Message1 params {40}: receiver at 8, remotes {handle, version} at 12 and 20, handle at 28,
// mode at 32.
WireWriter Message1Request(uint32_t receiver, uint32_t first, uint32_t second, uint32_t handle,
                           int32_t mode) {
  // The struct is the only block and starts at 0, so field offsets are used directly as payload
  // offsets. The version words at 16 and 24 are not written and stay as Alloc left them.
  WireWriter w;
  w.StructHeader(w.Alloc(40), 40);
  w.U32(8, receiver);
  w.U32(12, first);
  w.U32(20, second);
  w.U32(28, handle);
  // The cast keeps the 32 bits, so mode -1 goes out as 0xFFFFFFFF and is read back as -1, which
  // lets a test send a negative mode.
  w.U32(32, static_cast<uint32_t>(mode));
  return w;
}

// Params {16} with one handle slot at 8 (Message2) or one {handle, version} at 8 (Message3).
WireWriter OneEndpoint(uint32_t handle) {
  // Both layouts take 16 bytes: an 8-byte header, the handle index, and a last word that is
  // padding in one and the version in the other. That word is left unwritten, so one builder
  // serves both messages.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, handle);
  return w;
}

// Message4 params {24} with the value union {16, tag, payload} at 8: tag 2 holds an int.
WireWriter Message4Request(uint32_t size, uint32_t tag, uint32_t value) {
  // The union lies inline after the 8-byte header, its size at 8, tag at 12 and payload at 16,
  // giving 24 bytes in all. A size of 0 stands for a null union, so tag and payload then carry no
  // meaning.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, size);
  w.U32(12, tag);
  w.U32(16, value);
  return w;
}

// A struct without fields is just its 8-byte header; this is the full payload of Message5.
WireWriter EmptyParams() {
  WireWriter w;
  w.StructHeader(w.Alloc(8), 8);
  return w;
}

// Returns `count` valid pipe ends whose peers are dropped with the temporary pipe. They suit tests
// that need handles to attach but exchange nothing over them.
std::vector<weft::ScopedHandle> PipeEnds(int count) {
  std::vector<weft::ScopedHandle> handles;
  for (int i = 0; i < count; ++i) handles.emplace_back(weft::WeftCreateMessagePipe().handle0);
  return handles;
}

// The arguments include move-only endpoints, so the tests match them with `_` and inspect them
// inside WillOnce, where they arrive by value.
class MockLoomMain : public LoomMain {
 public:
  MOCK_METHOD(void, CreateFrameSinkManager, (FrameSinkManagerParams), (override));
  MOCK_METHOD(void, Message1,
              (weft::PendingReceiver<EmbedderInterface>, weft::PendingRemote<EmbedderInterface>,
               weft::PendingRemote<EmbedderInterface>, weft::PlatformHandle, int32_t),
              (override));
  MOCK_METHOD(void, Message2, (weft::PendingReceiver<EmbedderInterface>), (override));
  MOCK_METHOD(void, Message3, (weft::PendingRemote<EmbedderInterface>), (override));
  MOCK_METHOD(void, Message4, (base::Value), (override));
  MOCK_METHOD(void, Message5, (), (override));
};

// Splits a call into two halves that can be checked apart. A call on `remote_` is written to a
// pipe whose far end the test holds, Sent() takes the raw message from there, and Deliver() feeds
// that message, or a hand-built one, to a receiver in front of `impl_`. Validation errors collect
// in `recorder_`.
class LoomMainTest : public weft::test::RawPeerTest {
 protected:
  LoomMainTest() { remote_.Bind(NearRemote<LoomMain>()); }

  // Delivers `message` to a fresh receiver; true when the receiver kept its pipe open.
  bool Deliver(Message message) {
    return wire_test::Deliver<LoomMain>(&impl_, std::move(message), task_environment_);
  }

  weft::Remote<LoomMain> remote_;
  // Being strict, the mock fails the test on a call without an expectation, so the refusal tests
  // also prove that no refused message reaches the implementation.
  StrictMock<MockLoomMain> impl_;
};

TEST(FrameSinkManagerParamsTest, DefaultsAndTraceForm) {
  FrameSinkManagerParams params;
  EXPECT_EQ(params.restart_id, 0u);
  EXPECT_TRUE(params.use_activation_deadline);
  EXPECT_EQ(params.activation_deadline_in_frames, 4u);
  EXPECT_FALSE(params.frame_sink_manager.is_valid());
  EXPECT_FALSE(params.frame_sink_manager_client.is_valid());
  EXPECT_EQ(params.debug_renderer_settings, loom::DebugRendererSettings());

  base::trace_event::TracedValueJSON trace;
  params.WriteIntoTrace(&trace);
  // Plain numbers and bools are traced by value, while the endpoints and the natively mapped debug
  // settings show up as the fixed text "<value>".
  EXPECT_EQ(trace.ToJSON(),
            "{\"restart_id\":0,\"use_activation_deadline\":true,"
            "\"activation_deadline_in_frames\":4,\"frame_sink_manager\":\"<value>\","
            "\"frame_sink_manager_client\":\"<value>\","
            "\"debug_renderer_settings\":\"<value>\"}");
}

TEST_F(LoomMainTest, CreateFrameSinkManagerRoundTrip) {
  FrameSinkManagerParams params;
  // The three values differ from the defaults 0, true and 4, so a field that is dropped on the way
  // cannot pass unnoticed.
  params.restart_id = 7;
  params.use_activation_deadline = false;
  params.activation_deadline_in_frames = 9;
  weft::PendingRemote<FrameSinkManager> manager;
  params.frame_sink_manager = manager.InitWithNewPipeAndPassReceiver();
  weft::PendingReceiver<FrameSinkManagerClient> client =
      params.frame_sink_manager_client.InitWithNewPipeAndPassReceiver();
  params.debug_renderer_settings.tint_composited_content_modulate = true;
  params.debug_renderer_settings.show_aggregated_damage = true;
  remote_->CreateFrameSinkManager(std::move(params));

  Message sent = Sent();
  EXPECT_EQ(sent.name(), kCreateFrameSinkManager);
  EXPECT_EQ(sent.flags(), 0u);
  // 0b10010 sets bit 1, tint_composited_content_modulate, and bit 4, show_aggregated_damage. The
  // receiver and client keep their default indexes 0 and 1, matching the two handles expected
  // below.
  ParamsBytes expected{
      .restart_id = 7, .use_deadline = false, .deadline_frames = 9, .debug_bits = 0b10010};
  EXPECT_EQ(weft::test::PayloadBytes(sent), CreateFrameSinkManagerRequest(expected).payload());
  ASSERT_EQ(sent.handles().size(), 2u);

  // The expectation has to be in place before Deliver(), because the call arrives during delivery
  // and the strict mock would otherwise reject it.
  EXPECT_CALL(impl_, CreateFrameSinkManager(_)).WillOnce([](FrameSinkManagerParams read) {
    EXPECT_EQ(read.restart_id, 7u);
    EXPECT_FALSE(read.use_activation_deadline);
    EXPECT_EQ(read.activation_deadline_in_frames, 9u);
    EXPECT_TRUE(read.frame_sink_manager.is_valid());
    EXPECT_TRUE(read.frame_sink_manager_client.is_valid());
    loom::DebugRendererSettings debug;
    debug.tint_composited_content_modulate = true;
    debug.show_aggregated_damage = true;
    EXPECT_EQ(read.debug_renderer_settings, debug);
  });
  EXPECT_TRUE(Deliver(std::move(sent)));
}

// A remote whose other end is dropped: only the handle's travel matters here.
weft::PendingRemote<EmbedderInterface> NewRemote() {
  weft::PendingRemote<EmbedderInterface> remote;
  remote.InitWithNewPipeAndPassReceiver();
  return remote;
}

weft::PendingReceiver<EmbedderInterface> NewReceiver() {
  return NewRemote().InitWithNewPipeAndPassReceiver();
}

TEST_F(LoomMainTest, UnnamedMessagesRoundTrip) {
  // An eventfd is simply an easy way to get a real descriptor. The second call passes an empty
  // handle instead, to show that this argument is optional.
  remote_->Message1(NewReceiver(), NewRemote(), NewRemote(),
                    weft::PlatformHandle(eventfd(0, EFD_CLOEXEC)), 3);
  // A mode outside 1 to 4 travels as 0.
  remote_->Message1(NewReceiver(), NewRemote(), NewRemote(), weft::PlatformHandle(), 7);
  remote_->Message2(NewReceiver());
  remote_->Message3(NewRemote());
  remote_->Message4(base::Value(12));
  remote_->Message5();

  struct Case {
    uint32_t name;
    std::vector<uint8_t> payload;
    size_t handles;
  };
  // The rows follow the order of the calls above, since the pipe keeps that order. In the second
  // row the absent platform handle takes no index, so the slot holds kNoHandle and only 3 handles
  // travel, and mode 7 has become 0. For Message4, the value 12 is a union of size 16 with tag 2
  // and payload 12.
  const Case cases[] = {
      {kMessage1, Message1Request(0, 1, 2, 3, 3).payload(), 4},
      {kMessage1, Message1Request(0, 1, 2, kNoHandle, 0).payload(), 3},
      {kMessage2, OneEndpoint(0).payload(), 1},
      {kMessage3, OneEndpoint(0).payload(), 1},
      {kMessage4, Message4Request(16, 2, 12).payload(), 0},
      {kMessage5, EmptyParams().payload(), 0},
  };
  // The messages are kept after the byte checks, so what is delivered below is exactly what the
  // remote produced.
  std::vector<Message> sent;
  for (const Case& c : cases) {
    sent.push_back(Sent());
    EXPECT_EQ(sent.back().name(), c.name);
    EXPECT_EQ(sent.back().flags(), 0u);
    EXPECT_EQ(weft::test::PayloadBytes(sent.back()), c.payload) << std::hex << c.name;
    EXPECT_EQ(sent.back().handles().size(), c.handles) << std::hex << c.name;
  }

  // Makes the expectations below hold only in the order they are written, which is also the order
  // of delivery.
  testing::InSequence order;
  EXPECT_CALL(impl_, Message1(_, _, _, _, 3))
      .WillOnce([](weft::PendingReceiver<EmbedderInterface> receiver,
                   weft::PendingRemote<EmbedderInterface> first,
                   weft::PendingRemote<EmbedderInterface> second, weft::PlatformHandle handle,
                   int32_t) {
        EXPECT_TRUE(receiver.is_valid());
        EXPECT_TRUE(first.is_valid());
        EXPECT_TRUE(second.is_valid());
        EXPECT_TRUE(handle.is_valid());
      });
  // The absent platform handle reaches the implementation as an invalid one; the message itself is
  // accepted.
  EXPECT_CALL(impl_, Message1(_, _, _, _, 0))
      .WillOnce([](weft::PendingReceiver<EmbedderInterface>, weft::PendingRemote<EmbedderInterface>,
                   weft::PendingRemote<EmbedderInterface>, weft::PlatformHandle handle,
                   int32_t) { EXPECT_FALSE(handle.is_valid()); });
  EXPECT_CALL(impl_, Message2(_)).WillOnce([](weft::PendingReceiver<EmbedderInterface> receiver) {
    EXPECT_TRUE(receiver.is_valid());
  });
  EXPECT_CALL(impl_, Message3(_)).WillOnce([](weft::PendingRemote<EmbedderInterface> remote) {
    EXPECT_TRUE(remote.is_valid());
  });
  EXPECT_CALL(impl_, Message4(_)).WillOnce([](base::Value value) {
    EXPECT_EQ(value, base::Value(12));
  });
  EXPECT_CALL(impl_, Message5());
  for (Message& message : sent) EXPECT_TRUE(Deliver(std::move(message)));
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(LoomMainTest, RefusedRequests) {
  struct Case {
    const char* what;
    Message message;
    ValidationError error;
    // Positions count the fields of the enclosing struct from 1: in FrameSinkManagerParams the
    // restart id is 1, the deadline flag 2, the frame count 3, and so the receiver 4, the client 5
    // and the debug settings 6. Unknown enum values and union tags are reported with -1 instead.
    int field_position;
  };
  // Two handles are attached even where a slot is kNoHandle, so the empty slot is the only thing
  // that differs from a valid request.
  auto params = [](ParamsBytes p) {
    return CreateFrameSinkManagerRequest(p).ToMessage(kCreateFrameSinkManager, 0, 2);
  };
  // Each row breaks one thing. Modes 5 and -1 lie just outside the accepted 0 to 4. Where Message1
  // lacks an endpoint, the remaining ones are renumbered 0 and 1 and only two handles are
  // attached.
  Case cases[] = {
      {"no params", params({.with_params = false}), ValidationError::kMissingValue, 1},
      {"params without the manager's receiver", params({.receiver = kNoHandle}),
       ValidationError::kMissingValue, 4},
      {"params without the client endpoint", params({.client = kNoHandle}),
       ValidationError::kMissingValue, 5},
      {"params without debug settings", params({.debug_bits = std::nullopt}),
       ValidationError::kMissingValue, 6},
      {"mode 5", Message1Request(0, 1, 2, kNoHandle, 5).ToMessage(kMessage1, 0, 3),
       ValidationError::kUnknownEnumValue, -1},
      {"mode -1", Message1Request(0, 1, 2, kNoHandle, -1).ToMessage(kMessage1, 0, 3),
       ValidationError::kUnknownEnumValue, -1},
      {"Message1 without its receiver",
       Message1Request(kNoHandle, 0, 1, kNoHandle, 1).ToMessage(kMessage1, 0, 2),
       ValidationError::kMissingValue, 1},
      {"Message1 without its first remote",
       Message1Request(0, kNoHandle, 1, kNoHandle, 1).ToMessage(kMessage1, 0, 2),
       ValidationError::kMissingValue, 2},
      {"Message1 without its second remote",
       Message1Request(0, 1, kNoHandle, kNoHandle, 1).ToMessage(kMessage1, 0, 2),
       ValidationError::kMissingValue, 3},
      {"Message2 without its receiver", OneEndpoint(kNoHandle).ToMessage(kMessage2, 0),
       ValidationError::kMissingValue, 1},
      {"Message3 without its remote", OneEndpoint(kNoHandle).ToMessage(kMessage3, 0),
       ValidationError::kMissingValue, 1},
      {"Message4 with a null value", Message4Request(0, 0, 0).ToMessage(kMessage4, 0),
       ValidationError::kMissingValue, 1},
      {"Message4 with an unknown tag", Message4Request(16, 9, 0).ToMessage(kMessage4, 0),
       ValidationError::kUnknownUnionTag, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by all rows; without clearing it, reports()[0] would still be the
    // error of an earlier row.
    recorder_.Clear();
    EXPECT_FALSE(Deliver(std::move(c.message)));
    // Stops the test here when nothing was recorded, because the next line indexes the first
    // report.
    ASSERT_FALSE(recorder_.reports().empty());
    const weft::internal::ValidationErrorReport report = recorder_.reports()[0];
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.field_position, c.field_position);
    EXPECT_EQ(report.interface_name, "loom.wire.LoomMain");
  }
}

// What only the stub's readers refuse, as they would if a validator let it through.
TEST_F(LoomMainTest, UnreadableRequestsAreReportedWithTheirIndex) {
  // One end goes into the message and the other stays with the test, which can then observe
  // whether the first was closed.
  weft::MessagePipe taken = weft::WeftCreateMessagePipe();
  std::vector<weft::ScopedHandle> handles = PipeEnds(2);
  // Placed at the front, the observed end gets index 0, the one Message1Request assigns to the
  // receiver; the two other ends serve the remotes at 1 and 2.
  handles.insert(handles.begin(), weft::ScopedHandle(std::move(taken.handle0)));
  Message mode_five =
      Message1Request(0, 1, 2, kNoHandle, 5).ToMessage(kMessage1, 0, std::move(handles));
  // Calling the stub directly skips the validator. The mode is then refused by
  // EnumTraits::FromWire, and the error is kReadFailed with the method's index rather than the
  // validator's kUnknownEnumValue.
  EXPECT_FALSE(LoomMainStubDispatch::Accept(&impl_, &mode_five));
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
  EXPECT_EQ(recorder_.reports()[0].method_index, 1);
  // The receiver taken out of the message was closed.
  task_environment_.RunUntilIdle();
  EXPECT_TRUE(taken.handle1.get()->IsPeerClosed());

  // Clearing lets the size check below count only the reports of the second message.
  recorder_.Clear();
  Message unknown_tag = Message4Request(16, 9, 0).ToMessage(kMessage4, 0);
  EXPECT_FALSE(LoomMainStubDispatch::Accept(&impl_, &unknown_tag));
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
  EXPECT_EQ(recorder_.reports()[0].method_index, 4);
  EXPECT_EQ(recorder_.reports()[0].interface_name, "loom.wire.LoomMain");
}

TEST_F(LoomMainTest, RespondersAreRefusedAndEveryMessageHasItsTraceHash) {
  struct Case {
    uint32_t name;
    uint32_t hash;
  };
  // The hashes are fixed per message name; the last row is a name the interface does not have, for
  // which the hash is 0.
  const Case cases[] = {
      {kCreateFrameSinkManager, 0xE3BDD31D},
      {kMessage1, 0x13532D12},
      {kMessage2, 0x527161F7},
      {kMessage3, 0x19F60AA8},
      {kMessage4, 0x7D9D76B5},
      {kMessage5, 0x4214C9E9},
      {0x12345678, 0},
  };
  for (const Case& c : cases) {
    Message message = EmptyParams().ToMessage(c.name, 1);
    EXPECT_EQ(LoomMain::MessageToMethodHash(message), c.hash) << std::hex << c.name;
    // No message of this interface has a reply, so this entry point returns false for known and
    // unknown names alike, and the empty recorder afterwards shows that it files no report. The
    // responder can therefore be null.
    EXPECT_FALSE(LoomMainStubDispatch::AcceptWithResponder(&impl_, &message, nullptr));
  }
  EXPECT_TRUE(recorder_.reports().empty());
}

}  // namespace
}  // namespace loom::wire
