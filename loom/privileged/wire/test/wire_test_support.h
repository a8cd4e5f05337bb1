#ifndef LOOM_PRIVILEGED_WIRE_TEST_WIRE_TEST_SUPPORT_H_
#define LOOM_PRIVILEGED_WIRE_TEST_WIRE_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/message.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_pipe_handle.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/wire_types.h"

// Support for tests of the privileged messages. The common blocks are laid out by hand: each
// function appends its block (and the blocks it points to, in the order a writer allocates them)
// and returns the block's payload offset.
namespace loom::wire_test {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;

constexpr uint32_t kExpectsReply = 1;
constexpr uint32_t kIsReply = 2;
constexpr uint32_t kSync = 4;
constexpr uint32_t kNoInterrupt = 8;

// {16}: two uint32 at 8 and 12 (FrameSinkId, FrameSinkBundleId).
inline size_t IdPair(WireWriter& w, uint32_t first, uint32_t second) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U32(at + 8, first);
  w.U32(at + 12, second);
  return at;
}

// {16}: one 64-bit value at 8 (TimeTicks, TimeDelta, SurfaceHandle).
inline size_t Int64(WireWriter& w, int64_t value) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U64(at + 8, static_cast<uint64_t>(value));
  return at;
}

// {16}: width and height int32 at 8 and 12.
inline size_t SizeBlock(WireWriter& w, int32_t width, int32_t height) {
  return IdPair(w, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// LocalSurfaceId {24}: sequence numbers at 8 and 12, pointer at 16 to the token {24}.
inline size_t LocalSurfaceIdBlock(WireWriter& w, uint32_t parent, uint32_t child, uint64_t high,
                                  uint64_t low) {
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  w.U32(at + 8, parent);
  w.U32(at + 12, child);
  const size_t token = w.Alloc(24);
  w.StructHeader(token, 24);
  w.U64(token + 8, high);
  w.U64(token + 16, low);
  w.Pointer(at + 16, token);
  return at;
}

// SurfaceId {24}: pointers at 8 (FrameSinkId) and 16 (LocalSurfaceId).
inline size_t SurfaceIdBlock(WireWriter& w, uint32_t client, uint32_t sink, uint32_t parent,
                             uint32_t child, uint64_t high, uint64_t low) {
  const size_t at = w.Alloc(24);
  w.StructHeader(at, 24);
  w.Pointer(at + 8, IdPair(w, client, sink));
  w.Pointer(at + 16, LocalSurfaceIdBlock(w, parent, child, high, low));
  return at;
}

// An array block of bytes: a string, or a byte string's data.
inline size_t ByteArray(WireWriter& w, const std::string& bytes) {
  const size_t at = w.Alloc(8 + bytes.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + bytes.size()), static_cast<uint32_t>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) w.U8(at + 8 + i, static_cast<uint8_t>(bytes[i]));
  return at;
}

// URL and ByteString {16}: a pointer at 8 to their bytes.
inline size_t BytesBlock(WireWriter& w, const std::string& bytes) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.Pointer(at + 8, ByteArray(w, bytes));
  return at;
}

// An array block of `count` pointers; the caller points them at their blocks.
inline size_t PointerArray(WireWriter& w, size_t count) {
  const size_t at = w.Alloc(8 + 8 * count);
  w.ArrayHeader(at, static_cast<uint32_t>(8 + 8 * count), static_cast<uint32_t>(count));
  return at;
}

// BeginFrameArgs {72}: time pointers at 8, 16, 24; source id 32, sequence number 40, throttled
// frames 48, trace id 56, type 64, on_critical_path and animate_only in bits 0 and 1 of 68.
struct Args {
  int64_t frame_time = 0;
  int64_t deadline = 0;
  int64_t interval = 0;
  uint64_t source_id = 0;
  uint64_t sequence_number = 0;
  uint64_t frames_throttled_since_last = 0;
  int64_t trace_id = 0;
  int32_t type = 0;
  uint8_t bits = 0;
};
inline size_t BeginFrameArgsBlock(WireWriter& w, const Args& a) {
  const size_t at = w.Alloc(72);
  w.StructHeader(at, 72);
  w.Pointer(at + 8, Int64(w, a.frame_time));
  w.Pointer(at + 16, Int64(w, a.deadline));
  w.Pointer(at + 24, Int64(w, a.interval));
  w.U64(at + 32, a.source_id);
  w.U64(at + 40, a.sequence_number);
  w.U64(at + 48, a.frames_throttled_since_last);
  w.U64(at + 56, static_cast<uint64_t>(a.trace_id));
  w.U32(at + 64, static_cast<uint32_t>(a.type));
  w.U8(at + 68, a.bits);
  return at;
}

// BeginFrameAck {40}: source id 8, sequence number 16, trace id 24, has_damage bit 0 of 32.
inline size_t BeginFrameAckBlock(WireWriter& w, uint64_t source_id, uint64_t sequence_number,
                                 int64_t trace_id, bool has_damage) {
  const size_t at = w.Alloc(40);
  w.StructHeader(at, 40);
  w.U64(at + 8, source_id);
  w.U64(at + 16, sequence_number);
  w.U64(at + 24, static_cast<uint64_t>(trace_id));
  w.U8(at + 32, has_damage ? 1 : 0);
  return at;
}

inline uint32_t U32At(const weft::Message& message, size_t at) {
  uint32_t value;
  std::memcpy(&value, message.payload() + at, 4);
  return value;
}

// Endpoints whose other ends are dropped at once: they still travel as valid handles.
template <typename Interface>
weft::PendingRemote<Interface> NewRemote() {
  weft::PendingRemote<Interface> remote;
  remote.InitWithNewPipeAndPassReceiver();
  return remote;
}
template <typename Interface>
weft::PendingReceiver<Interface> NewReceiver() {
  return weft::PendingRemote<Interface>().InitWithNewPipeAndPassReceiver();
}
template <typename Interface>
weft::PendingAssociatedReceiver<Interface> NewAssociatedReceiver() {
  return weft::PendingAssociatedRemote<Interface>().InitWithNewEndpointAndPassReceiver();
}

// A proxy over a pipe whose other end the test reads.
template <typename Interface>
struct RemoteAndPeer {
  RemoteAndPeer() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    remote.Bind(weft::PendingRemote<Interface>(std::move(pipe.handle0), 0));
    peer = std::move(pipe.handle1);
  }
  weft::Remote<Interface> remote;
  weft::ScopedMessagePipeHandle peer;
};

// Binds `impl` to a new pipe, writes `message` into it and runs until idle; whether the pipe
// stayed open (a refused message closes it).
template <typename Interface>
bool Deliver(Interface* impl, weft::Message message,
             base::test::TaskEnvironment& task_environment) {
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<Interface> receiver(impl,
                                     weft::PendingReceiver<Interface>(std::move(pipe.handle0)));
  EXPECT_TRUE(pipe.handle1.get()->Write(std::move(message)));
  task_environment.RunUntilIdle();
  return !pipe.handle1.get()->IsPeerClosed();
}

// The one refusal recorded is a failed read (code 17) of message `method` of `interface_name`.
inline void ExpectReadFailure(const weft::test::ValidationErrorRecorder& recorder,
                              const char* interface_name, int method, bool is_reply = false) {
  const std::vector<weft::internal::ValidationErrorReport> reports = recorder.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].error, weft::internal::ValidationError::kReadFailed);
  EXPECT_EQ(reports[0].interface_name, interface_name);
  EXPECT_EQ(reports[0].method_index, method);
  EXPECT_EQ(reports[0].is_reply, is_reply);
}

// The first refusal recorded is `error` of `interface_name`, at `method_or_field`: the method of
// a failed read, the field of any other refusal.
inline void ExpectRefusal(const weft::test::ValidationErrorRecorder& recorder,
                          const char* interface_name, ValidationError error, int method_or_field) {
  if (error == ValidationError::kReadFailed) {
    ExpectReadFailure(recorder, interface_name, method_or_field);
    return;
  }
  const std::vector<weft::internal::ValidationErrorReport> reports = recorder.reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].error, error);
  EXPECT_EQ(reports[0].field_position, method_or_field);
  EXPECT_EQ(reports[0].interface_name, interface_name);
}

// An interface's messages both ways: a proxy whose writes the test reads, and `Recording` (which
// names each call it gets in `calls`) bound on a new pipe for each message delivered to it.
template <typename Interface, typename Recording>
class WireRoundTripTest : public weft::test::RawPeerTest {
 protected:
  // Whether the pipe stayed open; clears the calls and refusals of earlier deliveries first.
  bool DeliverToRecording(Message message) {
    recorder_.Clear();
    recording_.calls.clear();
    return Deliver<Interface>(&recording_, std::move(message), task_environment_);
  }

  // What `send` makes the proxy write is `expected` to the byte, with `flags`, and `expected`
  // reaches the recording as the one call `call`.
  void ExpectRoundTrip(const std::function<void(Interface*)>& send, Message expected,
                       uint32_t flags, const std::string& call) {
    send(proxy_.remote.get());
    Message sent = weft::test::TakeMessage(proxy_.peer, task_environment_);
    EXPECT_EQ(sent.name(), expected.name());
    EXPECT_EQ(sent.flags(), flags);
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(expected));
    EXPECT_TRUE(DeliverToRecording(std::move(expected)));
    EXPECT_EQ(recording_.calls, std::vector<std::string>{call});
  }

  // `message` closes the pipe without reaching the recording, refused as `ExpectRefusal` says.
  void ExpectRefused(Message message, ValidationError error, int method_or_field) {
    EXPECT_FALSE(DeliverToRecording(std::move(message)));
    EXPECT_TRUE(recording_.calls.empty());
    ExpectRefusal(recorder_, Interface::Name_, error, method_or_field);
  }

  RemoteAndPeer<Interface> proxy_;
  Recording recording_;
};

// {16} with a handle slot or an interface info (handle 0, version 0) at 8, with one pipe end
// attached; without `valid` the slot holds the invalid index and nothing is attached.
inline weft::Message EndpointMessage(uint32_t name, bool valid = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, valid ? 0 : weft::internal::kInvalidHandleIndex);
  return w.ToMessage(name, 0, valid ? 1 : 0);
}

// {24} with a TimeTicks pointer at 8 and a TimeDelta pointer at 16 (left null without
// `interval`), in microseconds.
inline weft::Message TimesMessage(uint32_t name, int64_t timebase,
                                  std::optional<int64_t> interval) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, Int64(w, timebase));
  if (interval) w.Pointer(16, Int64(w, *interval));
  return w.ToMessage(name, 0);
}

// {16} with one 32-bit value at 8.
inline weft::Message Int32Message(uint32_t name, uint32_t value, uint32_t flags = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, value);
  return w.ToMessage(name, flags);
}

// A shader for the disk cache {32}: the client id at 8, a string key pointer at 16 and a
// ByteString pointer at 24, each pointer left null without its value.
inline weft::Message ShaderMessage(uint32_t name, int32_t client_id, std::optional<std::string> key,
                                   std::optional<std::string> shader) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.U32(8, static_cast<uint32_t>(client_id));
  if (key) w.Pointer(16, ByteArray(w, *key));
  if (shader) w.Pointer(24, BytesBlock(w, *shader));
  return w.ToMessage(name, 0);
}

// An empty struct {8}: the params of a message without fields, or an empty reply.
inline weft::Message EmptyMessage(uint32_t name, uint32_t flags, uint64_t request_id = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(8), 8);
  return w.ToMessage(name, flags, 0, request_id);
}

}  // namespace loom::wire_test

#endif  // LOOM_PRIVILEGED_WIRE_TEST_WIRE_TEST_SUPPORT_H_
