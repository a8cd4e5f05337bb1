// The frame-sink interface and its client at their byte layouts: what the proxies write, what the
// stubs make of it, and what they refuse.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/public/wire/compositor_frame_sink.weft.h"
#include "platform/base/bind.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {
namespace {

using wire::CompositorFrameSink;
using wire::CompositorFrameSinkClient;
using wire::CompositorFrameSinkType;

using testing::_;
using testing::StrictMock;
using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;

// Exercises both directions of the frame-sink message pair. A call on a bound proxy leaves a raw
// message at the pipe end the fixture keeps, where it is compared with a hand-built message or
// probed at fixed offsets. The same message, or an edited one, is then written into a second pipe
// whose stub must either call a strict mock or refuse it and close the pipe. Expectations have to
// be armed before that write, because sending also runs the task loop until the stub has finished.
constexpr uint32_t kSetNeedsBeginFrame = 0x72356E9F;
constexpr uint32_t kSetWantsAnimateOnlyBeginFrames = 0x585DAC29;
constexpr uint32_t kSubmitCompositorFrame = 0x21B398A6;
constexpr uint32_t kSubmitCompositorFrameSync = 0x63813A2B;
constexpr uint32_t kDidNotProduceFrame = 0x29A23E2E;
constexpr uint32_t kDidDeleteSharedBitmap = 0x6FB5CF00;
constexpr uint32_t kInitializeCompositorFrameSinkType = 0x3EBF02FA;
constexpr uint32_t kDidReceiveCompositorFrameAck = 0x272406C4;
constexpr uint32_t kOnBeginFrame = 0x795CF7EA;
constexpr uint32_t kOnBeginFrameSourcePausedChanged = 0x7211F3C2;
constexpr uint32_t kReturnResources = 0x16576F12;
constexpr uint32_t kOnCompositorFrameTransitionDirectiveProcessed = 0x5C2D3182;

// Flags are bits and combine: a synchronous request carries 1 | 4 = 5 and its reply 2 | 4 = 6,
// while a one-way message carries 0.
constexpr uint32_t kExpectsReply = 1;
constexpr uint32_t kIsReply = 2;
constexpr uint32_t kSync = 4;

// Offsets count from the start of the payload, after the message header. The copy through memcpy
// puts no alignment demand on `at`, but nothing checks bounds, so at + 4 must lie within the
// payload.
uint32_t U32At(const Message& message, size_t at) {
  uint32_t value;
  std::memcpy(&value, message.payload() + at, 4);
  return value;
}
uint64_t U64At(const Message& message, size_t at) {
  uint64_t value;
  std::memcpy(&value, message.payload() + at, 8);
  return value;
}
// The payload offset a relative pointer at `field` names.
size_t Target(const Message& message, size_t field) { return field + U64At(message, field); }

// Params {16} with a uint32 at 8.
Message U32Params(uint32_t name, uint32_t value) {
  WireWriter w;
  // The first Alloc of a writer lands at payload offset 0, so the fields of the params struct can
  // be written at absolute offsets such as 8.
  w.StructHeader(w.Alloc(16), 16);
  // The four bytes at 12 are left as padding and take part in the byte comparison. A bool
  // parameter fits this layout too: true is the value 1, which sets bit 0 of the byte at 8.
  w.U32(8, value);
  return w.ToMessage(name, 0);
}
Message Empty(uint32_t name) {
  // A method without parameters still sends a params struct, made of its 8-byte header alone.
  WireWriter w;
  w.StructHeader(w.Alloc(8), 8);
  return w.ToMessage(name, 0);
}
// Params {16} with a pointer at 8 to an empty array of ReturnedResource pointers.
Message EmptyResources(uint32_t name) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // An empty array is an 8-byte header with a count of 0 behind a non-null pointer, which keeps it
  // distinct from a missing array. Here it lands at 16, so the relative pointer at 8 holds 16 - 8
  // = 8.
  const size_t array = w.Alloc(8);
  w.ArrayHeader(array, 8, 0);
  w.Pointer(8, array);
  return w.ToMessage(name, 0);
}
// Params {16} with a pointer at 8 to a Mailbox {16}, whose pointer at 8 names 16 name bytes.
Message MailboxParams(uint32_t name, const gpu::Mailbox& mailbox) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t box = w.Alloc(16);
  w.StructHeader(box, 16);
  w.Pointer(8, box);
  // The 24 bytes are an 8-byte array header plus the 16 name bytes. With params at 0 and the
  // mailbox at 16 this array starts at 32, so the pointer at box + 8 = 24 holds 8.
  const size_t bytes = w.Alloc(24);
  w.ArrayHeader(bytes, 24, 16);
  w.Pointer(box + 8, bytes);
  // The name's elements are signed; the cast keeps their bit pattern, so -1 goes out as 0xFF.
  for (size_t i = 0; i < 16; ++i) w.U8(bytes + 8 + i, static_cast<uint8_t>(mailbox.name[i]));
  return w.ToMessage(name, 0);
}
// Params {16} with a pointer at 8 to a BeginFrameAck {40}: source id at 8, sequence number at 16,
// trace id at 24, has_damage in bit 0 of 32.
Message AckParams(uint64_t source_id, uint64_t sequence_number, int64_t trace_id, bool damage) {
  // Mind the argument order: the trace id comes before the damage flag here, as on the wire,
  // whereas BeginFrameAck(4, 9, true, 77) takes the damage flag first and the trace id last.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t ack = w.Alloc(40);
  w.StructHeader(ack, 40);
  w.U64(ack + 8, source_id);
  w.U64(ack + 16, sequence_number);
  w.U64(ack + 24, static_cast<uint64_t>(trace_id));
  // Only one byte is written; the seven after it fill the struct up to its 40 bytes and stay
  // padding.
  w.U8(ack + 32, damage ? 1 : 0);
  w.Pointer(8, ack);
  return w.ToMessage(kDidNotProduceFrame, 0);
}

// The tests wrap this in StrictMock, so a call without an expectation fails the test; that is how
// a refused message is shown not to reach the implementation. The using-declaration is needed
// because a mocked method of the same name would otherwise hide the overloads of the base class.
class MockSink : public CompositorFrameSink {
 public:
  using CompositorFrameSink::SubmitCompositorFrameSync;
  MOCK_METHOD(void, SetNeedsBeginFrame, (bool), (override));
  MOCK_METHOD(void, SetWantsAnimateOnlyBeginFrames, (), (override));
  MOCK_METHOD(void, SubmitCompositorFrame,
              (LocalSurfaceId, CompositorFrame, std::optional<HitTestRegionList>, uint64_t),
              (override));
  // The callback arrives as the last argument, and running it is what makes the stub write the
  // reply.
  MOCK_METHOD(void, SubmitCompositorFrameSync,
              (LocalSurfaceId, CompositorFrame, std::optional<HitTestRegionList>, uint64_t,
               SubmitCompositorFrameSyncCallback),
              (override));
  MOCK_METHOD(void, DidNotProduceFrame, (BeginFrameAck), (override));
  // No test in this fixture expects this call, so under StrictMock its arrival counts as a
  // failure.
  MOCK_METHOD(void, DidAllocateSharedBitmap, (base::ReadOnlySharedMemoryRegion, gpu::Mailbox),
              (override));
  MOCK_METHOD(void, DidDeleteSharedBitmap, (gpu::Mailbox), (override));
  MOCK_METHOD(void, InitializeCompositorFrameSinkType, (CompositorFrameSinkType), (override));
};

class MockClient : public CompositorFrameSinkClient {
 public:
  MOCK_METHOD(void, DidReceiveCompositorFrameAck, (std::vector<ReturnedResource>), (override));
  // The map type stands in its own parentheses because the macro would otherwise split it at the
  // comma between the template arguments.
  MOCK_METHOD(void, OnBeginFrame, (BeginFrameArgs, (std::map<uint32_t, FrameTimingDetails>)),
              (override));
  MOCK_METHOD(void, OnBeginFrameSourcePausedChanged, (bool), (override));
  MOCK_METHOD(void, ReturnResources, (std::vector<ReturnedResource>), (override));
  MOCK_METHOD(void, OnCompositorFrameTransitionDirectiveProcessed, (uint32_t), (override));
};

// A proxy and a stub, each over its own pipe whose other end the test holds.
class CompositorFrameSinkWireTest : public weft::test::RawPeerTest {
 protected:
  // Each remote gets one end of a pipe and the fixture keeps the other. No receiver is bound to
  // the kept ends, so whatever a proxy writes waits there as raw bytes until Take reads it, and a
  // request gets no answer unless the test writes one.
  CompositorFrameSinkWireTest() {
    weft::MessagePipe sink_pipe = weft::WeftCreateMessagePipe();
    sink_remote_.Bind(weft::PendingRemote<CompositorFrameSink>(std::move(sink_pipe.handle0), 0));
    sink_peer_ = std::move(sink_pipe.handle1);
    weft::MessagePipe client_pipe = weft::WeftCreateMessagePipe();
    client_remote_.Bind(
        weft::PendingRemote<CompositorFrameSinkClient>(std::move(client_pipe.handle0), 0));
    client_peer_ = std::move(client_pipe.handle1);
  }

  // The one message waiting at `end`.
  Message Take(weft::ScopedMessagePipeHandle& end) {
    return weft::test::TakeMessage(end, task_environment_);
  }
  // Binds `impl` to a new pipe and returns the end the test writes into.
  template <typename Interface>
  weft::ScopedMessagePipeHandle BindStub(weft::Receiver<Interface>& receiver) {
    // The caller must keep the returned end for as long as it uses the stub: it is the way in for
    // requests, the way out for replies, and the place where a refusal shows up as a closed peer.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    receiver.Bind(weft::PendingReceiver<Interface>(std::move(pipe.handle0)));
    return std::move(pipe.handle1);
  }
  void Send(weft::ScopedMessagePipeHandle& end, Message message) {
    EXPECT_TRUE(end.get()->Write(std::move(message)));
    // Running until idle lets the stub read and dispatch the message before Send returns, so
    // callers can check mocks, error reports and the pipe state on the very next line.
    task_environment_.RunUntilIdle();
  }

  // The proxies under test; the test reads what they write at the peers.
  weft::Remote<CompositorFrameSink> sink_remote_;
  weft::ScopedMessagePipeHandle sink_peer_;
  weft::Remote<CompositorFrameSinkClient> client_remote_;
  weft::ScopedMessagePipeHandle client_peer_;
};

// Each case is used twice. The proxy's output must equal the hand-built message byte for byte, and
// that same hand-built message must then make the stub issue the matching call, so neither side is
// checked merely against the other.
TEST_F(CompositorFrameSinkWireTest, OneWayMessagesAtTheirLayouts) {
  const gpu::Mailbox mailbox = gpu::Mailbox::Generate();
  StrictMock<MockSink> sink;
  weft::Receiver<CompositorFrameSink> sink_receiver(&sink);
  weft::ScopedMessagePipeHandle sink_end = BindStub(sink_receiver);
  StrictMock<MockClient> client;
  weft::Receiver<CompositorFrameSinkClient> client_receiver(&client);
  weft::ScopedMessagePipeHandle client_end = BindStub(client_receiver);

  // `send` and `expect_call` are closures so that the loop decides when each runs. `expected` is
  // moved into the pipe at the end of its round, which is why the array of cases cannot be const.
  struct Case {
    const char* what;
    std::function<void()> send;
    Message expected;
    bool to_sink;
    std::function<void()> expect_call;
  };
  Case cases[] = {
      {"SetNeedsBeginFrame", [&] { sink_remote_->SetNeedsBeginFrame(true); },
       U32Params(kSetNeedsBeginFrame, 1), true,
       [&] { EXPECT_CALL(sink, SetNeedsBeginFrame(true)); }},
      {"SetWantsAnimateOnlyBeginFrames", [&] { sink_remote_->SetWantsAnimateOnlyBeginFrames(); },
       Empty(kSetWantsAnimateOnlyBeginFrames), true,
       [&] { EXPECT_CALL(sink, SetWantsAnimateOnlyBeginFrames()); }},
      {"DidNotProduceFrame",
       [&] { sink_remote_->DidNotProduceFrame(BeginFrameAck(4, 9, true, 77)); },
       AckParams(4, 9, 77, true), true,
       [&] { EXPECT_CALL(sink, DidNotProduceFrame(BeginFrameAck(4, 9, true, 77))); }},
      {"DidDeleteSharedBitmap", [&] { sink_remote_->DidDeleteSharedBitmap(mailbox); },
       MailboxParams(kDidDeleteSharedBitmap, mailbox), true,
       [&] { EXPECT_CALL(sink, DidDeleteSharedBitmap(mailbox)); }},
      {"InitializeCompositorFrameSinkType",
       [&] {
         // kLayerTree is the value 3 on the wire, as the expected params below spell out.
         sink_remote_->InitializeCompositorFrameSinkType(CompositorFrameSinkType::kLayerTree);
       },
       U32Params(kInitializeCompositorFrameSinkType, 3), true,
       [&] {
         EXPECT_CALL(sink, InitializeCompositorFrameSinkType(CompositorFrameSinkType::kLayerTree));
       }},
      {"DidReceiveCompositorFrameAck", [&] { client_remote_->DidReceiveCompositorFrameAck({}); },
       EmptyResources(kDidReceiveCompositorFrameAck), false,
       [&] { EXPECT_CALL(client, DidReceiveCompositorFrameAck(testing::IsEmpty())); }},
      {"OnBeginFrameSourcePausedChanged",
       [&] { client_remote_->OnBeginFrameSourcePausedChanged(true); },
       U32Params(kOnBeginFrameSourcePausedChanged, 1), false,
       [&] { EXPECT_CALL(client, OnBeginFrameSourcePausedChanged(true)); }},
      {"ReturnResources", [&] { client_remote_->ReturnResources({}); },
       EmptyResources(kReturnResources), false,
       [&] { EXPECT_CALL(client, ReturnResources(testing::IsEmpty())); }},
      {"OnCompositorFrameTransitionDirectiveProcessed",
       [&] { client_remote_->OnCompositorFrameTransitionDirectiveProcessed(0xABCD); },
       U32Params(kOnCompositorFrameTransitionDirectiveProcessed, 0xABCD), false,
       [&] { EXPECT_CALL(client, OnCompositorFrameTransitionDirectiveProcessed(0xABCDu)); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send();
    // The proxy for the chosen interface writes to its own peer, so a message on the wrong pipe
    // would not be found here.
    Message sent = Take(c.to_sink ? sink_peer_ : client_peer_);
    EXPECT_EQ(sent.name(), c.expected.name());
    EXPECT_EQ(sent.flags(), 0u);
    // The comparison covers padding and the order in which nested objects are laid out, not just
    // the field values. It has to come before the expected message is moved away below.
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(c.expected));
    // The expectation must be armed before Send, since the stub's call happens inside it.
    c.expect_call();
    Send(c.to_sink ? sink_end : client_end, std::move(c.expected));
    // Verifying in every round ties a missing call to the case named in the trace, and clearing
    // keeps an expectation from being met by a later case. Both mocks are checked whichever one
    // the case addresses.
    testing::Mock::VerifyAndClearExpectations(&sink);
    testing::Mock::VerifyAndClearExpectations(&client);
  }
}

// The proxy's message is probed at fixed offsets, delivered once as it stands, and delivered again
// from a copy whose frame pointer has been cleared. Probing takes the place of a full comparison
// because the surface id holds a freshly created token.
TEST_F(CompositorFrameSinkWireTest, SubmitCompositorFrameLayoutAndRefusals) {
  const LocalSurfaceId id(1, 2, base::UnguessableToken::Create());
  // The eight bytes of the submit time all differ, so a truncated value or swapped halves would be
  // noticed in the 64-bit comparison below.
  sink_remote_->SubmitCompositorFrame(id, CompositorFrameBuilder(gfx::Size(20, 10)).Build(),
                                      std::nullopt, 0x1122334455667788);
  Message sent = Take(sink_peer_);
  EXPECT_EQ(sent.name(), kSubmitCompositorFrame);
  EXPECT_EQ(sent.flags(), 0u);
  // Params {40}: the id and the frame linked at 8 and 16, no hit-test list at 24, the submit time
  // at 32.
  EXPECT_EQ(U32At(sent, 0), 40u);
  // Required pointers are only tested for being non-null, since their distances depend on the size
  // of the objects laid out between.
  EXPECT_NE(U64At(sent, 8), 0u);
  EXPECT_NE(U64At(sent, 16), 0u);
  // An absent optional struct is a null pointer, that is, an offset of 0.
  EXPECT_EQ(U64At(sent, 24), 0u);
  EXPECT_EQ(U64At(sent, 32), 0x1122334455667788u);
  // The LocalSurfaceId {24}: sequence numbers at 8 and 12.
  const size_t id_at = Target(sent, 8);
  EXPECT_EQ(U32At(sent, id_at), 24u);
  EXPECT_EQ(U32At(sent, id_at + 8), 1u);
  EXPECT_EQ(U32At(sent, id_at + 12), 2u);

  StrictMock<MockSink> sink;
  weft::Receiver<CompositorFrameSink> receiver(&sink);
  weft::ScopedMessagePipeHandle end = BindStub(receiver);
  // The frame is matched by a wildcard and inspected in the action instead, where its contents can
  // be read field by field.
  EXPECT_CALL(sink, SubmitCompositorFrame(id, _, testing::Eq(std::nullopt), 0x1122334455667788u))
      .WillOnce([](const LocalSurfaceId&, CompositorFrame frame, std::optional<HitTestRegionList>,
                   uint64_t) {
        // This must stop the action on a mismatch, because back() on an empty list would be
        // undefined.
        ASSERT_EQ(frame.render_pass_list.size(), 1u);
        EXPECT_EQ(frame.render_pass_list.back()->output_rect, gfx::Rect(20, 10));
      });
  // The copy has to be taken before Send, which consumes the message. It includes the header, so
  // the copy can be delivered like the first one.
  Message copy = Message::CreateFromBytes(sent.data(), sent.data_num_bytes(), {});
  Send(end, std::move(sent));
  // With the expectation cleared, a further call on the strict mock would fail the test, which
  // covers the refused copy below.
  testing::Mock::VerifyAndClearExpectations(&sink);

  // Without a frame the message fails validation; the pipe closes and the sink sees nothing.
  const uint64_t none = 0;
  // Offset 16 is the frame pointer, so eight zero bytes turn it into null. The frame's own bytes
  // stay in the payload, but nothing points to them.
  std::memcpy(copy.mutable_payload() + 16, &none, 8);
  recorder_.Clear();
  Send(end, std::move(copy));
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  // Positions count from 1: the id is field 1 and the frame field 2.
  EXPECT_EQ(recorder_.reports()[0].field_position, 2);
  EXPECT_TRUE(end.get()->IsPeerClosed());
}

// The value 4 lies one above kLayerTree, which is 3. The strict mock has no expectation, so the
// refusal must happen before the call is dispatched.
TEST_F(CompositorFrameSinkWireTest, SinkTypeOutsideItsValuesIsRefused) {
  StrictMock<MockSink> sink;
  weft::Receiver<CompositorFrameSink> receiver(&sink);
  weft::ScopedMessagePipeHandle end = BindStub(receiver);
  Send(end, U32Params(kInitializeCompositorFrameSinkType, 4));
  EXPECT_EQ(recorder_.first_error(), ValidationError::kUnknownEnumValue);
  EXPECT_TRUE(end.get()->IsPeerClosed());
}

// The callback form of the proxy supplies the request, which is then edited into the synchronous
// form and played to a stub. The reply is read back from the same pipe end that the request was
// written into.
TEST_F(CompositorFrameSinkWireTest, SyncSubmissionIsAnsweredWithTheReturnedResources) {
  const LocalSurfaceId id(1, 2, base::UnguessableToken::Create());
  std::vector<ReturnedResource> returned;
  returned.emplace_back(ResourceId::FromUnsafeValue(7), gpu::SyncToken(), 2, true);
  // The request as the synchronous form writes it: the same params, flags 5.
  sink_remote_->SubmitCompositorFrameSync(id, CompositorFrameBuilder(gfx::Size(4, 4)).Build(),
                                          std::nullopt, 5,
                                          base::BindOnce([](std::vector<ReturnedResource>) {}));
  Message request = Take(sink_peer_);
  EXPECT_EQ(request.flags(), kExpectsReply);
  EXPECT_EQ(U32At(request, 0), 40u);
  // This index counts from the start of the whole message, header included, unlike the payload
  // offsets elsewhere. Byte 16 is the low byte of the flags, which becomes 1 | 4 = 5.
  request.mutable_data()[16] = kExpectsReply | kSync;

  StrictMock<MockSink> sink;
  weft::Receiver<CompositorFrameSink> receiver(&sink);
  weft::ScopedMessagePipeHandle end = BindStub(receiver);
  EXPECT_CALL(sink, SubmitCompositorFrameSync(id, _, _, 5u, _))
      .WillOnce([&](const LocalSurfaceId&, CompositorFrame, std::optional<HitTestRegionList>,
                    uint64_t, CompositorFrameSink::SubmitCompositorFrameSyncCallback callback) {
        // `returned` is captured by reference and moved out here, inside Send, while the local is
        // still alive. Running the callback writes the reply before Send returns.
        std::move(callback).Run(std::move(returned));
      });
  Send(end, std::move(request));
  Message reply = Take(end);
  EXPECT_EQ(reply.name(), kSubmitCompositorFrameSync);
  // The reply repeats the sync bit of its request: 2 | 4 = 6.
  EXPECT_EQ(reply.flags(), kIsReply | kSync);
  // Reply params {16}: a pointer at 8 to an array of one ReturnedResource pointer.
  EXPECT_EQ(U32At(reply, 0), 16u);
  const size_t array = Target(reply, 8);
  // An array header holds its byte size at 0 and its element count at 4, with the elements
  // starting at 8.
  EXPECT_EQ(U32At(reply, array + 4), 1u);
  EXPECT_NE(U64At(reply, array + 8), 0u);
}

// The expects-reply bit is part of how a request is recognised. With it gone, the otherwise
// unchanged message is not dispatched and the pipe closes.
TEST_F(CompositorFrameSinkWireTest, SyncSubmissionWithoutExpectsReplyIsNotHandled) {
  sink_remote_->SubmitCompositorFrameSync(LocalSurfaceId(1, 2, base::UnguessableToken::Create()),
                                          CompositorFrameBuilder(gfx::Size(4, 4)).Build(),
                                          std::nullopt, 5,
                                          base::BindOnce([](std::vector<ReturnedResource>) {}));
  Message request = Take(sink_peer_);
  request.mutable_data()[16] = 0;
  StrictMock<MockSink> sink;
  weft::Receiver<CompositorFrameSink> receiver(&sink);
  weft::ScopedMessagePipeHandle end = BindStub(receiver);
  Send(end, std::move(request));
  EXPECT_TRUE(end.get()->IsPeerClosed());
}

// A map value cannot hold a key twice, so the duplicate is made by editing the keys in a message
// the proxy wrote for three distinct ones.
TEST_F(CompositorFrameSinkWireTest, BeginFrameTimingMapKeepsTheFirstValueOfARepeatedKey) {
  const BeginFrameArgs args = BeginFrameArgs::Create(
      1, 2, base::TimeTicks() + base::Milliseconds(16), base::TimeTicks() + base::Milliseconds(30),
      base::Milliseconds(16), BeginFrameArgs::NORMAL);
  std::map<uint32_t, FrameTimingDetails> details;
  for (uint32_t token : {1u, 2u, 3u}) {
    // Each entry gets its own timestamp, 1, 2 or 3 ms, so the checks at the end can tell which
    // value was kept for a key.
    details[token].draw_start_timestamp = base::TimeTicks() + base::Milliseconds(token);
  }
  client_remote_->OnBeginFrame(args, details);
  Message sent = Take(client_peer_);
  EXPECT_EQ(sent.name(), kOnBeginFrame);
  // Params {24}: the args at 8 and the map {24} at 16, whose keys array is linked at 8.
  EXPECT_EQ(U32At(sent, 0), 24u);
  const size_t map = Target(sent, 16);
  EXPECT_EQ(U32At(sent, map), 24u);
  const size_t keys = Target(sent, map + 8);
  // The header gives 8 + 12 = 20 bytes, the size without any rounding up to a multiple of 8. The
  // keys follow in ascending order, as std::map iterates them.
  EXPECT_EQ(U32At(sent, keys), 8u + 3 * 4);
  EXPECT_EQ(U32At(sent, keys + 4), 3u);
  EXPECT_EQ(U32At(sent, keys + 8), 1u);
  EXPECT_EQ(U32At(sent, keys + 12), 2u);
  EXPECT_EQ(U32At(sent, keys + 16), 3u);
  // Keys {5, 3, 5}: the values of 1, 2 and 3 arrive under 5, 3 and 5.
  for (auto [i, key] : {std::pair{0, 5u}, {1, 3u}, {2, 5u}}) {
    // Only the four key bytes are overwritten in place; sizes, counts and the separate values stay
    // as the proxy wrote them, so the message remains well formed.
    std::memcpy(sent.mutable_payload() + keys + 8 + 4 * i, &key, 4);
  }

  StrictMock<MockClient> client;
  weft::Receiver<CompositorFrameSinkClient> receiver(&client);
  weft::ScopedMessagePipeHandle end = BindStub(receiver);
  std::map<uint32_t, FrameTimingDetails> read;
  EXPECT_CALL(client, OnBeginFrame(args, _))
      .WillOnce([&](BeginFrameArgs, std::map<uint32_t, FrameTimingDetails> map) {
        // The map is moved out of the action so that it can be checked after Send, when a failed
        // assertion can end the test itself.
        read = std::move(map);
      });
  Send(end, std::move(sent));
  // The size is checked first because operator[] below would silently insert a default entry for
  // an absent key.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[3], details[2]);
  // The first 5 brought the value of token 1 and the second that of token 3; the earlier one must
  // survive.
  EXPECT_EQ(read[5], details[1]);
}

}  // namespace
}  // namespace loom
