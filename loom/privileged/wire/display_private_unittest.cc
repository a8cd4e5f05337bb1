// The display control interfaces at their byte layouts: what the browser's proxy writes, what the
// root frame sink's stub is handed, and what it refuses.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/display_client.weft.h"
#include "loom/privileged/wire/display_private.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/wire_writer.h"
#include "testing/privileged/recording_browser_interfaces.h"
#include "testing/privileged/sync_call_peer.h"

namespace loom {
namespace {

using wire::DisplayClient;
using wire::DisplayPrivate;
using namespace wire_test;  // NOLINT

constexpr uint32_t kSetDisplayVisible = 0x39631D14;
constexpr uint32_t kDisableSwapUntilResize = 0x4FC35930;
constexpr uint32_t kResize = 0x3B005E25;
constexpr uint32_t kSetDisplayColorMatrix = 0x1290FD4E;
constexpr uint32_t kSetDisplayColorSpaces = 0x726DE4A6;
constexpr uint32_t kSetOutputIsSecure = 0x68A606FB;
constexpr uint32_t kSetDisplayVSyncParameters = 0x74F24796;
constexpr uint32_t kForceImmediateDrawAndSwapIfPossible = 0x17674433;
constexpr uint32_t kAddVSyncParameterObserver = 0x3E66CC38;
constexpr uint32_t kSetDelegatedInkPointRenderer = 0x1DF9AB0F;
constexpr uint32_t kSetStandaloneBeginFrameObserver = 0x52763028;
// Belongs to DisplayClient, unlike the names above; TraceHashes also uses it as a name that
// DisplayPrivate does not know.
constexpr uint32_t kCreateLayeredWindowUpdater = 0x6BE467CE;

// Names every call it gets, with its arguments, in order.
class RecordingDisplayPrivate : public DisplayPrivate {
 public:
  void SetDisplayVisible(bool visible) override {
    calls.push_back(std::string("SetDisplayVisible ") + (visible ? "true" : "false"));
  }
  // Holds the reply back until the test runs it. The reply has no values, so a plain closure can
  // store it.
  void DisableSwapUntilResize(DisableSwapUntilResizeCallback callback) override {
    calls.push_back("DisableSwapUntilResize");
    replies.push_back(std::move(callback));
  }
  void Resize(gfx::Size size) override { calls.push_back("Resize " + size.ToString()); }
  void SetDisplayColorMatrix(gfx::Transform matrix) override {
    // Only the top-left element is written out, cut to a whole number: enough for a scale of 2,
    // but a scale of 1.5 would read as 1.
    calls.push_back(matrix.IsIdentity() ? "SetDisplayColorMatrix identity"
                                        : "SetDisplayColorMatrix scale " +
                                              std::to_string(static_cast<int>(matrix.rc(0, 0))));
  }
  void SetDisplayColorSpaces(gfx::DisplayColorSpaces spaces) override {
    calls.push_back("SetDisplayColorSpaces");
    color_spaces.push_back(spaces);
  }
  void SetOutputIsSecure(bool secure) override {
    calls.push_back(std::string("SetOutputIsSecure ") + (secure ? "true" : "false"));
  }
  void SetDisplayVSyncParameters(base::TimeTicks timebase, base::TimeDelta interval) override {
    // Subtracting the null TimeTicks turns the timebase back into the number that was sent, so
    // 1000 and 16666 us read "SetDisplayVSyncParameters 1000 16666".
    calls.push_back("SetDisplayVSyncParameters " +
                    std::to_string((timebase - base::TimeTicks()).InMicroseconds()) + " " +
                    std::to_string(interval.InMicroseconds()));
  }
  void ForceImmediateDrawAndSwapIfPossible() override {
    calls.push_back("ForceImmediateDrawAndSwapIfPossible");
  }
  void AddVSyncParameterObserver(
      weft::PendingRemote<wire::VSyncParameterObserver> observer) override {
    calls.push_back(std::string("AddVSyncParameterObserver") + (observer ? " valid" : ""));
  }
  void SetDelegatedInkPointRenderer(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> receiver) override {
    calls.push_back(std::string("SetDelegatedInkPointRenderer") + (receiver ? " valid" : ""));
  }
  void SetStandaloneBeginFrameObserver(
      weft::PendingRemote<wire::BeginFrameObserver> observer) override {
    calls.push_back(std::string("SetStandaloneBeginFrameObserver") + (observer ? " valid" : ""));
  }

  std::vector<std::string> calls;
  std::vector<base::OnceClosure> replies;
  std::vector<gfx::DisplayColorSpaces> color_spaces;
};

// {16} with a bool in bit 0 of 8.
Message BoolMessage(uint32_t name, bool value) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U8(8, value ? 1 : 0);
  return w.ToMessage(name, 0);
}
// Resize {16}: Size pointer at 8.
Message ResizeMessage(int32_t width, int32_t height) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // Plain integers are written unchecked, which lets Refusals send a width of -1.
  w.Pointer(8, SizeBlock(w, width, height));
  return w.ToMessage(kResize, 0);
}
// SetDisplayColorMatrix {16}: Transform pointer at 8; the transform {16} points at 8 to 16
// floats column-major, or is null for the identity. `scale` 0 stands for the identity.
Message ColorMatrixMessage(float scale) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t transform = w.Alloc(16);
  w.StructHeader(transform, 16);
  w.Pointer(8, transform);
  // For the identity no array is allocated and the pointer at transform + 8 is left unwritten,
  // which is null.
  if (scale != 0) {
    const size_t matrix = w.Alloc(8 + 64);
    w.ArrayHeader(matrix, 8 + 64, 16);
    const float diagonal[4] = {scale, scale, 1, 1};
    // Diagonal element i of a 4x4 matrix has index 5 * i, so the floats go to bytes 0, 20, 40 and
    // 60 behind the header.
    for (int i = 0; i < 4; ++i) w.F32(matrix + 8 + 4 * (5 * i), diagonal[i]);
    w.Pointer(transform + 8, matrix);
  }
  return w.ToMessage(kSetDisplayColorMatrix, 0);
}
// Mixes two colour spaces and two buffer formats and sets both luminances, so the equality checks
// have distinct values to compare. Each call builds an equal object, which the tests use as both
// input and expectation.
gfx::DisplayColorSpaces HdrSpaces() {
  gfx::DisplayColorSpaces spaces(gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888);
  spaces.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kHDR, true,
                                            gfx::ColorSpace::CreateHDR10(),
                                            gfx::BufferFormat::RGBA_1010102);
  spaces.SetSDRMaxLuminanceNits(300);
  spaces.SetHDRMaxLuminanceRelative(5);
  return spaces;
}

// Follows the pointer stored at `field`. A pointer is a 64-bit offset counted from its own
// position: 8 stored at offset 8 leads to 16. `field` must hold a non-null pointer, since a stored
// 0 would just give `field` back.
size_t Target(const Message& message, size_t field) {
  uint64_t offset;
  std::memcpy(&offset, message.payload() + field, 8);
  return field + offset;
}
// Changes four bytes in place and leaves the message's size and its other blocks alone, so a test
// can spoil one field of a message the proxy wrote.
void PutU32(Message& message, size_t at, uint32_t value) {
  std::memcpy(message.mutable_payload() + at, &value, 4);
}

using DisplayPrivateWireTest = WireRoundTripTest<DisplayPrivate, RecordingDisplayPrivate>;

TEST_F(DisplayPrivateWireTest, MessagesAtTheirLayoutsReachTheRootSink) {
  struct Case {
    const char* what;
    std::function<void(DisplayPrivate*)> send;
    // A function, not a Message, so each run builds its own and the table can stay const.
    std::function<Message()> expected;
    std::string call;
  };
  const Case cases[] = {
      {"SetDisplayVisible", [](auto* d) { d->SetDisplayVisible(true); },
       [] { return BoolMessage(kSetDisplayVisible, true); }, "SetDisplayVisible true"},
      {"Resize", [](auto* d) { d->Resize(gfx::Size(30, 20)); },
       [] { return ResizeMessage(30, 20); }, "Resize 30x20"},
      {"Resize to nothing", [](auto* d) { d->Resize(gfx::Size()); },
       [] { return ResizeMessage(0, 0); }, "Resize 0x0"},
      {"SetDisplayColorMatrix identity",
       [](auto* d) { d->SetDisplayColorMatrix(gfx::Transform()); },
       [] { return ColorMatrixMessage(0); }, "SetDisplayColorMatrix identity"},
      {"SetDisplayColorMatrix scale",
       [](auto* d) { d->SetDisplayColorMatrix(gfx::Transform::MakeScale(2)); },
       [] { return ColorMatrixMessage(2); }, "SetDisplayColorMatrix scale 2"},
      {"SetOutputIsSecure", [](auto* d) { d->SetOutputIsSecure(true); },
       [] { return BoolMessage(kSetOutputIsSecure, true); }, "SetOutputIsSecure true"},
      {"SetDisplayVSyncParameters",
       [](auto* d) {
         d->SetDisplayVSyncParameters(base::TimeTicks() + base::Microseconds(1000),
                                      base::Microseconds(16666));
       },
       [] { return TimesMessage(kSetDisplayVSyncParameters, 1000, 16666); },
       "SetDisplayVSyncParameters 1000 16666"},
      {"ForceImmediateDrawAndSwapIfPossible",
       [](auto* d) { d->ForceImmediateDrawAndSwapIfPossible(); },
       [] { return EmptyMessage(kForceImmediateDrawAndSwapIfPossible, 0); },
       "ForceImmediateDrawAndSwapIfPossible"},
      {"AddVSyncParameterObserver",
       [](auto* d) { d->AddVSyncParameterObserver(NewRemote<wire::VSyncParameterObserver>()); },
       [] { return EndpointMessage(kAddVSyncParameterObserver); },
       "AddVSyncParameterObserver valid"},
      {"SetDelegatedInkPointRenderer",
       [](auto* d) {
         d->SetDelegatedInkPointRenderer(NewReceiver<gfx::wire::DelegatedInkPointRenderer>());
       },
       [] { return EndpointMessage(kSetDelegatedInkPointRenderer); },
       "SetDelegatedInkPointRenderer valid"},
      {"SetStandaloneBeginFrameObserver",
       [](auto* d) { d->SetStandaloneBeginFrameObserver(NewRemote<wire::BeginFrameObserver>()); },
       [] { return EndpointMessage(kSetStandaloneBeginFrameObserver); },
       "SetStandaloneBeginFrameObserver valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRoundTrip(c.send, c.expected(), 0, c.call);
  }
}

TEST_F(DisplayPrivateWireTest, ColorSpacesTravelWhole) {
  proxy_.remote->SetDisplayColorSpaces(HdrSpaces());
  Message sent = weft::test::TakeMessage(proxy_.peer, task_environment_);
  EXPECT_EQ(sent.name(), kSetDisplayColorSpaces);
  // The first word of a struct is its size: 16 for the params, 32 for the colour spaces their
  // pointer at 8 leads to. Refusals relies on this shape when it steps to a field by offset.
  EXPECT_EQ(U32At(sent, 0), 16u);
  EXPECT_EQ(U32At(sent, Target(sent, 8)), 32u);
  EXPECT_TRUE(DeliverToRecording(std::move(sent)));
  ASSERT_EQ(recording_.color_spaces.size(), 1u);
  EXPECT_EQ(recording_.color_spaces[0], HdrSpaces());
}

TEST_F(DisplayPrivateWireTest, Refusals) {
  // Offsets in a message the proxy wrote: the colour spaces {32} behind the params, their
  // array of six pointers and the first colour space's primaries.
  auto spaces_message = [&] {
    // Every call sends and takes a new message, so each case spoils its own copy.
    proxy_.remote->SetDisplayColorSpaces(HdrSpaces());
    return weft::test::TakeMessage(proxy_.peer, task_environment_);
  };
  struct Case {
    const char* what;
    std::function<Message()> message;
    ValidationError error;
    // What the number means depends on the error. With kReadFailed it is the method's place in the
    // interface counted from 0, so Resize is 2 and SetDisplayColorSpaces is 4, as in the order of
    // RecordingDisplayPrivate. With kMissingValue it is the field counted from 1. It is -1 where
    // the case names neither.
    int method_or_field;
    std::string text;
  };
  const Case cases[] = {
      {"negative width", [] { return ResizeMessage(-1, 0); }, ValidationError::kReadFailed, 2, ""},
      {"primaries past the last",
       [&] {
         Message m = spaces_message();
         // Pointer by pointer: 8 in the params leads to the colour spaces, 8 in those to the
         // array, and array + 8, behind the array header, to the first colour space, whose
         // primaries lie at 8.
         const size_t array = Target(m, Target(m, 8) + 8);
         PutU32(m, Target(m, array + 8) + 8, 16);
         return m;
       },
       ValidationError::kReadFailed, 4, ""},
      {"five colour spaces",
       [&] {
         Message m = spaces_message();
         // An array header holds its byte size at 0 and its element count at 4. Only the count
         // drops from 6 to 5, and since the array has a fixed length the message is refused.
         PutU32(m, Target(m, Target(m, 8) + 8) + 4, 5);
         return m;
       },
       ValidationError::kBadArrayHeader, -1, "fixed-size array has wrong number of elements"},
      {"buffer format past the last",
       [&] {
         Message m = spaces_message();
         // The pointer at 16 of the colour spaces leads to the buffer formats, and + 8 skips that
         // array's header to the first one. An unknown format is caught as an enum value, whereas
         // the primaries above fail only when they are read.
         PutU32(m, Target(m, Target(m, 8) + 16) + 8, 16);
         return m;
       },
       ValidationError::kUnknownEnumValue, -1, ""},
      {"no interval", [] { return TimesMessage(kSetDisplayVSyncParameters, 1000, std::nullopt); },
       ValidationError::kMissingValue, 2, ""},
      {"no observer", [] { return EndpointMessage(kAddVSyncParameterObserver, false); },
       ValidationError::kMissingValue, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.message(), c.error, c.method_or_field);
    // Keeps an empty report list from being indexed. An empty c.text is found in every string, so
    // those cases leave the text open.
    if (!recorder_.reports().empty()) {
      EXPECT_THAT(recorder_.reports()[0].text, testing::HasSubstr(c.text));
    }
  }
}

TEST_F(DisplayPrivateWireTest, DisableSwapUntilResizeIsAnsweredWithTheRequestsSyncBit) {
  // Nobody answers this call, so the empty callback never runs; only the request is examined.
  proxy_.remote->DisableSwapUntilResize(base::BindOnce([] {}));
  Message sent = weft::test::TakeMessage(proxy_.peer, task_environment_);
  EXPECT_EQ(sent.flags(), kExpectsReply);
  EXPECT_EQ(weft::test::PayloadBytes(sent),
            weft::test::PayloadBytes(EmptyMessage(kDisableSwapUntilResize, 0)));
  // A reply carries the sync bit only if its request did: kExpectsReply is answered with kIsReply,
  // kExpectsReply | kSync with kIsReply | kSync.
  for (uint32_t flags : {kExpectsReply, kExpectsReply | kSync}) {
    SCOPED_TRACE(flags);
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Receiver<DisplayPrivate> receiver(
        &recording_, weft::PendingReceiver<DisplayPrivate>(std::move(pipe.handle0)));
    ASSERT_TRUE(pipe.handle1.get()->Write(EmptyMessage(kDisableSwapUntilResize, flags, 41)));
    task_environment_.RunUntilIdle();
    ASSERT_EQ(recording_.replies.size(), 1u);
    std::move(recording_.replies[0]).Run();
    // recording_ outlives the round, so an entry left here would break the count of one in the
    // next.
    recording_.replies.clear();
    Message reply = weft::test::TakeMessage(pipe.handle1, task_environment_);
    EXPECT_EQ(reply.name(), kDisableSwapUntilResize);
    EXPECT_EQ(reply.flags(), kIsReply | (flags & kSync));
    EXPECT_EQ(reply.request_id(), 41u);
    EXPECT_EQ(weft::test::PayloadBytes(reply),
              weft::test::PayloadBytes(EmptyMessage(kDisableSwapUntilResize, 0)));
  }
}

TEST_F(DisplayPrivateWireTest, SyncDisableSwapUntilResizeIsTracedAndReturnsOnTheReply) {
  base::test::ScopedTraceRecorder traces({"wire"});
  SyncCallPeer peer;
  // The sync call returns only when its reply is in, so the peer has to run it while this test
  // body goes on to play the answering end.
  peer.Start(base::BindOnce([](weft::ScopedMessagePipeHandle end) {
    weft::Remote<DisplayPrivate> remote(weft::PendingRemote<DisplayPrivate>(std::move(end), 0));
    return remote->DisableSwapUntilResize();
  }));
  std::optional<Message> request = peer.TakeRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->name(), kDisableSwapUntilResize);
  EXPECT_EQ(request->flags(), kExpectsReply | kSync);
  // The reply repeats the id the proxy picked and carries the sync bit, as the stub's own replies
  // do in the test above.
  EXPECT_EQ(
      peer.Answer(EmptyMessage(kDisableSwapUntilResize, kIsReply | kSync, request->request_id())),
      true);
  std::vector<base::test::ScopedTraceRecorder::Event> events =
      traces.FindEvents("DisplayPrivate::DisableSwapUntilResize");
  ASSERT_EQ(events.size(), 1u);
  // 'X' marks a complete event in the trace format, one record with start and duration, which is
  // why one event is expected and not a begin and end pair.
  EXPECT_EQ(events[0].phase, 'X');
}

TEST_F(DisplayPrivateWireTest, DisplayClientHandsOverTheUpdatersReceiver) {
  RemoteAndPeer<DisplayClient> client_proxy;
  client_proxy.remote->CreateLayeredWindowUpdater(NewReceiver<wire::LayeredWindowUpdater>());
  Message sent = weft::test::TakeMessage(client_proxy.peer, task_environment_);
  // The endpoint travels in the handle list beside the payload, so its presence is checked
  // separately from the bytes.
  EXPECT_EQ(sent.handles().size(), 1u);
  EXPECT_EQ(weft::test::PayloadBytes(sent),
            weft::test::PayloadBytes(EndpointMessage(kCreateLayeredWindowUpdater)));

  RecordingDisplayClient client;
  EXPECT_TRUE(Deliver<DisplayClient>(&client, EndpointMessage(kCreateLayeredWindowUpdater),
                                     task_environment_));
  ASSERT_EQ(client.receivers().size(), 1u);
  EXPECT_TRUE(client.receivers()[0].is_valid());
  // Discards what the accepted message may have left, so reports()[0] comes from the refused one.
  recorder_.Clear();
  EXPECT_FALSE(Deliver<DisplayClient>(&client, EndpointMessage(kCreateLayeredWindowUpdater, false),
                                      task_environment_));
  ASSERT_FALSE(recorder_.reports().empty());
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  EXPECT_EQ(recorder_.reports()[0].field_position, 1);
  EXPECT_EQ(client.receivers().size(), 1u);
}

TEST_F(DisplayPrivateWireTest, TraceHashes) {
  const std::pair<uint32_t, uint32_t> hashes[] = {
      {kSetDisplayVisible, 0x27D62D34},
      {kDisableSwapUntilResize, 0xADA1BB8D},
      {kResize, 0xF573D517},
      {kSetDisplayColorMatrix, 0x22B82FAE},
      {kSetDisplayColorSpaces, 0x2057F426},
      {kSetOutputIsSecure, 0x2C67CAC2},
      {kSetDisplayVSyncParameters, 0x8A07ABBB},
      {kForceImmediateDrawAndSwapIfPossible, 0xF4FC4204},
      {kAddVSyncParameterObserver, 0x7DC6A5DD},
      {kSetDelegatedInkPointRenderer, 0x0979663D},
      {kSetStandaloneBeginFrameObserver, 0x810B264A},
      {kCreateLayeredWindowUpdater, 0},
  };
  for (const auto& [name, hash] : hashes) {
    // The hash depends on the name alone, so an empty body does even for methods that take
    // arguments.
    Message message = EmptyMessage(name, 0);
    EXPECT_EQ(DisplayPrivate::MessageToMethodHash(message), hash) << std::hex << name;
  }
  Message create = EmptyMessage(kCreateLayeredWindowUpdater, 0);
  EXPECT_EQ(DisplayClient::MessageToMethodHash(create), 0xDDFC8538u);
  // With the reply flag set, the generic text is returned instead of the method's name.
  Message reply = EmptyMessage(kDisableSwapUntilResize, kIsReply | kSync);
  EXPECT_STREQ(DisplayPrivate::MessageToMethodName(reply), "Receive weft reply");
}

}  // namespace
}  // namespace loom
