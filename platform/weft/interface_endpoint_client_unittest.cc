// Replies are read only as the reply of the request they answer. The peer's replies are built
// byte by byte: the 32-byte header (name at 12, flags at 16, request id at 24) and the params.
// Courier's Deliver reply is {16, 0} with uint32 count at 8; Forward's is {16, 0} with a
// pointer at 8 to a string {8 + n, n, bytes}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/check.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace weft {
namespace {

using internal::ValidationError;
using toy::wire::Courier;

constexpr uint32_t kDeliver = 0x7C000001;
constexpr uint32_t kForward = 0x7C000002;
constexpr uint32_t kIsReply = 2;
constexpr uint32_t kSyncReply = 6;
// The remote's first request.
constexpr uint64_t kFirstRequestId = 1;

Message DeliverReply(uint32_t flags, uint32_t count) {
  test::WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, count);
  return w.ToMessage(kDeliver, flags, 0, kFirstRequestId);
}

Message ForwardReply(uint32_t flags, std::string_view note) {
  test::WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t text = w.Alloc(8 + note.size());
  w.ArrayHeader(text, static_cast<uint32_t>(8 + note.size()), static_cast<uint32_t>(note.size()));
  for (size_t i = 0; i < note.size(); ++i) w.U8(text + 8 + i, static_cast<uint8_t>(note[i]));
  w.Pointer(8, text);
  return w.ToMessage(kForward, flags, 0, kFirstRequestId);
}

// The reply of `shape`. A count of 0x100 read as Forward's string pointer points far past the
// 16 bytes of the params.
Message ReplyShapedAs(uint32_t shape, bool sync) {
  const uint32_t flags = sync ? kSyncReply : kIsReply;
  return shape == kDeliver ? DeliverReply(flags, 0x100) : ForwardReply(flags, "note");
}

// A remote whose peer end the test answers by hand.
class CrossedReplyTest : public testing::Test {
 protected:
  // Binds the remote to a new pipe.
  void Connect() {
    MessagePipe pipe = WeftCreateMessagePipe();
    peer_ = std::move(pipe.handle1);
    remote_.Bind(PendingRemote<Courier>(std::move(pipe.handle0), 0));
    disconnected_ = false;
    remote_.set_disconnect_handler(base::BindOnce([](bool* d) { *d = true; }, &disconnected_));
    recorder_.Clear();
  }

  void Answer(uint32_t shape, bool sync) {
    ASSERT_TRUE(peer_.get()->Write(ReplyShapedAs(shape, sync)));
  }

  // Calls `method` and answers it with the reply of `shape`; what the caller got, or nullopt
  // when nothing reached it.
  std::optional<std::string> Call(uint32_t method, uint32_t shape, bool sync) {
    std::optional<std::string> got;
    if (sync) {
      // Queued before the call: the call finds it while it waits.
      Answer(shape, true);
      uint32_t count = 0;
      std::string note;
      if (method == kDeliver && remote_->Deliver({}, {}, {}, {}, &count))
        got = std::to_string(count);
      if (method == kForward && remote_->Forward({}, {}, {}, {}, &note)) got = note;
      return got;
    }
    if (method == kDeliver) {
      remote_->Deliver({}, {}, {}, {},
                       base::BindOnce([](std::optional<std::string>* got,
                                         uint32_t count) { *got = std::to_string(count); },
                                      &got));
    } else {
      remote_->Forward(
          {}, {}, {}, {},
          base::BindOnce([](std::optional<std::string>* got, std::string note) { *got = note; },
                         &got));
    }
    Answer(shape, false);
    task_environment_.RunUntilIdle();
    return got;
  }

  base::test::TaskEnvironment task_environment_;
  test::ValidationErrorRecorder recorder_;
  ScopedMessagePipeHandle peer_;
  Remote<Courier> remote_;
  bool disconnected_ = false;
};

TEST_F(CrossedReplyTest, OnlyTheReplyOfTheRequestsOwnMessageIsRead) {
  struct Case {
    const char* name;
    uint32_t method;
    uint32_t reply_shape;
    bool sync;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"async Forward, its own reply", kForward, kForward, false, "note"},
      {"async Deliver, its own reply", kDeliver, kDeliver, false, "256"},
      {"sync Forward, its own reply", kForward, kForward, true, "note"},
      {"sync Deliver, its own reply", kDeliver, kDeliver, true, "256"},
      {"async Forward, Deliver's reply", kForward, kDeliver, false, std::nullopt},
      {"async Deliver, Forward's reply", kDeliver, kForward, false, std::nullopt},
      {"sync Forward, Deliver's reply", kForward, kDeliver, true, std::nullopt},
      {"sync Deliver, Forward's reply", kDeliver, kForward, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    EXPECT_EQ(Call(c.method, c.reply_shape, c.sync), c.expected);
    task_environment_.RunUntilIdle();
    if (c.expected) {
      EXPECT_FALSE(disconnected_);
      EXPECT_TRUE(recorder_.reports().empty());
      continue;
    }
    // Refused like any refused message: the pipe closes and the refusal is recorded.
    EXPECT_TRUE(disconnected_);
    EXPECT_FALSE(remote_.is_connected());
    EXPECT_FALSE(peer_.get()->Write(DeliverReply(kIsReply, 1)));
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.first_error(), ValidationError::kUnexpectedRequestId);
    EXPECT_EQ(recorder_.reports()[0].interface_name, "toy.wire.Courier");
    EXPECT_TRUE(recorder_.reports()[0].is_reply);
  }
}

TEST(ReplyReaderTest, GeneratedReadersRefuseTheReplyOfAnotherMessage) {
  test::ValidationErrorRecorder recorder;
  Message deliver_reply = DeliverReply(kIsReply, 0x100);
  Message forward_reply = ForwardReply(kIsReply, "note");
  bool ran = false;
  toy::wire::Courier_Forward_ForwardToCallback forward(
      base::BindOnce([](bool* ran, std::string) { *ran = true; }, &ran));
  EXPECT_FALSE(forward.Accept(&deliver_reply));
  toy::wire::Courier_Deliver_ForwardToCallback deliver(
      base::BindOnce([](bool* ran, uint32_t) { *ran = true; }, &ran));
  EXPECT_FALSE(deliver.Accept(&forward_reply));
  EXPECT_FALSE(ran);

  bool result = false;
  std::string note = "untouched";
  uint32_t count = 5;
  toy::wire::Courier_Forward_SyncResponseReader forward_reader(&result, &note);
  EXPECT_FALSE(forward_reader.Accept(&deliver_reply));
  toy::wire::Courier_Deliver_SyncResponseReader deliver_reader(&result, &count);
  EXPECT_FALSE(deliver_reader.Accept(&forward_reply));
  EXPECT_FALSE(result);
  EXPECT_EQ(note, "untouched");
  EXPECT_EQ(count, 5u);

  ASSERT_EQ(recorder.reports().size(), 4u);
  for (const internal::ValidationErrorReport& report : recorder.reports()) {
    EXPECT_EQ(report.error, ValidationError::kUnexpectedRequestId);
    EXPECT_TRUE(report.is_reply);
  }
  EXPECT_EQ(recorder.reports()[0].method_index, 1);
  EXPECT_EQ(recorder.reports()[1].method_index, 0);
}

#if DCHECK_IS_ON()
TEST(InterfaceEndpointClientDeathTest, UseOffItsSequenceFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  base::test::TaskEnvironment task_environment;
  Remote<Courier> remote;
  PendingReceiver<Courier> receiver = remote.BindNewPipeAndPassReceiver();
  EXPECT_DEATH(
      std::thread([&remote] { remote->Forward({}, {}, {}, {}, base::DoNothing()); }).join(),
      "used off its sequence");
}
#endif

}  // namespace
}  // namespace weft
