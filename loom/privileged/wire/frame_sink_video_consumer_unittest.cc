// The capturer's consumer, the per-frame callbacks and the capture overlay at their byte layouts:
// what the proxies write, what the stubs make of it, and what the validators and stubs refuse.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/frame_sink_video_capture.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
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

// Three interfaces are exercised with one set of helpers: Written captures what a remote puts on a
// pipe, Deliver hands a message to a receiver, and the recording classes append what they are
// called with to one shared list. Messages without handles are compared byte for byte with
// hand-built ones. Messages that carry a frame come from a real remote, then are either checked at
// chosen offsets or damaged in place. ExpectRefused gathers the checks for a bad message:
// connection lost, nothing recorded, and the right first validation report.
constexpr uint32_t kOnFrameCaptured = 0x19511B57;
constexpr uint32_t kOnFrameWithEmptyRegion = 0x3EE3CDFC;
constexpr uint32_t kOnStopped = 0x53E09158;
constexpr uint32_t kOnLog = 0x6A63346B;
constexpr uint32_t kDone = 0x09CBCB5D;
constexpr uint32_t kProvideFeedback = 0x7A7968C6;
constexpr uint32_t kSetImageAndBounds = 0x4F7CE85B;
constexpr uint32_t kSetBounds = 0x6BB34DAF;

// Shared by all three recording classes and outlives each test, so it has to be emptied before a
// delivery whose calls are compared.
std::vector<std::string> g_calls;

// Logs format, coded size and content rectangle, then adds words for the optional parts. The
// visible rectangle is not logged, so a change to it would go unnoticed here.
class RecordingConsumer : public FrameSinkVideoConsumer {
 public:
  void OnFrameCaptured(media::wire::VideoBufferHandle buffer, media::wire::VideoFrameInfo info,
                       gfx::Rect content_rect,
                       weft::PendingRemote<FrameSinkVideoConsumerFrameCallbacks> callbacks) override {
    std::string call = "OnFrameCaptured " + media::VideoPixelFormatToString(info.pixel_format) +
                       " " + info.coded_size.ToString() + " " + content_rect.ToString();
    // The handle is a union, so the region may be read only after checking that it is the member
    // in use.
    if (buffer.is_read_only_shmem_region()) {
      call += " region " + std::to_string(buffer.get_read_only_shmem_region().GetSize());
    }
    if (callbacks.is_valid()) call += " callbacks";
    g_calls.push_back(call);
  }
  void OnFrameWithEmptyRegion() override { g_calls.push_back("OnFrameWithEmptyRegion"); }
  void OnStopped() override { g_calls.push_back("OnStopped"); }
  void OnLog(std::string message) override { g_calls.push_back("OnLog " + message); }
};

class RecordingCallbacks : public FrameSinkVideoConsumerFrameCallbacks {
 public:
  void Done() override { g_calls.push_back("Done"); }
  // std::to_string prints six decimals, so 0.5 is logged as "0.500000". The frame rate is left out
  // of the log and is covered only by the byte comparison.
  void ProvideFeedback(media::VideoCaptureFeedback feedback) override {
    g_calls.push_back("ProvideFeedback " + std::to_string(feedback.resource_utilization) + " " +
                      std::to_string(feedback.max_pixels));
  }
};

class RecordingOverlay : public FrameSinkVideoCaptureOverlay {
 public:
  // Logs the image's dimensions but not its pixels, so the tests say nothing about pixel content.
  void SetImageAndBounds(SkBitmap image, gfx::RectF bounds) override {
    g_calls.push_back("SetImageAndBounds " + std::to_string(image.width()) + "x" +
                      std::to_string(image.height()) + " " + bounds.ToString());
  }
  void SetBounds(gfx::RectF bounds) override { g_calls.push_back("SetBounds " + bounds.ToString()); }
};

// Despite its name it starts the params of the callback and overlay messages as well. The block is
// the first one allocated, so field offsets count from 0, and unwritten fields stay zero.
WireWriter ConsumerParams(uint32_t size) {
  WireWriter w;
  w.StructHeader(w.Alloc(size), size);
  return w;
}

// SetBounds {16}: pointer at 8 to a RectF {24: x, y, width, height as floats at 8}.
WireWriter BoundsMessage(float width) {
  // Only the width varies: the rectangle is always at 1,2 with height 4. A width of 3 gives the
  // valid message and -3 the refused one.
  WireWriter w = ConsumerParams(16);
  const size_t rect = w.Alloc(24);
  w.StructHeader(rect, 24);
  w.F32(rect + 8, 1);
  w.F32(rect + 12, 2);
  w.F32(rect + 16, width);
  w.F32(rect + 20, 4);
  w.Pointer(8, rect);
  return w;
}

// ProvideFeedback {16}: pointer at 8 to the feedback {24: utilisation double at 8, frame rate
// float at 16, pixels int32 at 20}.
WireWriter FeedbackMessage(double utilization) {
  WireWriter w = ConsumerParams(16);
  const size_t feedback = w.Alloc(24);
  w.StructHeader(feedback, 24);
  // The writer takes 64-bit integers, so the double's bits are copied over unchanged. This also
  // carries a NaN through intact, which the refusal test needs.
  uint64_t bits;
  std::memcpy(&bits, &utilization, sizeof(bits));
  w.U64(feedback + 8, bits);
  // The rate of 30 and the 1000 pixels must equal those in the feedback sent through the remote,
  // or the payload comparison fails.
  w.F32(feedback + 16, 30);
  w.U32(feedback + 20, 1000);
  w.Pointer(8, feedback);
  return w;
}

// The smallest description these tests need, with other fields left at their defaults. An I420
// frame of 64x48 takes 64 * 48 * 3 / 2 = 4608 bytes, the size of the region in the layout test.
media::wire::VideoFrameInfo Info() {
  media::wire::VideoFrameInfo info;
  info.pixel_format = media::PIXEL_FORMAT_I420;
  info.coded_size = gfx::Size(64, 48);
  info.visible_rect = gfx::Rect(64, 48);
  return info;
}

class FrameSinkVideoConsumerWireTest : public weft::test::RawPeerTest {
 protected:
  // The list is global, so without this a test would start with the calls of the one before it.
  FrameSinkVideoConsumerWireTest() { g_calls.clear(); }

  // Hands `message` to a receiver of `Interface` bound to `impl`; true when the peer is still
  // connected afterwards.
  template <typename Interface>
  bool Deliver(Interface* impl, Message message) {
    // Callers name Interface explicitly, because deducing it from the argument would pick the
    // recording class instead of the interface it implements.
    return wire_test::Deliver<Interface>(impl, std::move(message), task_environment_);
  }

  // What a remote of `Interface` writes for `send`.
  template <typename Interface, typename Send>
  Message Written(Send send) {
    // The remote lives only as long as this call, so the message is taken from the other end
    // before the return closes the pipe.
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    weft::Remote<Interface> remote(weft::PendingRemote<Interface>(std::move(pipe.handle0), 0));
    send(remote);
    return weft::test::TakeMessage(pipe.handle1, task_environment_);
  }

  // The interface name does two jobs: it selects which receiver gets the message, and it must
  // appear in the report. A method_index of -1 skips that check, while field_position is always
  // compared.
  void ExpectRefused(Message message, ValidationError error, int field_position,
                     int method_index, const char* interface_name) {
    // Both records are emptied first because several refusals run within one test and only the
    // first report is read.
    recorder_.Clear();
    g_calls.clear();
    RecordingConsumer consumer;
    RecordingCallbacks callbacks;
    RecordingOverlay overlay;
    // As a std::string, the name is compared by its text in the branches below, where two char
    // pointers would be compared by address. Any name other than the first two goes to the
    // overlay.
    const std::string name = interface_name;
    bool connected;
    if (name == "loom.wire.FrameSinkVideoConsumer")
      connected = Deliver<FrameSinkVideoConsumer>(&consumer, std::move(message));
    else if (name == "loom.wire.FrameSinkVideoConsumerFrameCallbacks")
      connected = Deliver<FrameSinkVideoConsumerFrameCallbacks>(&callbacks, std::move(message));
    else
      connected = Deliver<FrameSinkVideoCaptureOverlay>(&overlay, std::move(message));
    EXPECT_FALSE(connected);
    EXPECT_TRUE(g_calls.empty());
    // On failure this leaves only the helper, not the calling test, and it protects the access to
    // the first report.
    ASSERT_FALSE(recorder_.reports().empty());
    const weft::internal::ValidationErrorReport report = recorder_.reports()[0];
    EXPECT_EQ(report.error, error);
    EXPECT_EQ(report.field_position, field_position);
    EXPECT_EQ(report.interface_name, name);
    if (method_index >= 0) {
      EXPECT_EQ(report.method_index, method_index);
    }
  }
};

TEST_F(FrameSinkVideoConsumerWireTest, FrameCapturedAtItsLayout) {
  // 64x48 in I420 needs 3072 bytes of luma and 1536 of chroma, 4608 together. The same number must
  // come back in the recorded call.
  base::MappedReadOnlyRegion memory = base::ReadOnlySharedMemoryRegion::Create(4608);
  ASSERT_TRUE(memory.IsValid());
  // The test keeps the other end of this pipe, so the callbacks endpoint still has a peer while
  // the message is sent and delivered.
  weft::MessagePipe callbacks_pipe = weft::WeftCreateMessagePipe();
  Message sent = Written<FrameSinkVideoConsumer>([&](auto& remote) {
    remote->OnFrameCaptured(
        media::wire::VideoBufferHandle::NewReadOnlyShmemRegion(std::move(memory.region)), Info(),
        gfx::Rect(2, 4, 60, 40),
        weft::PendingRemote<FrameSinkVideoConsumerFrameCallbacks>(
            std::move(callbacks_pipe.handle0), 0));
  });
  EXPECT_EQ(sent.name(), kOnFrameCaptured);
  EXPECT_EQ(sent.flags(), 0u);
  const std::vector<uint8_t> bytes = weft::test::PayloadBytes(sent);
  // Copies the bytes out rather than casting the pointer, so the read does not depend on
  // alignment.
  auto u32 = [&](size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
  };
  // ConsumerParams {48}; the union inline at 8 (size 16, tag 1 = read-only region); the info
  // pointer at 24 to a 64-byte struct; the rect pointer at 32; the callbacks endpoint at 40 (handle
  // 1).
  EXPECT_EQ(u32(0), 48u);
  EXPECT_EQ(u32(8), 16u);
  EXPECT_EQ(u32(12), 1u);
  EXPECT_NE(u32(16), 0u);
  // Pointers on the wire are relative to their own position, so the struct lies at 24 plus the
  // stored value. Its first 32 bits are the size from its header, expected to be 64.
  uint64_t info_offset;
  std::memcpy(&info_offset, bytes.data() + 24, sizeof(info_offset));
  EXPECT_EQ(u32(24 + info_offset), 64u);
  // Only shows that the rectangle's pointer is not null; its content is checked through the
  // recorded call.
  EXPECT_NE(u32(32), 0u);
  // The shared memory region takes handle 0, so the callbacks endpoint comes second, and exactly
  // two handles are expected.
  EXPECT_EQ(u32(40), 1u);
  ASSERT_EQ(sent.handles().size(), 2u);

  RecordingConsumer consumer;
  // Delivery moves the message and its handles away, so it has to follow all checks of the bytes.
  EXPECT_TRUE(Deliver<FrameSinkVideoConsumer>(&consumer, std::move(sent)));
  EXPECT_EQ(g_calls, std::vector<std::string>{
                         "OnFrameCaptured PIXEL_FORMAT_I420 64x48 2,4 60x40 region 4608 callbacks"});
}

TEST_F(FrameSinkVideoConsumerWireTest, MessagesWithoutHandlesBothWays) {
  struct Case {
    Message sent;
    Message expected;
    const char* call;
  };
  RecordingConsumer consumer;
  RecordingCallbacks callbacks;
  RecordingOverlay overlay;
  WireWriter log = ConsumerParams(16);
  const size_t text = log.Alloc(8 + 5);
  // A string is an array: an 8-byte header holding the total size, 13, and the element count, 5,
  // followed by the characters without a terminating zero.
  log.ArrayHeader(text, 8 + 5, 5);
  for (size_t i = 0; i < 5; ++i) log.U8(text + 8 + i, static_cast<uint8_t>("hello"[i]));
  log.Pointer(8, text);
  // Every remote call runs while this array is being filled, so both versions of each message
  // exist before the loop starts.
  Case consumer_cases[] = {
      {Written<FrameSinkVideoConsumer>([](auto& r) { r->OnFrameWithEmptyRegion(); }),
       ConsumerParams(8).ToMessage(kOnFrameWithEmptyRegion, 0), "OnFrameWithEmptyRegion"},
      {Written<FrameSinkVideoConsumer>([](auto& r) { r->OnStopped(); }),
       ConsumerParams(8).ToMessage(kOnStopped, 0), "OnStopped"},
      {Written<FrameSinkVideoConsumer>([](auto& r) { r->OnLog("hello"); }),
       log.ToMessage(kOnLog, 0), "OnLog hello"},
  };
  for (Case& c : consumer_cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(weft::test::PayloadBytes(c.sent), weft::test::PayloadBytes(c.expected));
    EXPECT_EQ(c.sent.name(), c.expected.name());
    g_calls.clear();
    // The hand-built message is the one delivered. The payloads were just found equal, so the
    // result holds for the remote's message too.
    EXPECT_TRUE(Deliver<FrameSinkVideoConsumer>(&consumer, std::move(c.expected)));
    EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
  }
  Case callback_cases[] = {
      {Written<FrameSinkVideoConsumerFrameCallbacks>([](auto& r) { r->Done(); }),
       ConsumerParams(8).ToMessage(kDone, 0), "Done"},
      {Written<FrameSinkVideoConsumerFrameCallbacks>([](auto& r) {
         r->ProvideFeedback(media::VideoCaptureFeedback{0.5, 30.0f, 1000});
       }),
       FeedbackMessage(0.5).ToMessage(kProvideFeedback, 0), "ProvideFeedback 0.500000 1000"},
  };
  // Same steps as for the consumer, but against the callbacks interface, whose type has to be
  // known at compile time and so needs its own loop.
  for (Case& c : callback_cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(weft::test::PayloadBytes(c.sent), weft::test::PayloadBytes(c.expected));
    EXPECT_EQ(c.sent.name(), c.expected.name());
    g_calls.clear();
    EXPECT_TRUE(Deliver<FrameSinkVideoConsumerFrameCallbacks>(&callbacks, std::move(c.expected)));
    EXPECT_EQ(g_calls, std::vector<std::string>{c.call});
  }
  Message bounds =
      Written<FrameSinkVideoCaptureOverlay>([](auto& r) { r->SetBounds(gfx::RectF(1, 2, 3, 4)); });
  // The width of 3 passed to the builder completes the rectangle 1,2 3x4 used in the remote call.
  EXPECT_EQ(weft::test::PayloadBytes(bounds),
            weft::test::PayloadBytes(BoundsMessage(3).ToMessage(kSetBounds, 0)));
  g_calls.clear();
  EXPECT_TRUE(Deliver<FrameSinkVideoCaptureOverlay>(&overlay, std::move(bounds)));
  EXPECT_EQ(g_calls, std::vector<std::string>{"SetBounds 1,2 3x4"});
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(FrameSinkVideoConsumerWireTest, ImageAndBoundsReachTheOverlay) {
  SkBitmap image;
  ASSERT_TRUE(image.tryAllocN32Pixels(3, 2));
  Message sent = Written<FrameSinkVideoCaptureOverlay>(
      [&](auto& r) { r->SetImageAndBounds(image, gfx::RectF(0, 0, 0.5f, 0.25f)); });
  // This is the low byte of the params size. Of the 24 bytes, 8 are the header, which leaves 16
  // for the two arguments. The rest of the payload is not compared.
  EXPECT_EQ(weft::test::PayloadBytes(sent)[0], 24u);
  RecordingOverlay overlay;
  EXPECT_TRUE(Deliver<FrameSinkVideoCaptureOverlay>(&overlay, std::move(sent)));
  EXPECT_EQ(g_calls,
            std::vector<std::string>{"SetImageAndBounds 3x2 0,0 0.5x0.25"});
}

// Each block damages one thing. Where a message needs real handles, a remote writes a valid one
// first and the test then alters its bytes; the simpler ones are built wrong from the start.
TEST_F(FrameSinkVideoConsumerWireTest, RefusedMessages) {
  {
    SCOPED_TRACE("all-zero buffer union");
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    Message sent = Written<FrameSinkVideoConsumer>([&](auto& remote) {
      remote->OnFrameCaptured(media::wire::VideoBufferHandle::NewReadOnlyShmemRegion(
                                  base::ReadOnlySharedMemoryRegion::Create(64).region),
                              Info(), gfx::Rect(10, 10),
                              weft::PendingRemote<FrameSinkVideoConsumerFrameCallbacks>(
                                  std::move(pipe.handle0), 0));
    });
    // Bytes 8 to 23 hold the inline union: size, tag and payload pointer. Zeroing them turns it
    // into an absent union, which the required first field does not allow.
    std::memset(sent.mutable_payload() + 8, 0, 16);
    ExpectRefused(std::move(sent), ValidationError::kMissingValue, 1, -1,
                  "loom.wire.FrameSinkVideoConsumer");
  }
  {
    SCOPED_TRACE("negative content width");
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    Message sent = Written<FrameSinkVideoConsumer>([&](auto& remote) {
      remote->OnFrameCaptured(media::wire::VideoBufferHandle::NewReadOnlyShmemRegion(
                                  base::ReadOnlySharedMemoryRegion::Create(64).region),
                              Info(), gfx::Rect(10, 10),
                              weft::PendingRemote<FrameSinkVideoConsumerFrameCallbacks>(
                                  std::move(pipe.handle0), 0));
    });
    // The pointer at 32 is relative to itself. In the rectangle, an 8-byte header comes first,
    // then x at 8, y at 12 and width at 16, so the last step adds 16.
    uint64_t rect_offset;
    std::memcpy(&rect_offset, sent.payload() + 32, sizeof(rect_offset));
    const int32_t negative = -1;
    std::memcpy(sent.mutable_payload() + 32 + rect_offset + 16, &negative, sizeof(negative));
    ExpectRefused(std::move(sent), ValidationError::kReadFailed, -1, 0,
                  "loom.wire.FrameSinkVideoConsumer");
  }
  {
    SCOPED_TRACE("log without its text");
    // The params have the right size but the pointer at 8 was never set, so the text counts as
    // missing and not as empty.
    ExpectRefused(ConsumerParams(16).ToMessage(kOnLog, 0), ValidationError::kMissingValue, 1, -1,
                  "loom.wire.FrameSinkVideoConsumer");
  }
  {
    SCOPED_TRACE("feedback that is not a number");
    // The layout is valid here, so the refusal comes from reading the value. The expected method
    // index 1 is ProvideFeedback, after Done at 0.
    ExpectRefused(
        FeedbackMessage(std::numeric_limits<double>::quiet_NaN()).ToMessage(kProvideFeedback, 0),
        ValidationError::kReadFailed, -1, 1, "loom.wire.FrameSinkVideoConsumerFrameCallbacks");
  }
  {
    SCOPED_TRACE("negative bounds");
    ExpectRefused(BoundsMessage(-3).ToMessage(kSetBounds, 0), ValidationError::kReadFailed, -1, 1,
                  "loom.wire.FrameSinkVideoCaptureOverlay");
  }
  {
    SCOPED_TRACE("image that is not N32");
    // An alpha-only bitmap is still written by the remote. The refusal happens on the receiving
    // side, when the image is read.
    SkBitmap alpha;
    ASSERT_TRUE(alpha.tryAllocPixels(SkImageInfo::MakeA8(2, 2)));
    Message sent = Written<FrameSinkVideoCaptureOverlay>(
        [&](auto& r) { r->SetImageAndBounds(alpha, gfx::RectF(0, 0, 1, 1)); });
    ExpectRefused(std::move(sent), ValidationError::kReadFailed, -1, 0,
                  "loom.wire.FrameSinkVideoCaptureOverlay");
  }
}

// Each table ends with a method name that belongs to another of the interfaces, which must give 0:
// a hash is found only through the interface that declares the method.
TEST_F(FrameSinkVideoConsumerWireTest, TraceHashes) {
  const std::pair<uint32_t, uint32_t> consumer[] = {
      {kOnFrameCaptured, 0x5E7AB2F6}, {kOnFrameWithEmptyRegion, 0x03457718},
      {kOnStopped, 0x4AB03F2E},       {kOnLog, 0x2D20AEA3}, {kDone, 0}};
  for (const auto& [name, hash] : consumer) {
    Message message = ConsumerParams(8).ToMessage(name, 0);
    EXPECT_EQ(FrameSinkVideoConsumer::MessageToMethodHash(message), hash);
  }
  const std::pair<uint32_t, uint32_t> callbacks[] = {
      {kDone, 0xC314823D}, {kProvideFeedback, 0x52E24549}, {kOnLog, 0}};
  for (const auto& [name, hash] : callbacks) {
    Message message = ConsumerParams(8).ToMessage(name, 0);
    EXPECT_EQ(FrameSinkVideoConsumerFrameCallbacks::MessageToMethodHash(message), hash);
  }
  const std::pair<uint32_t, uint32_t> overlay[] = {
      {kSetImageAndBounds, 0xDFD7B2A8}, {kSetBounds, 0xC6B59D65}, {kDone, 0}};
  for (const auto& [name, hash] : overlay) {
    Message message = ConsumerParams(8).ToMessage(name, 0);
    EXPECT_EQ(FrameSinkVideoCaptureOverlay::MessageToMethodHash(message), hash);
  }
}

}  // namespace
}  // namespace loom::wire
