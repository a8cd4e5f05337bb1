// The begin-frame interfaces between the browser and a display's root frame sink at their byte
// layouts: begin frames forwarded, external begin frames answered through the reply path, vsync
// updates, and what each side refuses.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/begin_frame_observer.weft.h"
#include "loom/privileged/wire/external_begin_frame_controller.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "loom/privileged/wire/vsync_parameter_observer.weft.h"
#include "platform/base/bind.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/wire_writer.h"
#include "testing/privileged/recording_browser_interfaces.h"

namespace loom {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire::BeginFrameObserver;
using wire::ExternalBeginFrameController;
using wire::VSyncParameterObserver;
using namespace wire_test;  // NOLINT

// Message names spelled out as numbers, so that a renumbered method makes the name checks below
// fail instead of passing unnoticed.
constexpr uint32_t kOnStandaloneBeginFrame = 0x5C040B5E;
constexpr uint32_t kIssueExternalBeginFrame = 0x64EC639B;
constexpr uint32_t kOnVSyncParametersUpdated = 0x2B3A011A;

// Frame 2 of source 1 at 1 ms, deadline 9 ms, interval 16666 us, trace id 5, three frames
// throttled, on the critical path.
BeginFrameArgs TestArgs() {
  BeginFrameArgs args = BeginFrameArgs::Create(1, 2, base::TimeTicks() + base::Milliseconds(1),
                                               base::TimeTicks() + base::Milliseconds(9),
                                               base::Microseconds(16666), BeginFrameArgs::NORMAL);
  args.trace_id = 5;
  args.frames_throttled_since_last = 3;
  args.on_critical_path = true;
  args.animate_only = false;
  return args;
}
// The begin frame of TestArgs in wire units: 1 ms is written as 1000 and 9 ms as 9000
// microseconds. Bit 0 is on_critical_path, so 0b01 leaves animate_only clear. Keep the two in
// step, because the tests compare them. `type` is a raw integer so that a value outside the enum
// can be written: 1 is NORMAL, 2 is MISSED, 3 is refused.
Args TestArgsLayout(int32_t type = 1) {
  return {.frame_time = 1000,
          .deadline = 9000,
          .interval = 16666,
          .source_id = 1,
          .sequence_number = 2,
          .frames_throttled_since_last = 3,
          .trace_id = 5,
          .type = type,
          .bits = 0b01};
}

// OnStandaloneBeginFrame {16}: BeginFrameArgs pointer at 8.
Message StandaloneMessage(int32_t type) {
  WireWriter w;
  // The params struct is allocated first so that it starts at offset 0; the 8 passed to Pointer
  // below is counted from there.
  w.StructHeader(w.Alloc(16), 16);
  w.Pointer(8, BeginFrameArgsBlock(w, TestArgsLayout(type)));
  return w.ToMessage(kOnStandaloneBeginFrame, 0);
}
// IssueExternalBeginFrame {24}: BeginFrameArgs pointer at 8, force in bit 0 of 16.
Message IssueMessage(int32_t type, bool force, uint64_t request_id = 0) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, BeginFrameArgsBlock(w, TestArgsLayout(type)));
  w.U8(16, force ? 1 : 0);
  // The id lies outside the payload, so the default 0 serves wherever no reply is matched against
  // it.
  return w.ToMessage(kIssueExternalBeginFrame, kExpectsReply, 0, request_id);
}
// The reply {16}: BeginFrameAck pointer at 8.
Message AckReply(uint64_t sequence_number, uint64_t request_id) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // With sequence_number 2 this equals BeginFrameAck(1, 2, true, 5); the block takes the 5 before
  // the flag, the constructor after it. A sequence_number of 0 makes the reply that the caller
  // refuses.
  w.Pointer(8, BeginFrameAckBlock(w, 1, sequence_number, 5, true));
  return w.ToMessage(kIssueExternalBeginFrame, kIsReply, 0, request_id);
}
// The external begin-frame source's side: keeps each begin frame with its reply callback.
class RecordingExternalBeginFrameController : public ExternalBeginFrameController {
 public:
  struct Issued {
    BeginFrameArgs args;
    bool force;
    IssueExternalBeginFrameCallback callback;
  };
  void IssueExternalBeginFrame(BeginFrameArgs args, bool force,
                               IssueExternalBeginFrameCallback callback) override {
    // The callback is kept unrun, so the test decides when the reply leaves. It can run only once,
    // hence the moves here and at the call.
    issued.push_back({args, force, std::move(callback)});
  }
  std::vector<Issued> issued;
};

class BeginFrameInterfacesTest : public weft::test::RawPeerTest {};

TEST_F(BeginFrameInterfacesTest, StandaloneBeginFramesAreForwardedWhole) {
  RemoteAndPeer<BeginFrameObserver> proxy;
  proxy.remote->OnStandaloneBeginFrame(TestArgs());
  Message sent = weft::test::TakeMessage(proxy.peer, task_environment_);
  EXPECT_EQ(sent.name(), kOnStandaloneBeginFrame);
  EXPECT_EQ(sent.flags(), 0u);
  // The proxy's bytes are checked against a hand-built message, and the stub is then fed
  // hand-built messages too. A mistake shared by writer and reader would survive a plain round
  // trip but not this.
  EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(StandaloneMessage(1)));

  RecordingStandaloneBeginFrameObserver observer;
  EXPECT_TRUE(Deliver<BeginFrameObserver>(&observer, StandaloneMessage(1), task_environment_));
  EXPECT_TRUE(Deliver<BeginFrameObserver>(&observer, StandaloneMessage(2), task_environment_));
  ASSERT_EQ(observer.received().size(), 2u);
  EXPECT_EQ(observer.received()[0], TestArgs());
  EXPECT_EQ(observer.received()[1].type, BeginFrameArgs::MISSED);

  // The begin-frame type's own validation refuses a type past MISSED before any read.
  EXPECT_FALSE(Deliver<BeginFrameObserver>(&observer, StandaloneMessage(3), task_environment_));
  EXPECT_EQ(recorder_.first_error(), ValidationError::kUnknownEnumValue);
  EXPECT_EQ(observer.received().size(), 2u);
}

TEST_F(BeginFrameInterfacesTest, ExternalBeginFrameIsAnsweredWithTheAcknowledgement) {
  RecordingExternalBeginFrameController controller;
  // This receiver stays bound for the whole test, because a reply travels back over the pipe its
  // request came in on, some time after the call.
  weft::Receiver<ExternalBeginFrameController> receiver(
      &controller, NearReceiver<ExternalBeginFrameController>());
  // Id 12 is nonzero so that the check on the reply can tell an echoed id from a default one.
  Send(IssueMessage(1, false, 12));
  ASSERT_EQ(controller.issued.size(), 1u);
  EXPECT_EQ(controller.issued[0].args, TestArgs());
  EXPECT_FALSE(controller.issued[0].force);

  // The ack goes out when the display finishes the frame.
  std::move(controller.issued[0].callback).Run(BeginFrameAck(1, 2, true, 5));
  Message reply = Sent();
  EXPECT_EQ(reply.name(), kIssueExternalBeginFrame);
  EXPECT_EQ(reply.flags(), kIsReply);
  EXPECT_EQ(reply.request_id(), 12u);
  EXPECT_EQ(weft::test::PayloadBytes(reply), weft::test::PayloadBytes(AckReply(2, 12)));

  // This request's callback is never run, so it puts no reply in the pipe; the last check of this
  // test counts on that.
  Send(IssueMessage(1, true));
  ASSERT_EQ(controller.issued.size(), 2u);
  EXPECT_TRUE(controller.issued[1].force);

  // A refused begin frame is never issued and never answered.
  Send(IssueMessage(3, false));
  EXPECT_EQ(controller.issued.size(), 2u);
  EXPECT_EQ(recorder_.first_error(), ValidationError::kUnknownEnumValue);
  EXPECT_TRUE(NearEndClosed());
  // Sent() already took the first reply and the second callback is unrun, so a message found by
  // this accept-everything predicate would be an answer to the refused request.
  Message none;
  EXPECT_FALSE(peer_.get()->TakeMessageIf([](const Message&) { return true; }, &none));
}

TEST_F(BeginFrameInterfacesTest, TheCallerRefusesAZeroSequenceAcknowledgement) {
  // The valid 2 goes first and shows that the reply path works, so that the 0 round fails for its
  // sequence number alone.
  for (uint64_t sequence_number : {uint64_t{2}, uint64_t{0}}) {
    SCOPED_TRACE(sequence_number);
    recorder_.Clear();
    RemoteAndPeer<ExternalBeginFrameController> proxy;
    // Stays empty unless the reply callback runs, which tells a dropped acknowledgement from one
    // with default values.
    std::optional<BeginFrameAck> acked;
    proxy.remote->IssueExternalBeginFrame(
        TestArgs(), true,
        base::BindOnce([](std::optional<BeginFrameAck>* out, BeginFrameAck ack) { *out = ack; },
                       &acked));
    Message request = weft::test::TakeMessage(proxy.peer, task_environment_);
    EXPECT_EQ(request.flags(), kExpectsReply);
    EXPECT_EQ(weft::test::PayloadBytes(request), weft::test::PayloadBytes(IssueMessage(1, true)));
    // The proxy chose the request id, so the reply has to copy it from the request to be matched
    // to the waiting callback.
    ASSERT_TRUE(proxy.peer.get()->Write(AckReply(sequence_number, request.request_id())));
    task_environment_.RunUntilIdle();
    if (sequence_number != 0) {
      EXPECT_EQ(acked, BeginFrameAck(1, 2, true, 5));
      continue;
    }
    EXPECT_FALSE(acked);
    ExpectReadFailure(recorder_, "loom.wire.ExternalBeginFrameController", 0, /*is_reply=*/true);
  }
}

TEST_F(BeginFrameInterfacesTest, VSyncUpdatesArrive) {
  RemoteAndPeer<VSyncParameterObserver> proxy;
  proxy.remote->OnVSyncParametersUpdated(base::TimeTicks() + base::Microseconds(500),
                                         base::Microseconds(8333));
  Message sent = weft::test::TakeMessage(proxy.peer, task_environment_);
  EXPECT_EQ(sent.name(), kOnVSyncParametersUpdated);
  // Both times travel as microseconds: 500 for the timebase, counted from the null TimeTicks, and
  // 8333 for the interval.
  EXPECT_EQ(weft::test::PayloadBytes(sent),
            weft::test::PayloadBytes(TimesMessage(kOnVSyncParametersUpdated, 500, 8333)));

  RecordingVSyncParameterObserver observer;
  EXPECT_TRUE(Deliver<VSyncParameterObserver>(
      &observer, TimesMessage(kOnVSyncParametersUpdated, 500, 8333), task_environment_));
  ASSERT_EQ(observer.updates().size(), 1u);
  EXPECT_EQ(observer.updates()[0].timebase, base::TimeTicks() + base::Microseconds(500));
  EXPECT_EQ(observer.updates()[0].interval, base::Microseconds(8333));

  EXPECT_FALSE(Deliver<VSyncParameterObserver>(
      &observer, TimesMessage(kOnVSyncParametersUpdated, 500, std::nullopt), task_environment_));
  ASSERT_FALSE(recorder_.reports().empty());
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  // Field positions count from 1: the timebase is field 1 and the missing interval is field 2.
  EXPECT_EQ(recorder_.reports()[0].field_position, 2);
  EXPECT_EQ(observer.updates().size(), 1u);
}

TEST_F(BeginFrameInterfacesTest, TraceHashes) {
  Message standalone = EmptyMessage(kOnStandaloneBeginFrame, 0);
  Message issue = EmptyMessage(kIssueExternalBeginFrame, kExpectsReply);
  Message vsync = EmptyMessage(kOnVSyncParametersUpdated, 0);
  EXPECT_EQ(BeginFrameObserver::MessageToMethodHash(standalone), 0x8D00AA54u);
  // A message name of another interface hashes to 0.
  EXPECT_EQ(BeginFrameObserver::MessageToMethodHash(issue), 0u);
  EXPECT_EQ(ExternalBeginFrameController::MessageToMethodHash(issue), 0xC0606E8Du);
  EXPECT_EQ(VSyncParameterObserver::MessageToMethodHash(vsync), 0x765D5E9Du);
}

}  // namespace
}  // namespace loom
