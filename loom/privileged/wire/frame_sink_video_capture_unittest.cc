// The video capturer interface at its byte layouts: what the proxy writes, what the stub makes of
// hand-built messages, and what the validator and the stub refuse.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom::wire {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;

// Each message is checked from both ends of a pipe. A remote writes into one end and the raw bytes
// are taken from the other, then compared with a message the builder functions lay out by hand.
// Either message is then handed to a receiver bound to a recording capturer, whose text log shows
// which call came out and with what arguments. For malformed messages the tests expect a lost
// connection, an empty log and a particular first entry in the validation recorder. The constants
// are the method names that the message headers carry, so builders and receiver must agree on
// them.
constexpr uint32_t kSetFormat = 0x65A18923;
constexpr uint32_t kSetMinCapturePeriod = 0x74C2E62B;
constexpr uint32_t kSetMinSizeChangePeriod = 0x038D03E2;
constexpr uint32_t kSetResolutionConstraints = 0x5750EB7C;
constexpr uint32_t kSetAutoThrottlingEnabled = 0x02D949CC;
constexpr uint32_t kChangeTarget = 0x7422E830;
constexpr uint32_t kStart = 0x362BC564;
constexpr uint32_t kStop = 0x3D4CBE6C;
constexpr uint32_t kRequestRefreshFrame = 0x300541D6;
constexpr uint32_t kCreateOverlay = 0x04AE5B17;

// Gives "none" for an absent target, "1:2" for a whole sink, "1:2 subtree 9" or "1:2 crop 5.6" for
// a part of one. The expected call strings in the tests depend on this exact spelling.
std::string Describe(const std::optional<loom::VideoCaptureTarget>& target) {
  if (!target) return "none";
  std::string text = std::to_string(target->frame_sink_id.client_id()) + ":" +
                     std::to_string(target->frame_sink_id.sink_id());
  // get_if returns null unless the variant holds that type, so at most one suffix is added, and a
  // target for the whole sink gets none.
  if (const auto* subtree = std::get_if<loom::SubtreeCaptureId>(&target->sub_target))
    text += " subtree " + std::to_string(subtree->subtree_id());
  if (const auto* token = std::get_if<base::Token>(&target->sub_target))
    text += " crop " + std::to_string(token->high()) + "." + std::to_string(token->low());
  return text;
}

// Writes every call it takes into `calls`.
class RecordingCapturer : public FrameSinkVideoCapturer {
 public:
  // Logs the format's name rather than its number, so a wire value mapped to the wrong format
  // shows up as a different string.
  void SetFormat(media::VideoPixelFormat format) override {
    Add("SetFormat " + media::VideoPixelFormatToString(format));
  }
  // Logged in microseconds, the unit on the wire: 33 milliseconds appear as 33000.
  void SetMinCapturePeriod(base::TimeDelta period) override {
    Add("SetMinCapturePeriod " + std::to_string(period.InMicroseconds()));
  }
  void SetMinSizeChangePeriod(base::TimeDelta period) override {
    Add("SetMinSizeChangePeriod " + std::to_string(period.InMicroseconds()));
  }
  // A false flag adds no text, so " fixed" at the end is the only sign of the aspect-ratio
  // argument.
  void SetResolutionConstraints(gfx::Size min_size, gfx::Size max_size,
                                bool fixed_aspect_ratio) override {
    Add("SetResolutionConstraints " + min_size.ToString() + " " + max_size.ToString() +
        (fixed_aspect_ratio ? " fixed" : ""));
  }
  void SetAutoThrottlingEnabled(bool enabled) override {
    Add(std::string("SetAutoThrottlingEnabled ") + (enabled ? "on" : "off"));
  }
  void ChangeTarget(std::optional<loom::VideoCaptureTarget> target, uint32_t version) override {
    Add("ChangeTarget " + Describe(target) + " v" + std::to_string(version));
  }
  // Only the validity of the endpoint is logged. The consumer itself is dropped when the call
  // returns, so nothing can be sent to it afterwards.
  void Start(weft::PendingRemote<FrameSinkVideoConsumer> consumer,
             BufferFormatPreference preference) override {
    Add("Start " + std::string(consumer.is_valid() ? "consumer " : "") +
        std::to_string(static_cast<int32_t>(preference)));
  }
  void Stop() override { Add("Stop"); }
  void RequestRefreshFrame() override { Add("RequestRefreshFrame"); }
  void CreateOverlay(int32_t index,
                     weft::PendingReceiver<FrameSinkVideoCaptureOverlay> receiver) override {
    Add("CreateOverlay " + std::to_string(index) + (receiver.is_valid() ? " receiver" : ""));
  }

  // Grows in call order over all deliveries, so a test has to clear it before the delivery it
  // wants to look at.
  std::vector<std::string> calls;

 private:
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

// Params {size} with nothing but the header.
WireWriter Params(uint32_t size) {
  WireWriter w;
  // The params block is allocated first and so starts at offset 0, which is why the builders below
  // can pass plain field offsets such as 8 or 16. Fields that are never written stay zero, which
  // for a pointer means null.
  w.StructHeader(w.Alloc(size), size);
  return w;
}

// A 16-byte block with one 64-bit value (a TimeDelta) or two 32-bit values (a Size, a
// FrameSinkId, a SubtreeCaptureId) at 8.
size_t Block(WireWriter& w, uint32_t first, uint32_t second) {
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U32(at + 8, first);
  w.U32(at + 12, second);
  return at;
}

// Params hold one pointer at 8 to a block whose 64-bit count of microseconds is also at 8. The
// block is filled here because Block takes two 32-bit halves.
WireWriter PeriodMessage(int64_t microseconds) {
  WireWriter w = Params(16);
  const size_t at = w.Alloc(16);
  w.StructHeader(at, 16);
  w.U64(at + 8, static_cast<uint64_t>(microseconds));
  w.Pointer(8, at);
  return w;
}

// The minimum height is fixed at 2 and the maximum width at 640, so a refused case has exactly one
// bad dimension. For example, (0, 0, true) stands for 0x2 and 640x0 with a fixed ratio.
WireWriter ConstraintsMessage(int32_t min_width, int32_t max_height, bool fixed) {
  WireWriter w = Params(32);
  // The minimum block has to be allocated before the maximum one: the test compares whole
  // payloads, and swapping them would change both pointers.
  w.Pointer(8, Block(w, static_cast<uint32_t>(min_width), 2));
  w.Pointer(16, Block(w, 640, static_cast<uint32_t>(max_height)));
  w.U8(24, fixed ? 1 : 0);
  return w;
}

// Tag 0 selects a subtree id, which uses only the first number of the payload, and tag 1 a crop
// token, which uses both. Other tags can be set to provoke a refusal.
struct SubTarget {
  uint32_t tag;
  // Absent: the union's pointer is null.
  std::optional<std::pair<uint64_t, uint64_t>> payload;
};

// ChangeTarget {24}: target pointer at 8, version at 16. The target {32}: frame-sink id pointer
// at 8, union at 16 (size, tag, payload pointer); a subtree id {16: id at 8}, a token {24: high
// at 8, low at 16}.
WireWriter ChangeTargetMessage(std::optional<std::pair<uint32_t, uint32_t>> frame_sink_id,
                               std::optional<SubTarget> sub_target, uint32_t version = 7,
                               bool with_target = true) {
  WireWriter w = Params(24);
  // Written before the first early return because the version travels even when there is no
  // target.
  w.U32(16, version);
  // A target pointer left null is how an absent target is sent, and it is valid. Once a target is
  // present, its frame-sink id must be there too.
  if (!with_target) return w;
  const size_t target = w.Alloc(32);
  w.StructHeader(target, 32);
  w.Pointer(8, target);
  // Allocation runs target, then frame-sink id, then union payload. The byte comparison with the
  // proxy's output relies on this order.
  if (frame_sink_id)
    w.Pointer(target + 8, Block(w, frame_sink_id->first, frame_sink_id->second));
  // Leaving here keeps the union's size at zero, which marks it as absent and so selects the whole
  // sink.
  if (!sub_target) return w;
  // The 16 bytes cover the union itself: size, tag and payload pointer. A non-zero size with a
  // null payload pointer is therefore a different state from an absent union, and it is refused.
  w.U32(target + 16, 16);
  w.U32(target + 20, sub_target->tag);
  if (!sub_target->payload) return w;
  size_t payload;
  // Tag 1 needs two 64-bit halves and so a 24-byte block. Every other tag, including the unknown
  // tag 2, gets a 16-byte block holding just the first number.
  if (sub_target->tag == 1) {
    payload = w.Alloc(24);
    w.StructHeader(payload, 24);
    w.U64(payload + 8, sub_target->payload->first);
    w.U64(payload + 16, sub_target->payload->second);
  } else {
    payload = Block(w, static_cast<uint32_t>(sub_target->payload->first), 0);
  }
  w.Pointer(target + 24, payload);
  return w;
}

// Start {24}: consumer endpoint (handle index, version) at 8, preference at 16.
WireWriter StartMessage(bool with_consumer, int32_t preference) {
  WireWriter w = Params(24);
  // Index 0 means the first handle attached to the message, so a caller passing true must also
  // have ToMessage attach one. 0xFFFFFFFF marks a missing handle.
  w.U32(8, with_consumer ? 0 : 0xFFFFFFFF);
  // The cast keeps the bit pattern, so -1 goes out as 0xFFFFFFFF and values outside the enum can
  // be sent.
  w.U32(16, static_cast<uint32_t>(preference));
  return w;
}

// CreateOverlay {16}: index at 8, receiver handle index at 12.
WireWriter OverlayMessage(int32_t index, bool with_receiver) {
  WireWriter w = Params(16);
  w.U32(8, static_cast<uint32_t>(index));
  w.U32(12, with_receiver ? 0 : 0xFFFFFFFF);
  return w;
}

// Serves both the format and the throttling flag. A bool byte of 1 followed by zero padding has
// the same bytes as a little-endian 32-bit 1.
WireWriter OneValue(uint32_t value) {
  WireWriter w = Params(16);
  w.U32(8, value);
  return w;
}

// The pipe environment and the recorder of validation errors come from the base class; this
// fixture adds the capturer and a delivery helper typed for its interface.
class FrameSinkVideoCaptureWireTest : public weft::test::RawPeerTest {
 protected:
  // Hands `message` to a receiver bound to the recording capturer; true when the peer is still
  // connected afterwards.
  bool Deliver(Message message) {
    return wire_test::Deliver<FrameSinkVideoCapturer>(&impl_, std::move(message),
                                                      task_environment_);
  }

  RecordingCapturer impl_;
};

// The messages are made by functions because delivering a message consumes it, while the table of
// cases is const.
struct SentCase {
  const char* what;
  std::function<void(weft::Remote<FrameSinkVideoCapturer>&)> send;
  std::function<Message()> expected;
  const char* call;
};

// Each message as the proxy writes it equals the hand-built one, and the stub reads either into
// the same call.
TEST_F(FrameSinkVideoCaptureWireTest, MessagesAtTheirLayouts) {
  // The wire numbers follow from the arguments: NV12 is 6, ARGB is 10, 33 milliseconds are 33000
  // and one second is 1000000.
  const SentCase cases[] = {
      {"SetFormat", [](auto& r) { r->SetFormat(media::PIXEL_FORMAT_NV12); },
       [] { return OneValue(6).ToMessage(kSetFormat, 0); }, "SetFormat PIXEL_FORMAT_NV12"},
      {"SetFormat ARGB", [](auto& r) { r->SetFormat(media::PIXEL_FORMAT_ARGB); },
       [] { return OneValue(10).ToMessage(kSetFormat, 0); }, "SetFormat PIXEL_FORMAT_ARGB"},
      {"SetMinCapturePeriod", [](auto& r) { r->SetMinCapturePeriod(base::Milliseconds(33)); },
       [] { return PeriodMessage(33000).ToMessage(kSetMinCapturePeriod, 0); },
       "SetMinCapturePeriod 33000"},
      {"SetMinSizeChangePeriod", [](auto& r) { r->SetMinSizeChangePeriod(base::Seconds(1)); },
       [] { return PeriodMessage(1000000).ToMessage(kSetMinSizeChangePeriod, 0); },
       "SetMinSizeChangePeriod 1000000"},
      {"SetResolutionConstraints",
       [](auto& r) { r->SetResolutionConstraints(gfx::Size(0, 2), gfx::Size(640, 0), true); },
       [] { return ConstraintsMessage(0, 0, true).ToMessage(kSetResolutionConstraints, 0); },
       "SetResolutionConstraints 0x2 640x0 fixed"},
      {"SetAutoThrottlingEnabled", [](auto& r) { r->SetAutoThrottlingEnabled(true); },
       [] { return OneValue(1).ToMessage(kSetAutoThrottlingEnabled, 0); },
       "SetAutoThrottlingEnabled on"},
      {"ChangeTarget without a target", [](auto& r) { r->ChangeTarget(std::nullopt, 3); },
       [] { return ChangeTargetMessage(std::nullopt, std::nullopt, 3, false).ToMessage(
                kChangeTarget, 0); },
       "ChangeTarget none v3"},
      {"ChangeTarget of a whole sink",
       [](auto& r) { r->ChangeTarget(loom::VideoCaptureTarget(loom::FrameSinkId(1, 2)), 7); },
       [] { return ChangeTargetMessage(std::pair(1u, 2u), std::nullopt).ToMessage(kChangeTarget,
                                                                                    0); },
       "ChangeTarget 1:2 v7"},
      {"ChangeTarget of a subtree",
       [](auto& r) {
         r->ChangeTarget(loom::VideoCaptureTarget(loom::FrameSinkId(1, 2), loom::SubtreeCaptureId(9)), 7);
       },
       [] { return ChangeTargetMessage(std::pair(1u, 2u), SubTarget{0, std::pair(9, 0)})
                .ToMessage(kChangeTarget, 0); },
       "ChangeTarget 1:2 subtree 9 v7"},
      {"ChangeTarget of a crop region",
       [](auto& r) {
         r->ChangeTarget(loom::VideoCaptureTarget(loom::FrameSinkId(1, 2), base::Token(5, 6)), 7);
       },
       [] { return ChangeTargetMessage(std::pair(1u, 2u), SubTarget{1, std::pair(5, 6)})
                .ToMessage(kChangeTarget, 0); },
       "ChangeTarget 1:2 crop 5.6 v7"},
      {"Stop", [](auto& r) { r->Stop(); }, [] { return Params(8).ToMessage(kStop, 0); }, "Stop"},
      {"RequestRefreshFrame", [](auto& r) { r->RequestRefreshFrame(); },
       [] { return Params(8).ToMessage(kRequestRefreshFrame, 0); }, "RequestRefreshFrame"},
  };
  for (const SentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new pipe for each case leaves exactly one message to find. The remote owns one end, and
    // the test reads the other without any receiver.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Remote<FrameSinkVideoCapturer> remote(
        weft::PendingRemote<FrameSinkVideoCapturer>(std::move(pipe.handle0), 0));
    c.send(remote);
    // Lets pending pipe work finish, so that the message has arrived before it is taken.
    task_environment_.RunUntilIdle();
    Message sent;
    ASSERT_TRUE(pipe.handle1.get()->TakeMessageIf([](const Message&) { return true; }, &sent));
    Message expected = c.expected();
    EXPECT_EQ(sent.name(), expected.name());
    EXPECT_EQ(sent.flags(), 0u);
    // This covers only the payload, so name and flags are compared separately. All comparisons
    // must come before the deliveries, which move the messages away.
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(expected));

    // Cleared once for two deliveries, so the log must hold the same call twice: first from the
    // proxy's message, then from the hand-built one.
    impl_.calls.clear();
    EXPECT_TRUE(Deliver(std::move(sent)));
    EXPECT_TRUE(Deliver(std::move(expected)));
    EXPECT_EQ(impl_.calls, (std::vector<std::string>{c.call, c.call}));
  }
  EXPECT_TRUE(recorder_.reports().empty());
}

// These messages carry a handle, which ToMessage attaches through its last argument. They are
// tested towards the capturer only, and index -3 shows that the overlay index is read as signed.
TEST_F(FrameSinkVideoCaptureWireTest, EndpointsAndPreferencesReachTheCapturer) {
  struct Case {
    Message message;
    const char* call;
  };
  Case cases[] = {
      {StartMessage(true, 0).ToMessage(kStart, 0, 1), "Start consumer 0"},
      {StartMessage(true, 1).ToMessage(kStart, 0, 1), "Start consumer 1"},
      {OverlayMessage(-3, true).ToMessage(kCreateOverlay, 0, 1), "CreateOverlay -3 receiver"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.call);
    impl_.calls.clear();
    EXPECT_TRUE(Deliver(std::move(c.message)));
    EXPECT_EQ(impl_.calls, std::vector<std::string>{c.call});
  }
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(FrameSinkVideoCaptureWireTest, RefusedRequests) {
  struct Case {
    const char* what;
    Message message;
    ValidationError error;
    // Compared in every case, with -1 expected for errors not tied to one field. It is an ordinal
    // and not a byte offset: the overlay's receiver is at byte 12 but has position 2.
    int field_position;
    // Counts methods from 0 in the order of the constants above, so the resolution constraints are
    // 3 and ChangeTarget is 5. A value of -1 here means the index is not checked.
    int method_index;
    const char* text;
  };
  // Two kinds of refusal are mixed here. Missing values, bad headers, unknown tags and unknown
  // enum values are faults of layout. kReadFailed stands for well-formed fields whose value cannot
  // be converted, such as format 9, a negative size or an all-zero id.
  Case cases[] = {
      {"format naming no pixel format", OneValue(9).ToMessage(kSetFormat, 0),
       ValidationError::kReadFailed, -1, 0, nullptr},
      {"negative format", OneValue(0xFFFFFFFF).ToMessage(kSetFormat, 0),
       ValidationError::kReadFailed, -1, 0, nullptr},
      {"period missing", Params(16).ToMessage(kSetMinCapturePeriod, 0),
       ValidationError::kMissingValue, 1, -1, nullptr},
      {"negative minimum width", ConstraintsMessage(-1, 2, false).ToMessage(
           kSetResolutionConstraints, 0),
       ValidationError::kReadFailed, -1, 3, nullptr},
      {"negative maximum height", ConstraintsMessage(1, -2, false).ToMessage(
           kSetResolutionConstraints, 0),
       ValidationError::kReadFailed, -1, 3, nullptr},
      {"frame-sink id (0, 0)",
       ChangeTargetMessage(std::pair(0u, 0u), std::nullopt).ToMessage(kChangeTarget, 0),
       ValidationError::kReadFailed, -1, 5, nullptr},
      {"subtree id 0",
       ChangeTargetMessage(std::pair(1u, 2u), SubTarget{0, std::pair(0, 0)})
           .ToMessage(kChangeTarget, 0),
       ValidationError::kReadFailed, -1, 5, nullptr},
      {"all-zero crop id",
       ChangeTargetMessage(std::pair(1u, 2u), SubTarget{1, std::pair(0, 0)})
           .ToMessage(kChangeTarget, 0),
       ValidationError::kReadFailed, -1, 5, nullptr},
      {"target without a frame-sink id",
       ChangeTargetMessage(std::nullopt, std::nullopt).ToMessage(kChangeTarget, 0),
       ValidationError::kMissingValue, 1, -1, nullptr},
      {"subtree union without its payload",
       ChangeTargetMessage(std::pair(1u, 2u), SubTarget{0, std::nullopt})
           .ToMessage(kChangeTarget, 0),
       ValidationError::kMissingValue, 1, -1, nullptr},
      {"crop union without its payload",
       ChangeTargetMessage(std::pair(1u, 2u), SubTarget{1, std::nullopt})
           .ToMessage(kChangeTarget, 0),
       ValidationError::kMissingValue, 2, -1, nullptr},
      {"union tag 2",
       ChangeTargetMessage(std::pair(1u, 2u), SubTarget{2, std::pair(5, 6)})
           .ToMessage(kChangeTarget, 0),
       ValidationError::kUnknownUnionTag, -1, -1, "unknown tag in VideoCaptureSubTarget"},
      {"preference 2", StartMessage(true, 2).ToMessage(kStart, 0, 1),
       ValidationError::kUnknownEnumValue, -1, -1, nullptr},
      {"preference -1", StartMessage(true, -1).ToMessage(kStart, 0, 1),
       ValidationError::kUnknownEnumValue, -1, -1, nullptr},
      {"start without a consumer", StartMessage(false, 0).ToMessage(kStart, 0),
       ValidationError::kMissingValue, 1, -1, nullptr},
      {"overlay without a receiver", OverlayMessage(0, false).ToMessage(kCreateOverlay, 0),
       ValidationError::kMissingValue, 2, -1, nullptr},
      {"params of the wrong size", Params(8).ToMessage(kSetFormat, 0),
       ValidationError::kBadStructHeader, -1, -1, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first report is examined below, so reports left from the previous case would be
    // mistaken for this one's.
    recorder_.Clear();
    impl_.calls.clear();
    EXPECT_FALSE(Deliver(std::move(c.message)));
    EXPECT_TRUE(impl_.calls.empty());
    // Stops the test before the first element of an empty list is read.
    ASSERT_FALSE(recorder_.reports().empty());
    const weft::internal::ValidationErrorReport report = recorder_.reports()[0];
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.field_position, c.field_position);
    EXPECT_EQ(report.interface_name, "loom.wire.FrameSinkVideoCapturer");
    if (c.method_index >= 0) {
      EXPECT_EQ(report.method_index, c.method_index);
    }
    if (c.text) {
      EXPECT_EQ(report.text, c.text);
    }
  }
}

// The lookup goes by message name alone, so params with only a header will do for every method.
// The last entry names no method of the interface and must give 0.
TEST_F(FrameSinkVideoCaptureWireTest, TraceHashes) {
  const std::pair<uint32_t, uint32_t> hashes[] = {
      {kSetFormat, 0xA9F39386},           {kSetMinCapturePeriod, 0x675C261C},
      {kSetMinSizeChangePeriod, 0xF968106A}, {kSetResolutionConstraints, 0x2F1E9661},
      {kSetAutoThrottlingEnabled, 0x0A77B98E}, {kChangeTarget, 0x2EF9840E},
      {kStart, 0x95477665},               {kStop, 0xB8B2AC7A},
      {kRequestRefreshFrame, 0xF44A378C}, {kCreateOverlay, 0x46A03213},
      {0x12345678, 0},
  };
  for (const auto& [name, hash] : hashes) {
    Message message = Params(8).ToMessage(name, 0);
    EXPECT_EQ(FrameSinkVideoCapturer::MessageToMethodHash(message), hash) << std::hex << name;
  }
}

}  // namespace
}  // namespace loom::wire
