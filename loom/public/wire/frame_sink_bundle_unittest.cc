// The bundle interfaces at their byte layouts: what the proxies write, what the stubs make of it,
// and what validation refuses.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/public/wire/frame_sink_bundle.weft.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire::BundledFrameSubmission;
using wire::BundledFrameSubmissionData;
using Tag = wire::BundledFrameSubmissionData::Tag;

// Checks the bundled form of frame-sink messages, in which one pipe serves several sinks and each
// entry names its sink by id. Proxies write into a pipe whose raw message is compared with a
// hand-built layout, and stubs are fed hand-built or edited messages through a fresh pipe each
// time. Recording implementations show what got through, while the fixture's error recorder shows
// why something was refused. A submission list is delivered whole or not at all, so one bad entry
// must keep its neighbours from arriving too.
constexpr uint32_t kBundleInitializeSinkType = 0x6B730388;
constexpr uint32_t kSubmit = 0x5C35F4C2;
constexpr uint32_t kFlushNotifications = 0x6A10EB62;

uint32_t BundleU32At(const Message& message, size_t at) {
  uint32_t value;
  std::memcpy(&value, message.payload() + at, 4);
  return value;
}
// The payload offset a relative pointer at `field` names.
size_t BundleTarget(const Message& message, size_t field) {
  uint64_t offset;
  std::memcpy(&offset, message.payload() + field, 8);
  return field + offset;
}

// One submission as the test lays it out: the union's byte size and tag, and what its payload
// pointer names (nothing, a BeginFrameAck or a Mailbox).
struct Submission {
  uint32_t sink_id;
  // 16 is the size of a union that is present; 0 marks a null union, whatever the tag and payload
  // pointer say.
  uint32_t union_size = 16;
  // 0 stands for a frame, 1 for a did-not-produce acknowledgement and 2 for a bitmap deletion. The
  // tag is set independently of the payload kind so that tests can build mismatches.
  uint32_t tag;
  enum Payload { kNone, kAck, kMailbox } payload;
};

// Submit params {16}: pointer at 8 to an array of pointers to BundledFrameSubmission {32: sink id
// at 8, inline union at 16 {byte size, tag, payload pointer at 24}}. The ack is {40: source id 1
// at 8, sequence number 2 at 16, trace id -1 at 24, no damage}; the mailbox {16} names 16 bytes
// 1 to 16.
Message SubmitMessage(const std::vector<Submission>& submissions) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const uint32_t n = static_cast<uint32_t>(submissions.size());
  // An 8-byte header plus one 8-byte pointer for each submission: 24 bytes for two. The array then
  // spans 16 to 40, and the first submission starts at 40.
  const size_t array = w.Alloc(8 + 8 * n);
  w.ArrayHeader(array, 8 + 8 * n, n);
  w.Pointer(8, array);
  for (uint32_t i = 0; i < n; ++i) {
    const Submission& s = submissions[i];
    // Each submission is followed by its own payload before the next one is allocated. This order
    // matters because the result is compared byte for byte with what the proxy writes.
    const size_t at = w.Alloc(32);
    w.StructHeader(at, 32);
    // For the first entry the pointer sits at 16 + 8 = 24 and names 40, so it holds 16.
    w.Pointer(array + 8 + 8 * i, at);
    w.U32(at + 8, s.sink_id);
    w.U32(at + 16, s.union_size);
    w.U32(at + 20, s.tag);
    if (s.payload == Submission::kAck) {
      const size_t ack = w.Alloc(40);
      w.StructHeader(ack, 40);
      w.U64(ack + 8, 1);
      w.U64(ack + 16, 2);
      // All bits set is -1 as a signed 64-bit value, the trace id of an ack constructed without
      // one. The damage byte at 32 is not written and stays 0.
      w.U64(ack + 24, ~uint64_t{0});
      w.Pointer(at + 24, ack);
    } else if (s.payload == Submission::kMailbox) {
      const size_t box = w.Alloc(16);
      w.StructHeader(box, 16);
      w.Pointer(at + 24, box);
      const size_t bytes = w.Alloc(24);
      w.ArrayHeader(bytes, 24, 16);
      w.Pointer(box + 8, bytes);
      // The bytes run from 1 to 16 and must agree with Mailbox1To16, which builds the same name
      // for the proxy side and for the final comparison.
      for (uint8_t b = 0; b < 16; ++b) w.U8(bytes + 8 + b, b + 1);
    }
  }
  return w.ToMessage(kSubmit, 0);
}

gpu::Mailbox Mailbox1To16() {
  gpu::Mailbox::Name name;
  for (int8_t b = 0; b < 16; ++b) name[b] = static_cast<int8_t>(b + 1);
  return gpu::Mailbox::FromName(name);
}

// FlushNotifications params {32}: three array pointers at 8, 16 and 24; `missing` (1 to 3) is
// left null.
Message FlushMessage(int missing) {
  // Passing 0 matches no field, so all three arrays are written and the message is valid.
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  for (int field = 1; field <= 3; ++field) {
    // Skipping leaves out the array as well as its pointer, so later arrays move up. With 2
    // missing, the others lie at 32 and 40, and the pointers at 8 and 24 hold 24 and 16.
    if (field == missing) continue;
    const size_t array = w.Alloc(8);
    w.ArrayHeader(array, 8, 0);
    w.Pointer(8 * field, array);
  }
  return w.ToMessage(kFlushNotifications, 0);
}

// Keeps what Submit received so that a test can look at it after the message is gone. The
// remaining methods do nothing, since the tests judge those messages by their bytes or by the
// reported error.
class RecordingBundle : public wire::FrameSinkBundle {
 public:
  void InitializeCompositorFrameSinkType(uint32_t, wire::CompositorFrameSinkType) override {}
  void SetNeedsBeginFrame(uint32_t, bool) override {}
  void Submit(std::vector<BundledFrameSubmission> submissions) override {
    submits.push_back(std::move(submissions));
  }
  void DidAllocateSharedBitmap(uint32_t, base::ReadOnlySharedMemoryRegion, gpu::Mailbox) override {}

  // The outer vector has one element per Submit call and the inner one an entry per submission, so
  // an empty submission list still counts as a call.
  std::vector<std::vector<BundledFrameSubmission>> submits;
};

// Counts flushes and ignores their contents; the tests only need to know whether a message got
// through.
class RecordingBundleClient : public wire::FrameSinkBundleClient {
 public:
  void FlushNotifications(std::vector<wire::BundledReturnedResources> acks,
                          std::vector<wire::BeginFrameInfo> begin_frames,
                          std::vector<wire::BundledReturnedResources> reclaimed) override {
    ++flushes;
  }
  void OnBeginFrameSourcePausedChanged(uint32_t, bool) override {}
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t, uint32_t) override {}

  int flushes = 0;
};

class FrameSinkBundleWireTest : public weft::test::RawPeerTest {
 protected:
  // Binds `receiver` to a new pipe, writes `message` into it and reports whether the pipe stayed
  // open.
  template <typename Interface>
  bool Deliver(weft::Receiver<Interface>& receiver, Message message) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    receiver.Bind(weft::PendingReceiver<Interface>(std::move(pipe.handle0)));
    // Clearing just before the write means that any report found afterwards belongs to this
    // message.
    recorder_.Clear();
    EXPECT_TRUE(pipe.handle1.get()->Write(std::move(message)));
    task_environment_.RunUntilIdle();
    // The state must be read here, because the test's end of the pipe is a local and goes away on
    // return.
    return !pipe.handle1.get()->IsPeerClosed();
  }
  template <typename Interface>
  Message Written(void (*send)(Interface*)) {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Remote<Interface> remote(weft::PendingRemote<Interface>(std::move(pipe.handle0), 0));
    // `send` is a plain function pointer, so callers pass lambdas without captures and build their
    // arguments inside them. The message is taken off the pipe while the remote is still alive.
    send(remote.get());
    return weft::test::TakeMessage(pipe.handle1, task_environment_);
  }
};

// One list carries two kinds of entry for sinks 4 and 5. The expected payload adds up to 16 + 24 +
// (32 + 40) + (32 + 16 + 24) = 184 bytes.
TEST_F(FrameSinkBundleWireTest, SubmitCarriesAcknowledgementsAndDeletionsForSeveralSinks) {
  Message sent = Written<wire::FrameSinkBundle>([](wire::FrameSinkBundle* bundle) {
    std::vector<BundledFrameSubmission> submissions;
    submissions.emplace_back(
        4, BundledFrameSubmissionData::NewDidNotProduceFrame(BeginFrameAck(1, 2, false)));
    submissions.emplace_back(5,
                             BundledFrameSubmissionData::NewDidDeleteSharedBitmap(Mailbox1To16()));
    bundle->Submit(std::move(submissions));
  });
  const std::vector<Submission> layout = {{4, 16, 1, Submission::kAck},
                                          {5, 16, 2, Submission::kMailbox}};
  EXPECT_EQ(sent.name(), kSubmit);
  EXPECT_EQ(sent.flags(), 0u);
  EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(SubmitMessage(layout)));

  RecordingBundle bundle;
  weft::Receiver<wire::FrameSinkBundle> receiver(&bundle);
  // The stub receives the hand-built message, not the proxy's, so reading is tested on its own.
  EXPECT_TRUE(Deliver(receiver, SubmitMessage(layout)));
  ASSERT_EQ(bundle.submits.size(), 1u);
  const std::vector<BundledFrameSubmission>& read = bundle.submits[0];
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].sink_id, 4u);
  // The kind is asserted before the getter is used, as the getter only fits the matching
  // alternative.
  ASSERT_TRUE(read[0].data.is_did_not_produce_frame());
  EXPECT_EQ(read[0].data.get_did_not_produce_frame(), BeginFrameAck(1, 2, false));
  EXPECT_EQ(read[1].sink_id, 5u);
  ASSERT_TRUE(read[1].data.is_did_delete_shared_bitmap());
  EXPECT_EQ(read[1].data.get_did_delete_shared_bitmap(), Mailbox1To16());
}

// Every refused case holds a single submission with one thing wrong, so the report can be traced
// to that one cause.
TEST_F(FrameSinkBundleWireTest, SubmitValidation) {
  struct Case {
    const char* what;
    std::vector<Submission> submissions;
    ValidationError error;
    int field_position;
    std::string text;
  };
  // The position depends on what is missing. An absent payload reports the tag plus 1, so tag 0
  // gives 1 and tag 2 gives 3. A null union is reported by the submission instead, where the data
  // is field 2 after the sink id. An unknown tag has no position, hence -1, but brings a text.
  const Case cases[] = {
      {"empty", {}, ValidationError::kNone, -1, ""},
      {"unknown tag",
       {{4, 16, 3, Submission::kAck}},
       ValidationError::kUnknownUnionTag,
       -1,
       "unknown tag in BundledFrameSubmissionData"},
      {"frame without payload",
       {{4, 16, 0, Submission::kNone}},
       ValidationError::kMissingValue,
       1,
       ""},
      {"deletion without payload",
       {{4, 16, 2, Submission::kNone}},
       ValidationError::kMissingValue,
       3,
       ""},
      {"null union", {{4, 0, 0, Submission::kNone}}, ValidationError::kMissingValue, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingBundle bundle;
    weft::Receiver<wire::FrameSinkBundle> receiver(&bundle);
    const bool open = Deliver(receiver, SubmitMessage(c.submissions));
    // An empty list is the one accepted case, so the pipe must stay open there and close in the
    // others.
    EXPECT_EQ(open, c.error == ValidationError::kNone);
    if (c.error == ValidationError::kNone) {
      ASSERT_EQ(bundle.submits.size(), 1u);
      EXPECT_TRUE(bundle.submits[0].empty());
      continue;
    }
    EXPECT_TRUE(bundle.submits.empty());
    ASSERT_EQ(recorder_.reports().size(), 1u);
    EXPECT_EQ(recorder_.reports()[0].error, c.error);
    EXPECT_EQ(recorder_.reports()[0].field_position, c.field_position);
    // An empty expected text means that the text is not compared.
    if (!c.text.empty()) {
      EXPECT_EQ(recorder_.reports()[0].text, c.text);
    }
  }
}

// The first entry is valid and the second only fails when it is converted to its C++ type, so this
// shows that entries read earlier are not handed over on their own.
TEST_F(FrameSinkBundleWireTest, SubmitWithAnUnreadableFrameIsRefusedAsAWhole) {
  Message sent = Written<wire::FrameSinkBundle>([](wire::FrameSinkBundle* bundle) {
    std::vector<BundledFrameSubmission> submissions;
    submissions.emplace_back(
        4, BundledFrameSubmissionData::NewDidNotProduceFrame(BeginFrameAck(1, 2, false)));
    submissions.emplace_back(
        5, BundledFrameSubmissionData::NewFrame(wire::BundledCompositorFrame(
               LocalSurfaceId(1, 2, base::UnguessableToken::Create()),
               CompositorFrameBuilder(gfx::Size(4, 4)).Build(), std::nullopt, 0)));
    bundle->Submit(std::move(submissions));
  });
  // The second submission's frame {40} names its LocalSurfaceId at 8; a parent sequence number
  // of 0 is not a valid id.
  const size_t array = BundleTarget(sent, 8);
  // 16 is the 8-byte array header plus one pointer, which selects the second submission.
  const size_t submission = BundleTarget(sent, array + 16);
  // Tag 0 confirms that the pointers have led to the frame entry before anything is overwritten.
  EXPECT_EQ(BundleU32At(sent, submission + 20), 0u);
  const size_t frame = BundleTarget(sent, submission + 24);
  const size_t id = BundleTarget(sent, frame + 8);
  const uint32_t zero = 0;
  // The struct keeps its size and pointers, so structural validation has nothing to object to. The
  // value is rejected during reading, which is why a read failure is expected below.
  std::memcpy(sent.mutable_payload() + id + 8, &zero, 4);

  RecordingBundle bundle;
  weft::Receiver<wire::FrameSinkBundle> receiver(&bundle);
  EXPECT_FALSE(Deliver(receiver, std::move(sent)));
  EXPECT_TRUE(bundle.submits.empty());
  // The read failure is the one report of the refused message.
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kReadFailed);
  // Method indexes count from 0 in the order of the interface, where Submit follows
  // InitializeCompositorFrameSinkType and SetNeedsBeginFrame.
  EXPECT_EQ(recorder_.reports()[0].method_index, 2);
  EXPECT_EQ(recorder_.reports()[0].interface_name, "loom.wire.FrameSinkBundle");
}

TEST_F(FrameSinkBundleWireTest, SinkTypeTravelsBesideTheSinkIdAndIsChecked) {
  Message sent = Written<wire::FrameSinkBundle>([](wire::FrameSinkBundle* bundle) {
    bundle->InitializeCompositorFrameSinkType(9, wire::CompositorFrameSinkType::kVideo);
  });
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // The sink id at 8 and the type at 12 share one 8-byte slot, so the params still take 16 bytes.
  // kVideo is the value 1.
  w.U32(8, 9);
  w.U32(12, 1);
  EXPECT_EQ(weft::test::PayloadBytes(sent), w.payload());

  // The same writer is reused with only the type changed to 4, so the sink id cannot be the cause
  // of the refusal.
  w.U32(12, 4);
  RecordingBundle bundle;
  weft::Receiver<wire::FrameSinkBundle> receiver(&bundle);
  EXPECT_FALSE(Deliver(receiver, w.ToMessage(kBundleInitializeSinkType, 0)));
  EXPECT_EQ(recorder_.first_error(), ValidationError::kUnknownEnumValue);
}

TEST_F(FrameSinkBundleWireTest, FlushNotificationsNeedsAllThreeArrays) {
  Message sent = Written<wire::FrameSinkBundleClient>(
      [](wire::FrameSinkBundleClient* client) { client->FlushNotifications({}, {}, {}); });
  EXPECT_EQ(sent.name(), kFlushNotifications);
  EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(FlushMessage(0)));

  // 0 is the control run with nothing missing. The other values drop one array each, and that
  // value is also the field position to be reported.
  for (int missing = 0; missing <= 3; ++missing) {
    SCOPED_TRACE(missing);
    RecordingBundleClient client;
    weft::Receiver<wire::FrameSinkBundleClient> receiver(&client);
    EXPECT_EQ(Deliver(receiver, FlushMessage(missing)), missing == 0);
    EXPECT_EQ(client.flushes, missing == 0 ? 1 : 0);
    if (missing != 0) {
      ASSERT_EQ(recorder_.reports().size(), 1u);
      EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
      EXPECT_EQ(recorder_.reports()[0].field_position, missing);
    }
  }
}

}  // namespace
}  // namespace loom
