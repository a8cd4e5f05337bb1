// The small client interfaces at their byte layouts: what the proxies write, what the stubs and
// reply readers make of hand-built messages, and what they refuse.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/public/wire/compositing_mode.weft.h"
#include "loom/public/wire/input_target_client.weft.h"
#include "loom/public/wire/video_detector_observer.weft.h"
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

// The names are spelled out as literals, so the tests do not depend on the constants in the
// generated headers. If a generated name changes, the checks on sent.name() fail and the
// hand-built messages stop reaching their methods.
constexpr uint32_t kCompositingModeWatcherMessage0 = 0x6B7B45FA;
constexpr uint32_t kCompositingModeReporterMessage0 = 0x4C13FD62;
constexpr uint32_t kOnVideoActivityStarted = 0x5C756F2E;
constexpr uint32_t kOnVideoActivityEnded = 0x655E526A;
constexpr uint32_t kFrameSinkIdAt = 0x159D1031;

// Header flag bits. A plain one-way message carries 0, and the tests compare flags() for equality,
// so a stray extra bit fails them too.
constexpr uint32_t kExpectsReply = 1;
constexpr uint32_t kIsReply = 2;

// An empty params struct.
Message EmptyMessage(uint32_t name, uint32_t flags = 0) {
  WireWriter w;
  // The struct is only its 8-byte header. The first Alloc starts at offset 0, which is why the
  // builders below can write top-level fields at literal offsets such as 8 and 16.
  w.StructHeader(w.Alloc(8), 8);
  return w.ToMessage(name, flags);
}

// Params {16}: a pending remote {handle index, version} at 8.
Message ReporterMessage0(uint32_t handle_index, size_t num_handles, uint32_t flags = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // The index refers to the message's handle list, whose length is passed separately so that the
  // two can disagree. (0, 1) is a valid pair, while (1, 1) points one past a single handle.
  w.U32(8, handle_index);
  w.U32(12, 0);
  return w.ToMessage(kCompositingModeReporterMessage0, flags, num_handles);
}

// Params {24}: pointer to a PointF {16: x at 8, y at 12} at 8, uint64 trace id at 16.
WireWriter FrameSinkIdAtRequest(std::optional<std::pair<float, float>> point, uint64_t trace_id) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U64(16, trace_id);
  // Without a point the pointer at 8 is never written, and the stub must report the field as
  // missing.
  if (point) {
    const size_t at = w.Alloc(16);
    w.StructHeader(at, 16);
    w.F32(at + 8, point->first);
    w.F32(at + 12, point->second);
    w.Pointer(8, at);
  }
  // The writer is returned instead of a message, so a caller can compare the raw payload or pick
  // its own flags and request id.
  return w;
}

// Params {24}: pointer to a FrameSinkId {16: client id at 8, sink id at 12} at 8, pointer to a
// PointF at 16.
Message FrameSinkIdAtReply(uint32_t client_id, uint32_t sink_id, bool with_point) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  // Allocation order matters because the payload is compared byte for byte with what the stub
  // writes. The id comes straight after the 24 bytes of params, at 24, and the point after it, at
  // 40. Swapping the two would change both pointers.
  const size_t id = w.Alloc(16);
  w.StructHeader(id, 16);
  w.U32(id + 8, client_id);
  w.U32(id + 12, sink_id);
  w.Pointer(8, id);
  if (with_point) {
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    // Tests that expect a matching answer use this same point, (1.5, -2.0), so a change here must
    // be made there too.
    w.F32(point + 8, 1.5f);
    w.F32(point + 12, -2.0f);
    w.Pointer(16, point);
  }
  // No request id is set here. A caller that sends this to a waiting remote has to copy the id
  // from the request first.
  return w.ToMessage(kFrameSinkIdAt, kIsReply);
}

// The mocks are used through StrictMock, so a call with no expectation fails the test. The refusal
// tests rely on this: they set no expectations, and a message that got through would show up as an
// unexpected call.
class MockWatcher : public CompositingModeWatcher {
 public:
  MOCK_METHOD(void, Message0, (), (override));
};

class MockReporter : public CompositingModeReporter {
 public:
  MOCK_METHOD(void, Message0, (weft::PendingRemote<CompositingModeWatcher>), (override));
};

class MockVideoDetectorObserver : public VideoDetectorObserver {
 public:
  MOCK_METHOD(void, OnVideoActivityStarted, (), (override));
  MOCK_METHOD(void, OnVideoActivityEnded, (), (override));
};

class MockInputTargetClient : public InputTargetClient {
 public:
  MOCK_METHOD(void, FrameSinkIdAt, (gfx::PointF, uint64_t, FrameSinkIdAtCallback), (override));
};

// One end of a pipe for the interface under test; the test reads and writes raw messages at the
// other end.
class SmallClientInterfacesTest : public weft::test::RawPeerTest {};

TEST_F(SmallClientInterfacesTest, ParameterlessMessagesRoundTrip) {
  struct Case {
    uint32_t name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one takes
    // ownership of its end of the pipe.
    void (*send)(weft::ScopedMessagePipeHandle);
  };
  const Case cases[] = {
      {kCompositingModeWatcherMessage0,
       [](weft::ScopedMessagePipeHandle pipe) {
         // The remote dies when the lambda returns, but the message it has already written can
         // still be read from the other end.
         weft::Remote<CompositingModeWatcher> remote(
             weft::PendingRemote<CompositingModeWatcher>(std::move(pipe), 0));
         remote->Message0();
       }},
      {kOnVideoActivityStarted,
       [](weft::ScopedMessagePipeHandle pipe) {
         weft::Remote<VideoDetectorObserver> remote(
             weft::PendingRemote<VideoDetectorObserver>(std::move(pipe), 0));
         remote->OnVideoActivityStarted();
       }},
      {kOnVideoActivityEnded,
       [](weft::ScopedMessagePipeHandle pipe) {
         weft::Remote<VideoDetectorObserver> remote(
             weft::PendingRemote<VideoDetectorObserver>(std::move(pipe), 0));
         remote->OnVideoActivityEnded();
       }},
  };
  for (const Case& c : cases) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    c.send(std::move(pipe.handle0));
    task_environment_.RunUntilIdle();
    Message sent;
    // The predicate accepts whatever is queued first. The pipe is new for each case, so that can
    // only be this case's message.
    ASSERT_TRUE(pipe.handle1.get()->TakeMessageIf([](const Message&) { return true; }, &sent));
    EXPECT_EQ(sent.name(), c.name);
    EXPECT_EQ(sent.flags(), 0u);
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(EmptyMessage(c.name)))
        << std::hex << c.name;
  }

  StrictMock<MockWatcher> watcher;
  weft::Receiver<CompositingModeWatcher> watcher_receiver(&watcher);
  watcher_receiver.Bind(NearReceiver<CompositingModeWatcher>());
  EXPECT_CALL(watcher, Message0());
  Send(EmptyMessage(kCompositingModeWatcherMessage0));
  // A refused message closes the pipe, so an open one shows that the stub accepted this message.
  EXPECT_FALSE(NearEndClosed());
}

TEST_F(SmallClientInterfacesTest, VideoDetectorObserverStubCallsEachOperation) {
  StrictMock<MockVideoDetectorObserver> observer;
  weft::Receiver<VideoDetectorObserver> receiver(&observer);
  receiver.Bind(NearReceiver<VideoDetectorObserver>());
  // The order ties each name to its method: if dispatch mixed up the two names, the calls would
  // arrive reversed and fail.
  testing::InSequence order;
  EXPECT_CALL(observer, OnVideoActivityStarted());
  EXPECT_CALL(observer, OnVideoActivityEnded());
  Send(EmptyMessage(kOnVideoActivityStarted));
  Send(EmptyMessage(kOnVideoActivityEnded));
  EXPECT_FALSE(NearEndClosed());
}

TEST_F(SmallClientInterfacesTest, ReporterCarriesTheWatcherAsAHandle) {
  weft::Remote<CompositingModeReporter> reporter(NearRemote<CompositingModeReporter>());
  weft::Remote<CompositingModeWatcher> watcher;
  // The receiving end is kept aside and bound to a mock further down, to prove that the handle
  // sent in the message leads back to it.
  weft::PendingReceiver<CompositingModeWatcher> watcher_receiver =
      watcher.BindNewPipeAndPassReceiver();
  reporter->Message0(watcher.Unbind());
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kCompositingModeReporterMessage0);
  // Only payload bytes are compared, so the expected message can be built with no handles. The
  // real handle count is checked on its own below.
  EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(ReporterMessage0(0, 0)));
  ASSERT_EQ(sent.handles().size(), 1u);

  // The stub hands the rebuilt remote over; messages sent through it reach the watcher.
  StrictMock<MockReporter> impl;
  // The message captured from the proxy is replayed into a second pipe, since the fixture's near
  // end is already held by the reporter remote.
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<CompositingModeReporter> receiver(
      &impl, weft::PendingReceiver<CompositingModeReporter>(std::move(pipe.handle0)));
  StrictMock<MockWatcher> watcher_impl;
  weft::Receiver<CompositingModeWatcher> bound_watcher(&watcher_impl, std::move(watcher_receiver));
  weft::Remote<CompositingModeWatcher> handed_over;
  // The pending remote is moved out into a variable that outlives the call. Left in the argument,
  // it would be destroyed when the mock returns and its pipe would close.
  EXPECT_CALL(impl, Message0(_)).WillOnce([&](weft::PendingRemote<CompositingModeWatcher> remote) {
    handed_over.Bind(std::move(remote));
  });
  ASSERT_TRUE(pipe.handle1.get()->Write(std::move(sent)));
  task_environment_.RunUntilIdle();
  ASSERT_TRUE(handed_over.is_bound());
  // This is set only now, so a watcher call arriving before the handed-over remote is used would
  // fail the strict mock.
  EXPECT_CALL(watcher_impl, Message0());
  handed_over->Message0();
  task_environment_.RunUntilIdle();
}

TEST_F(SmallClientInterfacesTest, RefusedRequestsCloseThePipe) {
  struct Case {
    const char* what;
    Message message;
    ValidationError error;
    // Positions count parameters from 1, and -1 means the error is not tied to a field.
    int field_position;
  };
  // The index 0xFFFFFFFF means no handle, which is a missing value and not an illegal index. The
  // array is not const because each message is moved out when written.
  Case cases[] = {
      {"reporter without a watcher", ReporterMessage0(0xFFFFFFFF, 0),
       ValidationError::kMissingValue, 1},
      {"reporter with a handle index past the list", ReporterMessage0(1, 1),
       ValidationError::kIllegalHandle, -1},
      // The stub refuses a name it does not handle, and a one-way message that expects a reply.
      {"unknown message", EmptyMessage(0x12345678), ValidationError::kBadMessage, -1},
      {"one-way message expecting a reply", ReporterMessage0(0, 1, kExpectsReply),
       ValidationError::kBadMessage, -1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own pipe and receiver, because a refusal closes the pipe.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    StrictMock<MockReporter> impl;
    weft::Receiver<CompositingModeReporter> receiver(
        &impl, weft::PendingReceiver<CompositingModeReporter>(std::move(pipe.handle0)));
    // Clearing first lets the size check below count only this case's reports.
    recorder_.Clear();
    ASSERT_TRUE(pipe.handle1.get()->Write(std::move(c.message)));
    task_environment_.RunUntilIdle();
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.field_position);
    EXPECT_TRUE(pipe.handle1.get()->IsPeerClosed());
  }
}

TEST_F(SmallClientInterfacesTest, FrameSinkIdAtRoundTrip) {
  weft::Remote<InputTargetClient> remote(NearRemote<InputTargetClient>());
  // The callback gets a pointer to this variable, so it has to stay alive until the reply has been
  // handled.
  std::optional<std::pair<loom::FrameSinkId, gfx::PointF>> answer;
  // The eight bytes of the trace id all differ, so a wrong byte order or a truncated value changes
  // the payload. The floats are exactly representable, so exact comparison works.
  remote->FrameSinkIdAt(
      gfx::PointF(3.25f, -4.5f), 0x0102030405060708,
      base::BindOnce([](std::optional<std::pair<loom::FrameSinkId, gfx::PointF>>* answer,
                        loom::FrameSinkId id, gfx::PointF point) { answer->emplace(id, point); },
                     &answer));
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kFrameSinkIdAt);
  EXPECT_EQ(sent.flags(), kExpectsReply);
  EXPECT_EQ(weft::test::PayloadBytes(sent),
            FrameSinkIdAtRequest(std::pair(3.25f, -4.5f), 0x0102030405060708).payload());

  Message reply = FrameSinkIdAtReply(5, 9, true);
  // A reply is matched to its waiting callback by request id.
  reply.set_request_id(sent.request_id());
  // Send has delivered the reply by the time it returns, since the answer is checked next without
  // running the loop.
  Send(std::move(reply));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->first, loom::FrameSinkId(5, 9));
  EXPECT_EQ(answer->second, gfx::PointF(1.5f, -2.0f));
}

TEST_F(SmallClientInterfacesTest, FrameSinkIdAtStubReadsThePointAndAnswers) {
  StrictMock<MockInputTargetClient> impl;
  weft::Receiver<InputTargetClient> receiver(&impl, NearReceiver<InputTargetClient>());
  EXPECT_CALL(impl, FrameSinkIdAt(gfx::PointF(7.0f, 8.0f), 42u, _))
      .WillOnce([](gfx::PointF, uint64_t, InputTargetClient::FrameSinkIdAtCallback callback) {
        std::move(callback).Run(loom::FrameSinkId(5, 9), gfx::PointF(1.5f, -2.0f));
      });
  // The last two arguments are the handle count and the request id. The stub must echo 77 in its
  // reply.
  Send(FrameSinkIdAtRequest(std::pair(7.0f, 8.0f), 42)
           .ToMessage(kFrameSinkIdAt, kExpectsReply, 0, 77));
  Message reply = Sent();
  EXPECT_EQ(reply.name(), kFrameSinkIdAt);
  EXPECT_EQ(reply.flags(), kIsReply);
  EXPECT_EQ(reply.request_id(), 77u);
  EXPECT_EQ(weft::test::PayloadBytes(reply),
            weft::test::PayloadBytes(FrameSinkIdAtReply(5, 9, true)));
}

TEST_F(SmallClientInterfacesTest, FrameSinkIdAtRefusals) {
  {
    SCOPED_TRACE("request without a point");
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    StrictMock<MockInputTargetClient> impl;
    weft::Receiver<InputTargetClient> receiver(
        &impl, weft::PendingReceiver<InputTargetClient>(std::move(pipe.handle0)));
    recorder_.Clear();
    ASSERT_TRUE(pipe.handle1.get()->Write(
        FrameSinkIdAtRequest(std::nullopt, 1).ToMessage(kFrameSinkIdAt, kExpectsReply, 0, 3)));
    task_environment_.RunUntilIdle();
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
    EXPECT_EQ(recorder_.reports()[0].field_position, 1);
    EXPECT_TRUE(pipe.handle1.get()->IsPeerClosed());
  }
  {
    SCOPED_TRACE("reply without a point");
    // The validator is called directly, with no pipe involved, so only its verdict and its report
    // are checked.
    InputTargetClientResponseValidator validator;
    recorder_.Clear();
    Message message = FrameSinkIdAtReply(5, 9, false);
    EXPECT_FALSE(validator.Accept(&message));
    EXPECT_EQ(recorder_.first_error(), ValidationError::kMissingValue);
    // The id is the first field of the reply and the point is the second.
    EXPECT_EQ(recorder_.reports()[0].field_position, 2);
  }
  {
    SCOPED_TRACE("reply with the id (0, 0)");
    bool ran = false;
    // This reply is well formed on the wire, so its layout is not the problem. It fails when the
    // id (0, 0) is read into a FrameSinkId, hence kReadFailed, and the callback must not run.
    InputTargetClient_FrameSinkIdAt_ForwardToCallback forward(
        base::BindOnce([](bool* ran, loom::FrameSinkId, gfx::PointF) { *ran = true; }, &ran));
    recorder_.Clear();
    Message message = FrameSinkIdAtReply(0, 0, true);
    EXPECT_FALSE(forward.Accept(&message));
    EXPECT_FALSE(ran);
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
    EXPECT_EQ(recorder_.reports()[0].method_index, 0);
    EXPECT_TRUE(recorder_.reports()[0].is_reply);
  }
}

// Each dispatch entry point refuses the other kind of message: a one-way method reached with a
// responder, then a method with a reply reached without one, where its answer would have nowhere
// to go.
TEST_F(SmallClientInterfacesTest, InterfacesWithoutRepliesRefuseResponders) {
  StrictMock<MockVideoDetectorObserver> observer;
  Message message = EmptyMessage(kOnVideoActivityStarted, kExpectsReply);
  EXPECT_FALSE(
      VideoDetectorObserverStubDispatch::AcceptWithResponder(&observer, &message, nullptr));
  StrictMock<MockInputTargetClient> client;
  Message request =
      FrameSinkIdAtRequest(std::pair(1.0f, 1.0f), 1).ToMessage(kFrameSinkIdAt, kExpectsReply);
  EXPECT_FALSE(InputTargetClientStubDispatch::Accept(&client, &request));
}

}  // namespace
}  // namespace loom::wire
