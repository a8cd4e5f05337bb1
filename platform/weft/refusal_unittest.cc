// What happens to a message that is refused, and to connections closed on purpose.

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/bad_message.h"
#include "platform/weft/crash_annotation.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

using internal::ValidationError;
using testing::_;
using testing::StrictMock;

// Used plain where stray calls do not matter, since gMock then only warns of them, and inside
// StrictMock where an unexpected call must fail the test.
class MockToy : public toy::wire::Toy {
 public:
  MOCK_METHOD(void, Ping, (int32_t), (override));
  MOCK_METHOD(void, Add, (int32_t, int32_t, AddCallback), (override));
  MOCK_METHOD(void, Echo, (std::string, EchoCallback), (override));
  MOCK_METHOD(void, Describe, (toy::wire::Scene, DescribeCallback), (override));
  MOCK_METHOD(void, BindChild, (PendingReceiver<toy::wire::Toy>), (override));
  MOCK_METHOD(void, SetClient, (PendingRemote<toy::wire::ToyClient>), (override));
  MOCK_METHOD(void, SendShape,
              (toy::wire::Shape, toy::wire::Color, std::optional<toy::wire::Shape>), (override));
  MOCK_METHOD(void, SendLayers, (std::vector<toy::wire::Layer>), (override));
  MOCK_METHOD(void, SendLink, (toy::wire::Link), (override));
  MOCK_METHOD(void, SendEven, (toy::EvenNumber, SendEvenCallback), (override));
};

// A receiver bound to one end of a pipe whose other end the test writes raw messages into.
class RefusalTest : public testing::Test {
 protected:
  RefusalTest() {
    MessagePipe pipe = WeftCreateMessagePipe();
    peer_ = std::move(pipe.handle1);
    receiver_.Bind(PendingReceiver<toy::wire::Toy>(std::move(pipe.handle0)));
    receiver_.set_disconnect_handler(base::BindOnce([](bool* d) { *d = true; }, &disconnected_));
  }

  void Send(Message message) {
    // The write must succeed, so Send() can be used only while the receiving end is open. Tests
    // that expect a closed pipe call Write() themselves.
    EXPECT_TRUE(peer_.get()->Write(std::move(message)));
    task_environment_.RunUntilIdle();
  }
  // Whether the receiving end is still open.
  bool PeerOpen() { return peer_.get()->Write(test::WireWriter().ToMessage(0x7A000001, 0)); }

  base::test::TaskEnvironment task_environment_;
  test::ValidationErrorRecorder recorder_;
  // Strict, so a test without an EXPECT_CALL also proves that the message never reached the
  // implementation.
  StrictMock<MockToy> impl_;
  // Declared after impl_, and so destroyed before the implementation it points to.
  Receiver<toy::wire::Toy> receiver_{&impl_};
  ScopedMessagePipeHandle peer_;
  bool disconnected_ = false;
};

// Name and flags can be changed while the body stays a well-formed Ping, so a refusal can be
// traced to the header alone.
Message PingMessage(int32_t value, uint32_t name = 0x7A000001, uint32_t flags = 0) {
  test::WireWriter w;
  // 16 bytes: an 8-byte struct header, the value at offset 8, and 4 bytes that fill the struct up
  // to a multiple of 8.
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, static_cast<uint32_t>(value));
  return w.ToMessage(name, flags);
}

TEST_F(RefusalTest, ValidMessageReachesTheImplementation) {
  EXPECT_CALL(impl_, Ping(5));
  Send(PingMessage(5));
  EXPECT_FALSE(disconnected_);
  // PeerOpen() writes an empty message to see whether the write succeeds. The loop does not run
  // afterwards, so that probe is not dispatched; running it here would get the pipe refused.
  EXPECT_TRUE(PeerOpen());
}

TEST_F(RefusalTest, InvalidMessageClosesThePipeAndNeverReachesTheImplementation) {
  test::WireWriter w;
  // Only 16 bytes are laid out while the header claims 24, so the check of the struct header fails
  // before any field is read.
  w.StructHeader(w.Alloc(16), 24);  // wrong params size
  Send(w.ToMessage(0x7A000001, 0));
  EXPECT_TRUE(disconnected_);
  EXPECT_FALSE(PeerOpen());
  EXPECT_EQ(recorder_.first_error(), ValidationError::kBadStructHeader);
  // Later messages are not delivered either.
  EXPECT_FALSE(peer_.get()->Write(PingMessage(1)));
}

TEST_F(RefusalTest, StubRefusesUnknownNamesAndWrongDirectionsWithoutValidationReport) {
  struct Case {
    uint32_t name;
    uint32_t flags;
  };
  // An unknown name; Add (expects a reply) without the flag; Ping (one-way) with it.
  for (Case c : {Case{0x12345678, 0}, Case{0x7A000002, 0}, Case{0x7A000001, 1}}) {
    // A refused message closes its pipe, so each case needs a new one, with the handler set again
    // because it can run only once.
    MessagePipe pipe = WeftCreateMessagePipe();
    peer_ = std::move(pipe.handle1);
    disconnected_ = false;
    receiver_.Bind(PendingReceiver<toy::wire::Toy>(std::move(pipe.handle0)));
    receiver_.set_disconnect_handler(base::BindOnce([](bool* d) { *d = true; }, &disconnected_));
    // Cleared so that the count of one below covers this case alone.
    recorder_.Clear();
    Send(PingMessage(1, c.name, c.flags));
    EXPECT_TRUE(disconnected_) << c.name;
    ASSERT_EQ(recorder_.reports().size(), 1u);
    // Only the library's own note that the receiver refused it.
    EXPECT_EQ(recorder_.first_error(), ValidationError::kBadMessage);
  }
  Message unknown = PingMessage(1, 0x12345678);
  // A name that matches no method hashes to 0, and the lookup itself must cope with such a
  // message.
  EXPECT_EQ(toy::wire::Toy::MessageToMethodHash(unknown), 0u);
}

TEST_F(RefusalTest, ReadFailureReportsCode17AndSkipsTheImplementation) {
  // SendEven(Even even): params {16, 0}, pointer at 8; Even {16, 0}: int32 value at 8.
  test::WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t even = w.Alloc(16);
  w.StructHeader(even, 16);
  // 3 is odd. The message is well formed, so structural validation passes and the failure comes
  // only when the value is turned into an EvenNumber.
  w.U32(even + 8, 3);
  w.Pointer(8, even);
  Send(w.ToMessage(0x7A00000A, 1));
  EXPECT_TRUE(disconnected_);
  // More reports may follow the first, such as the note that the receiver refused the message, so
  // the test fixes only a minimum and looks at the front one.
  ASSERT_GE(recorder_.reports().size(), 1u);
  const internal::ValidationErrorReport report = recorder_.reports().front();
  EXPECT_EQ(report.error, ValidationError::kReadFailed);
  EXPECT_EQ(report.interface_name, "toy.wire.Toy");
  // Indexes count from 0 in declaration order while the names of this interface count from 1, so
  // name 0x7A00000A, the tenth method, has index 9.
  EXPECT_EQ(report.method_index, 9);
  EXPECT_FALSE(report.is_reply);
  EXPECT_EQ(CrashAnnotation::Find("loom_deserialization")->value(), "EvenNumber is odd");
}

TEST_F(RefusalTest, ReportBadMessageClosesAfterTheCallReturns) {
  // The free function is given no receiver: it applies to the message being dispatched, so it has
  // to be called from inside the handler.
  EXPECT_CALL(impl_, Ping(_)).WillOnce([](int32_t) { ReportBadMessage("bad ping"); });
  Send(PingMessage(1));
  EXPECT_TRUE(disconnected_);
  EXPECT_FALSE(PeerOpen());
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].text, "bad ping");
}

TEST_F(RefusalTest, BadMessageCallbackWorksAfterTheCall) {
  base::OnceCallback<void(std::string_view)> report;
  // The callback is fetched while the message is being handled, because it must be tied to that
  // message, and is kept for use after the call.
  EXPECT_CALL(impl_, Ping(_)).WillOnce([&](int32_t) { report = GetBadMessageCallback(); });
  Send(PingMessage(1));
  // Fetching the callback refuses nothing; only running it does.
  EXPECT_FALSE(disconnected_);
  std::move(report).Run("late");
  // The loop has not run since the report, so the disconnect handler must already have been called
  // by the time Run() returns.
  EXPECT_TRUE(disconnected_);
  EXPECT_FALSE(PeerOpen());
}

TEST(ConnectionTest, ResetWithReasonReachesThePeer) {
  base::test::TaskEnvironment task_environment;
  MockToy impl;
  Remote<toy::wire::Toy> remote;
  Receiver<toy::wire::Toy> receiver(&impl, remote.BindNewPipeAndPassReceiver());
  uint32_t code = 0;
  std::string text;
  remote.set_disconnect_with_reason_handler(base::BindOnce(
      [](uint32_t* code, std::string* text, uint32_t c, const std::string& t) {
        *code = c;
        *text = t;
      },
      &code, &text));
  // The code and text travel through the pipe to the other end, so the remote's handler sees them
  // only once the loop runs.
  receiver.ResetWithReason(7, "frame refused");
  task_environment.RunUntilIdle();
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(text, "frame refused");
  EXPECT_FALSE(remote.is_connected());
}

TEST(ConnectionTest, DisconnectComesAfterEarlierMessages) {
  base::test::TaskEnvironment task_environment;
  StrictMock<MockToy> impl;
  Remote<toy::wire::Toy> remote;
  Receiver<toy::wire::Toy> receiver(&impl, remote.BindNewPipeAndPassReceiver());
  std::vector<std::string> events;
  receiver.set_disconnect_handler(
      base::BindOnce([](std::vector<std::string>* e) { e->push_back("disconnect"); }, &events));
  EXPECT_CALL(impl, Ping(_)).WillRepeatedly([&](int32_t v) {
    events.push_back("ping " + std::to_string(v));
  });
  remote->Ping(1);
  remote->Ping(2);
  // Both pings and the close are outstanding when the loop starts, so the recorded order is the
  // order of delivery and not of the calls above.
  remote.reset();
  task_environment.RunUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"ping 1", "ping 2", "disconnect"}));
}

TEST(ConnectionTest, PendingRepliesAreDroppedOnDisconnect) {
  base::test::TaskEnvironment task_environment;
  MockToy impl;
  Remote<toy::wire::Toy> remote;
  auto receiver =
      std::make_unique<Receiver<toy::wire::Toy>>(&impl, remote.BindNewPipeAndPassReceiver());
  // Keeps the reply callback alive beyond the receiver that made it, so that it can be run when
  // the pipe is gone.
  toy::wire::Toy::AddCallback held;
  EXPECT_CALL(impl, Add(1, 2, _)).WillOnce([&](int32_t, int32_t, toy::wire::Toy::AddCallback c) {
    held = std::move(c);
  });
  bool replied = false;
  remote->Add(1, 2, base::BindOnce([](bool* r, int32_t) { *r = true; }, &replied));
  task_environment.RunUntilIdle();
  receiver.reset();
  task_environment.RunUntilIdle();
  // Running the callback late must do no harm, and `replied` has to stay false even after the loop
  // has run again.
  std::move(held).Run(3);  // the reply has nowhere to go
  task_environment.RunUntilIdle();
  EXPECT_FALSE(replied);
}

TEST(ConnectionTest, ReceivedMessagesAndSyncCallsAreTraced) {
  base::test::TaskEnvironment task_environment;
  base::test::ScopedTraceRecorder recorder({"weft", "wire"});
  MockToy impl;
  Remote<toy::wire::Toy> remote;
  Receiver<toy::wire::Toy> receiver(&impl, remote.BindNewPipeAndPassReceiver());
  EXPECT_CALL(impl, Add(1, 2, _))
      .WillOnce([](int32_t a, int32_t b, toy::wire::Toy::AddCallback callback) {
        std::move(callback).Run(a + b);
      });
  EXPECT_CALL(impl, Echo(_, _))
      .WillOnce([](std::string text, toy::wire::Toy::EchoCallback callback) {
        std::move(callback).Run(text);
      });
  remote->Add(1, 2, base::DoNothing());
  task_environment.RunUntilIdle();
  std::string out;
  // The sync form returns only after its reply has come, so the events below can be read without
  // running the loop again.
  remote->Echo("x", &out);
  const auto requests = recorder.FindEvents("Receive weft message");
  // One request from the asynchronous Add and one from the sync Echo; the two replies are traced
  // in the same way under their own label.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(base::test::ScopedTraceRecorder::GetIntArg(requests[0], "method_hash"), 0x2B3C4D5E);
  EXPECT_EQ(recorder.FindEvents("Receive weft reply").size(), 2u);
  // This event belongs to the sync call and carries the method's name, whereas received messages
  // are traced under a common label.
  EXPECT_EQ(recorder.FindEvents("Toy::Echo").size(), 1u);
}

TEST(ConnectionTest, SyncCallToAReceiverOnTheSameThreadIsServedWhileWaiting) {
  base::test::TaskEnvironment task_environment;
  MockToy impl;
  Remote<toy::wire::Toy> remote;
  Receiver<toy::wire::Toy> receiver(&impl, remote.BindNewPipeAndPassReceiver());
  EXPECT_CALL(impl, Echo("same", _))
      .WillOnce([](std::string text, toy::wire::Toy::EchoCallback callback) {
        std::move(callback).Run(text + " thread");
      });
  std::string out;
  // Nothing runs the loop for this call, so the wait itself must dispatch the request on this
  // thread. A wait that merely blocked would never end.
  EXPECT_TRUE(remote->Echo("same", &out));
  EXPECT_EQ(out, "same thread");
}

TEST(TestingAidsTest, BlockingWaiterAndForwarder) {
  base::test::TaskEnvironment task_environment;
  MockToy impl;
  class Forwarder : public toy::wire::ToyForwarderForTesting {
   public:
    explicit Forwarder(toy::wire::Toy* impl) : impl_(impl) {}
    // The base class passes each call on to the object returned here, so a test can override
    // single methods and leave the rest to the real implementation.
    toy::wire::Toy* GetForwardingInterface() override { return impl_; }

   private:
    toy::wire::Toy* impl_;
  } forwarder(&impl);
  Remote<toy::wire::Toy> remote;
  Receiver<toy::wire::Toy> receiver(&forwarder, remote.BindNewPipeAndPassReceiver());
  EXPECT_CALL(impl, Add(2, 3, _))
      .WillOnce([](int32_t a, int32_t b, toy::wire::Toy::AddCallback callback) {
        std::move(callback).Run(a + b);
      });
  int32_t sum = 0;
  // The waiter makes the asynchronous Add block until its callback has run, so `sum` is filled in
  // on return and the loop need not be run here.
  toy::wire::ToyBlockingWaiter(remote.get()).Add(2, 3, &sum);
  EXPECT_EQ(sum, 5);
}

// A reply path that keeps what is sent through it.
class RecordingResponder : public MessageReceiverWithStatus {
 public:
  // The list belongs to the test, since the responder is moved into the callback and may be gone
  // by the time the messages are examined.
  explicit RecordingResponder(std::vector<Message>* sent) : sent_(sent) {}
  bool Accept(Message* message) override {
    sent_->push_back(std::move(*message));
    return true;
  }
  bool IsConnected() override { return true; }

 private:
  std::vector<Message>* sent_;
};

TEST(ResponderTest, ReplyCopiesRequestIdAndTraceValueWithReplyFlags) {
  struct Case {
    uint32_t request_flags;
    uint32_t reply_flags;
  };
  // The reply drops bit 1, sets bit 2 and keeps bit 4: 1 becomes 2, and 5 (1 + 4) becomes 6 (2 +
  // 4). Bit 8 is not carried over, so 13 (1 + 4 + 8) also gives 6.
  for (Case c : {Case{1, 2}, Case{5, 6}, Case{13, 6}}) {
    test::WireWriter w;
    // These are not real Echo params. The request is never dispatched; the callback is made from
    // it directly and the checks concern header fields only.
    w.StructHeader(w.Alloc(16), 16);
    Message request = w.ToMessage(0x7A000003, c.request_flags, 0, 0x1122334455667788);
    request.set_trace_value(0xCAFE);
    std::vector<Message> sent;
    toy::wire::Toy::EchoCallback callback = toy::wire::Toy_Echo_ProxyToResponder::CreateCallback(
        request, std::make_unique<RecordingResponder>(&sent));
    std::move(callback).Run("reply");
    ASSERT_EQ(sent.size(), 1u);
    const uint8_t* header = sent[0].data();
    // Puts the value together byte by byte, lowest first, so the check does not depend on the
    // host's byte order or on alignment.
    auto read32 = [header](size_t at) {
      return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
             uint32_t{header[at + 3]} << 24;
    };
    EXPECT_EQ(read32(12), 0x7A000003u);
    EXPECT_EQ(read32(16), c.reply_flags);
    EXPECT_EQ(read32(20), 0xCAFEu);
    // The 64-bit request id is stored low half first: 0x1122334455667788 gives 0x55667788 at 24
    // and 0x11223344 at 28.
    EXPECT_EQ(read32(24), 0x55667788u);
    EXPECT_EQ(read32(28), 0x11223344u);
  }
}

TEST(ResponderTest, DroppedCallbackSendsNothing) {
  test::WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  Message request = w.ToMessage(0x7A000002, 1, 0, 9);
  std::vector<Message> sent;
  {
    // The inner block ends the callback's life without running it; destroying it must not make up
    // a reply, so the list stays empty.
    toy::wire::Toy::AddCallback callback = toy::wire::Toy_Add_ProxyToResponder::CreateCallback(
        request, std::make_unique<RecordingResponder>(&sent));
  }
  EXPECT_TRUE(sent.empty());
}

TEST(TraceFunctionsTest, LabelFollowsTheReplyBitAndHashTheName) {
  test::WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // Both messages share one name and differ only in flags, 1 for the request and 2 for the reply,
  // so the label can follow only from the flags.
  Message request = w.ToMessage(0x7A000002, 1);
  Message reply = w.ToMessage(0x7A000002, 2);
  EXPECT_STREQ(toy::wire::Toy::MessageToMethodName(request), "Receive weft message");
  EXPECT_STREQ(toy::wire::Toy::MessageToMethodName(reply), "Receive weft reply");
  EXPECT_EQ(toy::wire::Toy::MessageToMethodHash(request), 0x2B3C4D5Eu);
}

}  // namespace
}  // namespace weft
