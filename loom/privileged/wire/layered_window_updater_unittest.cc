// The layered window updater at its byte layouts: what the proxy writes, what the stub makes of
// hand-built messages, the draw reply, and what is refused.

#include <sys/eventfd.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/layered_window_updater.weft.h"
#include "platform/base/bind.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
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

// Checks, at the level of raw messages, a call that hands over a size with a shared memory region
// and a draw call that is answered. The builders make the bytes, which a test either compares with
// what the remote sent or writes to a receiver backed by a mock. Handles travel beside the
// payload, so the region's struct holds only an index into the message's handle list. Draw
// requests carry flag 1 and replies flag 2, and the request id ties a reply to its callback.
constexpr uint32_t kOnAllocatedSharedMemory = 0x46528D27;
constexpr uint32_t kDraw = 0x6C63E141;

// Params {24}: pointer to a Size {16: width at 8, height at 12} at 8, pointer to an unsafe region
// {16: handle index at 8} at 16. Absent parts are null pointers.
WireWriter AllocatedRequest(std::optional<std::pair<int32_t, int32_t>> size, bool with_region,
                            uint32_t handle_index = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  if (size) {
    const size_t at = w.Alloc(16);
    w.StructHeader(at, 16);
    // The cast keeps the bit pattern: a width of -1 becomes 0xFFFFFFFF, which lets the refusal
    // test put a negative size on the wire.
    w.U32(at + 8, static_cast<uint32_t>(size->first));
    w.U32(at + 12, static_cast<uint32_t>(size->second));
    w.Pointer(8, at);
  }
  // The region is allocated after the size, as in the remote's own message. The round trip
  // compares whole payloads, so swapping the two blocks would change both pointers.
  if (with_region) {
    const size_t at = w.Alloc(16);
    w.StructHeader(at, 16);
    w.U32(at + 8, handle_index);
    w.Pointer(16, at);
  }
  return w;
}

// Takes the region over and passes its descriptor on. release() gives the descriptor up, so that
// the temporary owner does not close it when the expression ends.
weft::PlatformHandle UnsafeRegionHandle(base::UnsafeSharedMemoryRegion region) {
  return weft::PlatformHandle(
      base::UnsafeSharedMemoryRegion::TakeHandleForSerialization(std::move(region))
          .PassPlatformHandle()
          .release());
}

// The flags are 0 because this method expects no reply. The one handle lands at position 0, the
// default index in AllocatedRequest.
Message WithHandle(const WireWriter& w, weft::PlatformHandle handle) {
  std::vector<weft::ScopedHandle> handles;
  handles.emplace_back(std::move(handle));
  return w.ToMessage(kOnAllocatedSharedMemory, 0, std::move(handles));
}

// An 8-byte params struct of `name`.
Message Empty(uint32_t name, uint32_t flags, uint64_t request_id = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(8), 8);
  return w.ToMessage(name, flags, 0, request_id);
}

class MockLayeredWindowUpdater : public LayeredWindowUpdater {
 public:
  MOCK_METHOD(void, OnAllocatedSharedMemory, (gfx::Size, base::UnsafeSharedMemoryRegion),
              (override));
  MOCK_METHOD(void, Draw, (DrawCallback), (override));
};

// The interface's near end is a remote or a receiver under test; the test reads and writes raw
// messages at the peer end.
class LayeredWindowUpdaterTest : public weft::test::RawPeerTest {
 protected:
  void BindRemote() { remote_.Bind(NearRemote<LayeredWindowUpdater>()); }
  void BindReceiver() { receiver_.Bind(NearReceiver<LayeredWindowUpdater>()); }

  // Runs pending tasks first, so that a message still under way would have arrived, then tries to
  // take whatever is at the peer end. A message found there is removed by the check.
  bool NothingSent() {
    task_environment_.RunUntilIdle();
    Message message;
    return !peer_.get()->TakeMessageIf([](const Message&) { return true; }, &message);
  }

  weft::Remote<LayeredWindowUpdater> remote_;
  // A strict mock fails the test on any call without an expectation, so the refusal tests need no
  // call count. It is declared before receiver_, which is given its address, and so outlives it.
  StrictMock<MockLayeredWindowUpdater> impl_;
  weft::Receiver<LayeredWindowUpdater> receiver_{&impl_};
};

TEST_F(LayeredWindowUpdaterTest, OnAllocatedSharedMemoryRoundTrip) {
  BindRemote();
  base::UnsafeSharedMemoryRegion region = base::UnsafeSharedMemoryRegion::Create(640 * 480 * 4);
  // Copies 7 bytes, six letters and the terminating zero, because the text is later compared as a
  // C string. The mapping is a temporary that lasts until the end of this statement.
  std::memcpy(region.Map().memory(), "canvas", 7);
  remote_->OnAllocatedSharedMemory(gfx::Size(640, 480), std::move(region));
  EXPECT_FALSE(region.IsValid());
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kOnAllocatedSharedMemory);
  EXPECT_EQ(sent.flags(), 0u);
  EXPECT_EQ(weft::test::PayloadBytes(sent), AllocatedRequest(std::pair(640, 480), true).payload());
  ASSERT_EQ(sent.handles().size(), 1u);

  // A sent message and a hand-built one with a zero size read the same way.
  base::UnsafeSharedMemoryRegion other = base::UnsafeSharedMemoryRegion::Create(64);
  std::memcpy(other.Map().memory(), "empty", 6);
  struct Case {
    Message message;
    gfx::Size size;
    const char* text;
  };
  // Not const, because the messages are moved out when written. The first case feeds the remote's
  // own message to a receiver, so both sides are shown to agree; the second is the smallest size
  // accepted, 0 by 0.
  Case cases[] = {
      {std::move(sent), gfx::Size(640, 480), "canvas"},
      {WithHandle(AllocatedRequest(std::pair(0, 0), true), UnsafeRegionHandle(std::move(other))),
       gfx::Size(), "empty"},
  };
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<LayeredWindowUpdater> receiver(
      &impl_, weft::PendingReceiver<LayeredWindowUpdater>(std::move(pipe.handle0)));
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_CALL(impl_, OnAllocatedSharedMemory(c.size, _))
        .WillOnce([&](gfx::Size, base::UnsafeSharedMemoryRegion received) {
          ASSERT_TRUE(received.IsValid());
          EXPECT_STREQ(static_cast<const char*>(received.Map().memory()), c.text);
        });
    ASSERT_TRUE(pipe.handle1.get()->Write(std::move(c.message)));
    task_environment_.RunUntilIdle();
    // Checks that the call came in this round and clears the expectation, so the next case starts
    // with its own size and text.
    testing::Mock::VerifyAndClearExpectations(&impl_);
  }
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(LayeredWindowUpdaterTest, AnInvalidRegionIsSentAsANullPointer) {
  BindRemote();
  // The remote does send this message, without a region struct or a handle, but a receiver turns
  // such a request down, as the "no region" case of the next test shows.
  remote_->OnAllocatedSharedMemory(gfx::Size(3, 4), base::UnsafeSharedMemoryRegion());
  Message sent = Sent();
  EXPECT_EQ(weft::test::PayloadBytes(sent), AllocatedRequest(std::pair(3, 4), false).payload());
  EXPECT_TRUE(sent.handles().empty());
}

TEST_F(LayeredWindowUpdaterTest, RefusedRequests) {
  struct Case {
    const char* what;
    WireWriter request;
    // The region's handle: an unsafe region, a read-only region or an eventfd.
    enum { kUnsafe, kReadOnly, kEvent } handle;
    ValidationError error;
    // A null pointer is reported with its field, 1 for the size or 2 for the region. A well-formed
    // layout whose contents cannot be read, such as a negative width, gives -1.
    int field_position;
    int method_index;
  };
  Case cases[] = {
      {"no size", AllocatedRequest(std::nullopt, true), Case::kUnsafe,
       ValidationError::kMissingValue, 1, 0},
      {"no region", AllocatedRequest(std::pair(1, 1), false), Case::kUnsafe,
       ValidationError::kMissingValue, 2, 0},
      {"negative width", AllocatedRequest(std::pair(-1, 1), true), Case::kUnsafe,
       ValidationError::kReadFailed, -1, 0},
      {"negative height", AllocatedRequest(std::pair(1, -1), true), Case::kUnsafe,
       ValidationError::kReadFailed, -1, 0},
      {"read-only region", AllocatedRequest(std::pair(1, 1), true), Case::kReadOnly,
       ValidationError::kReadFailed, -1, 0},
      {"region that is no shared memory", AllocatedRequest(std::pair(1, 1), true), Case::kEvent,
       ValidationError::kReadFailed, -1, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    weft::PlatformHandle handle;
    if (c.handle == Case::kUnsafe) {
      handle = UnsafeRegionHandle(base::UnsafeSharedMemoryRegion::Create(16));
    } else if (c.handle == Case::kReadOnly) {
      handle = weft::PlatformHandle(base::ReadOnlySharedMemoryRegion::TakeHandleForSerialization(
                                        base::ReadOnlySharedMemoryRegion::Create(16).region)
                                        .PassPlatformHandle()
                                        .release());
    } else {
      // A valid descriptor with no shared memory behind it: the handle arrives, and only making a
      // region of it fails.
      handle = weft::PlatformHandle(eventfd(0, EFD_CLOEXEC));
    }
    // A refused request closes the pipe, so it cannot serve a second case.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Receiver<LayeredWindowUpdater> receiver(
        &impl_, weft::PendingReceiver<LayeredWindowUpdater>(std::move(pipe.handle0)));
    recorder_.Clear();
    // The handle goes along even when the request has no region struct, so in that case the null
    // pointer is what gets refused.
    ASSERT_TRUE(pipe.handle1.get()->Write(WithHandle(c.request, std::move(handle))));
    task_environment_.RunUntilIdle();
    ASSERT_FALSE(recorder_.reports().empty());
    const weft::internal::ValidationErrorReport report = recorder_.reports()[0];
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.field_position, c.field_position);
    EXPECT_EQ(report.method_index, c.method_index);
    EXPECT_EQ(report.interface_name, "loom.wire.LayeredWindowUpdater");
    EXPECT_TRUE(pipe.handle1.get()->IsPeerClosed());
  }
}

TEST_F(LayeredWindowUpdaterTest, EachDrawReplyReleasesExactlyOneCallback) {
  BindRemote();
  int first = 0;
  int second = 0;
  remote_->Draw(base::BindOnce([](int* runs) { ++*runs; }, &first));
  remote_->Draw(base::BindOnce([](int* runs) { ++*runs; }, &second));
  Message first_request = Sent();
  Message second_request = Sent();
  for (const Message* request : {&first_request, &second_request}) {
    EXPECT_EQ(request->name(), kDraw);
    EXPECT_EQ(request->flags(), 1u);
    EXPECT_EQ(weft::test::PayloadBytes(*request), weft::test::PayloadBytes(Empty(kDraw, 1)));
  }
  ASSERT_NE(first_request.request_id(), second_request.request_id());

  // The second draw is answered first, while both are open. The counters go from 0 and 0 to 0 and
  // 1, then to 1 and 1, so the id and not the order picks the callback.
  Send(Empty(kDraw, 2, second_request.request_id()));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  Send(Empty(kDraw, 2, first_request.request_id()));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(LayeredWindowUpdaterTest, AReplyOfTheWrongSizeRunsNoCallback) {
  BindRemote();
  bool ran = false;
  remote_->Draw(base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  Message request = Sent();
  WireWriter w;
  // A proper Draw reply is an 8-byte struct without fields. This one claims 16 while its name,
  // flag and id fit, so only the size can be the reason for the refusal.
  w.StructHeader(w.Alloc(16), 16);
  Send(w.ToMessage(kDraw, 2, 0, request.request_id()));
  EXPECT_FALSE(ran);
  ASSERT_FALSE(recorder_.reports().empty());
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kBadStructHeader);
}

TEST_F(LayeredWindowUpdaterTest, DrawIsAnsweredWithTheRequestsIdAndSyncFlag) {
  BindReceiver();
  EXPECT_CALL(impl_, Draw(_)).Times(2).WillRepeatedly([](LayeredWindowUpdater::DrawCallback done) {
    std::move(done).Run();
  });
  // The sync bit is 4: a request with flag 1 is answered with 2, and one with 1 + 4 = 5 with 2 + 4
  // = 6. The ids are 41 and 45, so the rounds cannot be confused.
  for (auto [request_flags, reply_flags] : {std::pair{1u, 2u}, std::pair{5u, 6u}}) {
    SCOPED_TRACE(request_flags);
    Send(Empty(kDraw, request_flags, 40 + request_flags));
    Message reply = Sent();
    EXPECT_EQ(reply.name(), kDraw);
    EXPECT_EQ(reply.flags(), reply_flags);
    EXPECT_EQ(reply.request_id(), 40 + request_flags);
    EXPECT_EQ(weft::test::PayloadBytes(reply), weft::test::PayloadBytes(Empty(kDraw, 0)));
  }
  EXPECT_FALSE(NearEndClosed());
}

TEST_F(LayeredWindowUpdaterTest, AnUnrunDrawCallbackSendsNothing) {
  BindReceiver();
  LayeredWindowUpdater::DrawCallback held;
  EXPECT_CALL(impl_, Draw(_)).WillOnce([&](LayeredWindowUpdater::DrawCallback done) {
    held = std::move(done);
  });
  Send(Empty(kDraw, 1, 9));
  // Drops the callback without running it. No reply is sent in its place, so an implementation has
  // to run the callback for the caller to be answered.
  held.Reset();
  EXPECT_TRUE(NothingSent());
}

TEST_F(LayeredWindowUpdaterTest, MessagesOnTheWrongPathAreRefused) {
  // Draw needs an answer, so the path without a responder refuses it; OnAllocatedSharedMemory
  // needs none, so the path with a responder refuses that. These refusals show only in the return
  // value and leave no validation report.
  Message draw = Empty(kDraw, 0);
  EXPECT_FALSE(LayeredWindowUpdaterStubDispatch::Accept(&impl_, &draw));
  Message allocated = WithHandle(AllocatedRequest(std::pair(1, 1), true),
                                 UnsafeRegionHandle(base::UnsafeSharedMemoryRegion::Create(16)));
  EXPECT_FALSE(LayeredWindowUpdaterStubDispatch::AcceptWithResponder(&impl_, &allocated, nullptr));
  Message unknown = Empty(0x12345678, 1);
  EXPECT_FALSE(LayeredWindowUpdaterStubDispatch::AcceptWithResponder(&impl_, &unknown, nullptr));
  EXPECT_TRUE(recorder_.reports().empty());
}

// The interceptor hands both messages on; the blocking waiter's Draw returns once the reply came.
TEST_F(LayeredWindowUpdaterTest, TestingAids) {
  class Interceptor : public LayeredWindowUpdaterTestInterceptor {
   public:
    explicit Interceptor(LayeredWindowUpdater* impl) : impl_(impl) {}
    LayeredWindowUpdater* GetForwardingInterface() override { return impl_; }

   private:
    LayeredWindowUpdater* const impl_;
  };
  Interceptor interceptor(&impl_);
  weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
  weft::Receiver<LayeredWindowUpdater> receiver(
      &interceptor, weft::PendingReceiver<LayeredWindowUpdater>(std::move(pipe.handle0)));
  weft::Remote<LayeredWindowUpdater> remote(
      weft::PendingRemote<LayeredWindowUpdater>(std::move(pipe.handle1), 0));

  EXPECT_CALL(impl_, OnAllocatedSharedMemory(gfx::Size(2, 3), _));
  remote->OnAllocatedSharedMemory(gfx::Size(2, 3), base::UnsafeSharedMemoryRegion::Create(24));
  EXPECT_CALL(impl_, Draw(_)).WillOnce([](LayeredWindowUpdater::DrawCallback done) {
    std::move(done).Run();
  });
  // The earlier message needs no separate run of the task loop: both travel in order on one pipe,
  // so it has been handled by the time Draw's reply is back.
  LayeredWindowUpdaterBlockingWaiter(remote.get()).Draw();
  testing::Mock::VerifyAndClearExpectations(&impl_);
}

TEST(LayeredWindowUpdaterTraceTest, HashesAndLabels) {
  struct Case {
    uint32_t name;
    uint32_t flags;
    // The hash comes from the message name, so both directions of Draw share one, and an unknown
    // name gives 0. The label only tells a reply, flag 2, from other messages.
    uint32_t hash;
    const char* label;
  };
  const Case cases[] = {
      {kOnAllocatedSharedMemory, 0, 0x3D7EA766, "Receive weft message"},
      {kDraw, 1, 0xE2F037FD, "Receive weft message"},
      {kDraw, 2, 0xE2F037FD, "Receive weft reply"},
      {0x12345678, 0, 0, "Receive weft message"},
  };
  for (const Case& c : cases) {
    Message message = Empty(c.name, c.flags);
    EXPECT_EQ(LayeredWindowUpdater::MessageToMethodHash(message), c.hash);
    EXPECT_STREQ(LayeredWindowUpdater::MessageToMethodName(message), c.label);
  }
}

}  // namespace
}  // namespace loom::wire
