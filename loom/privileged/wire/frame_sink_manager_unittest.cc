// The frame-sink manager's interfaces at their byte layouts: what the proxies write, what the stubs
// hand the manager and the browser, and what they refuse.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/frame_sink_manager.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/bind.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/trace_event/traced_value.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/message_receiver.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/validation_errors.h"
#include "testing/privileged/recording_browser_interfaces.h"
#include "testing/privileged/sync_call_peer.h"

namespace loom {
namespace {

using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire::FrameSinkManager;
using wire::FrameSinkManagerClient;
using namespace wire_test;  // NOLINT

// Message names of the manager interface, written as literals so that the tests compare the
// proxies' output with fixed numbers. A name that changes in the generated code fails the
// sent.name() comparison instead of changing both sides together.
constexpr uint32_t kRegisterFrameSinkId = 0x633E195C;
constexpr uint32_t kInvalidateFrameSinkId = 0x5872ABBA;
constexpr uint32_t kSetFrameSinkDebugLabel = 0x4E9012A6;
constexpr uint32_t kCreateRootCompositorFrameSink = 0x543EC8B0;
constexpr uint32_t kCreateFrameSinkBundle = 0x13085D52;
constexpr uint32_t kCreateCompositorFrameSink = 0x2DB97476;
constexpr uint32_t kDestroyCompositorFrameSink = 0x7EEE943A;
constexpr uint32_t kRegisterFrameSinkHierarchy = 0x0D612C7B;
constexpr uint32_t kUnregisterFrameSinkHierarchy = 0x7001E0D4;
constexpr uint32_t kAddVideoDetectorObserver = 0x56664928;
constexpr uint32_t kCreateVideoCapturer = 0x48B81B25;
constexpr uint32_t kEvictSurfaces = 0x7885F429;
constexpr uint32_t kThrottle = 0x5D08AE38;
constexpr uint32_t kRequestCopyOfOutput = 0x4DABA40B;
constexpr uint32_t kCacheBackBuffer = 0x4782BB7F;
constexpr uint32_t kEvictBackBuffer = 0x16FF7056;
constexpr uint32_t kUpdateDebugRendererSettings = 0x4936B032;
// From here on the names belong to FrameSinkManagerClient, the interface that carries calls the
// other way, from the manager to the browser.
constexpr uint32_t kOnFirstSurfaceActivation = 0x12978798;
constexpr uint32_t kOnAggregatedHitTestRegionListUpdated = 0x1980C1E7;
constexpr uint32_t kOnFrameTokenChanged = 0x5E80B178;

// The two halves go both into Token() and straight into the hand-written surface id blocks. Both
// sides must use the same pair, or the payload comparisons of EvictSurfaces, RequestCopyOfOutput
// and OnFirstSurfaceActivation fail.
constexpr uint64_t kTokenHigh = 0x1122334455667788;
constexpr uint64_t kTokenLow = 0x99AABBCCDDEEFF00;

// Deserialize returns an optional that is dereferenced unchecked, so the halves above must stay a
// pair it accepts.
base::UnguessableToken Token() {
  return *base::UnguessableToken::Deserialize(kTokenHigh, kTokenLow);
}
// The embed token is the same in every id made here; tests tell surfaces apart by the client, sink
// and sequence numbers.
loom::SurfaceId MakeSurfaceId(uint32_t client, uint32_t sink, uint32_t parent, uint32_t child) {
  return loom::SurfaceId(FrameSinkId(client, sink), loom::LocalSurfaceId(parent, child, Token()));
}

// FrameSinkId(1, 2) becomes "1:2", the form the expected call strings use.
std::string Describe(const FrameSinkId& id) {
  return std::to_string(id.client_id()) + ":" + std::to_string(id.sink_id());
}
// Surface (1, 2) with sequence numbers 3 and 1 becomes "1:2/3.1". The token is left out, so a call
// string does not show whether it arrived intact.
std::string Describe(const loom::SurfaceId& id) {
  return Describe(id.frame_sink_id()) + "/" +
         std::to_string(id.local_surface_id().parent_sequence_number()) + "." +
         std::to_string(id.local_surface_id().child_sequence_number());
}

// Names every call it gets, with its arguments, in order.
class RecordingFrameSinkManager : public FrameSinkManager {
 public:
  // A false flag adds nothing to the string, so a test that expects activation reporting has to
  // spell out the trailing " report".
  void RegisterFrameSinkId(FrameSinkId id, bool report_activation) override {
    Add("RegisterFrameSinkId " + Describe(id) + (report_activation ? " report" : ""));
  }
  void InvalidateFrameSinkId(FrameSinkId id) override {
    Add("InvalidateFrameSinkId " + Describe(id));
  }
  void SetFrameSinkDebugLabel(FrameSinkId id, std::string label) override {
    Add("SetFrameSinkDebugLabel " + Describe(id) + " " + label);
  }
  // The id is described before the move, because params is moved from afterwards. The whole struct
  // is kept, as one string could not show its many settings and endpoints.
  void CreateRootCompositorFrameSink(wire::RootCompositorFrameSinkParams params) override {
    Add("CreateRootCompositorFrameSink " + Describe(params.frame_sink_id));
    root_params.push_back(std::move(params));
  }
  // The endpoints are recorded only as present or absent. They are parameters held by value and
  // stored nowhere, so they are gone once the call is over.
  void CreateFrameSinkBundle(FrameSinkBundleId id,
                             weft::PendingReceiver<wire::FrameSinkBundle> receiver,
                             weft::PendingRemote<wire::FrameSinkBundleClient> client) override {
    Add("CreateFrameSinkBundle " + std::to_string(id.client_id()) + ":" +
        std::to_string(id.bundle_id()) + Endpoints(receiver.is_valid(), client.is_valid()));
  }
  // Only the bundle half of the bundle id is written, as in " in 9"; its client half does not
  // show. Without a bundle the phrase is missing, which tells a null id from a present one.
  void CreateCompositorFrameSink(
      FrameSinkId id, std::optional<FrameSinkBundleId> bundle_id,
      weft::PendingReceiver<wire::CompositorFrameSink> receiver,
      weft::PendingRemote<wire::CompositorFrameSinkClient> client) override {
    Add("CreateCompositorFrameSink " + Describe(id) +
        (bundle_id ? " in " + std::to_string(bundle_id->bundle_id()) : "") +
        Endpoints(receiver.is_valid(), client.is_valid()));
  }
  // The callback is stored instead of run, so the test decides when, or whether, a reply is sent.
  void DestroyCompositorFrameSink(FrameSinkId id,
                                  DestroyCompositorFrameSinkCallback callback) override {
    Add("DestroyCompositorFrameSink " + Describe(id));
    replies.push_back(std::move(callback));
  }
  void RegisterFrameSinkHierarchy(FrameSinkId parent, FrameSinkId child) override {
    Add("RegisterFrameSinkHierarchy " + Describe(parent) + " " + Describe(child));
  }
  void UnregisterFrameSinkHierarchy(FrameSinkId parent, FrameSinkId child) override {
    Add("UnregisterFrameSinkHierarchy " + Describe(parent) + " " + Describe(child));
  }
  void AddVideoDetectorObserver(
      weft::PendingRemote<wire::VideoDetectorObserver> observer) override {
    Add(std::string("AddVideoDetectorObserver") + (observer.is_valid() ? " valid" : ""));
  }
  void CreateVideoCapturer(weft::PendingReceiver<wire::FrameSinkVideoCapturer> receiver) override {
    Add(std::string("CreateVideoCapturer") + (receiver.is_valid() ? " valid" : ""));
  }
  // The ids are appended in the order received, so the string also checks that the array kept its
  // order. An empty list leaves the bare method name.
  void EvictSurfaces(std::vector<loom::SurfaceId> ids) override {
    std::string call = "EvictSurfaces";
    for (const loom::SurfaceId& id : ids) call += " " + Describe(id);
    Add(call);
  }
  // The interval is printed in microseconds, the unit ThrottleMessage takes, so 8 milliseconds
  // reads "8000us".
  void Throttle(std::vector<FrameSinkId> ids, base::TimeDelta interval) override {
    std::string call = "Throttle";
    for (const FrameSinkId& id : ids) call += " " + Describe(id);
    Add(call + " " + std::to_string(interval.InMicroseconds()) + "us");
  }
  // Shows only that a request object was built; its scale vectors and result callback are not
  // looked at here.
  void RequestCopyOfOutput(loom::SurfaceId id, CopyOutputRequestPtr request) override {
    Add("RequestCopyOfOutput " + Describe(id) + (request ? " request" : ""));
  }
  void CacheBackBuffer(uint32_t cache_id, FrameSinkId id) override {
    Add("CacheBackBuffer " + std::to_string(cache_id) + " " + Describe(id));
  }
  // Uses the same reply list as DestroyCompositorFrameSink, so a test that exercises both has to
  // go by call order.
  void EvictBackBuffer(uint32_t cache_id, EvictBackBufferCallback callback) override {
    Add("EvictBackBuffer " + std::to_string(cache_id));
    replies.push_back(std::move(callback));
  }
  // Names two of the settings. Others that are set leave no mark in the string.
  void UpdateDebugRendererSettings(DebugRendererSettings settings) override {
    Add(std::string("UpdateDebugRendererSettings") +
        (settings.tint_composited_content ? " tint" : "") +
        (settings.show_aggregated_damage ? " damage" : ""));
  }

  // The lists grow until a test clears them. Tests that deliver several messages to one manager
  // clear them between rounds or count on the sum.
  std::vector<std::string> calls;
  // Both methods with a reply answer without arguments, which lets their callbacks share one list
  // of plain closures. Each can be run once.
  std::vector<base::OnceClosure> replies;
  std::vector<wire::RootCompositorFrameSinkParams> root_params;

 private:
  // Yields " receiver client" when both ends are valid; a missing end drops its word and so fails
  // the string comparison.
  static std::string Endpoints(bool receiver, bool client) {
    return std::string(receiver ? " receiver" : "") + (client ? " client" : "");
  }
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

// FrameSinkId (1, sink); sink 0 stands for (0, 0).
size_t SinkId(WireWriter& w, uint32_t sink) { return IdPair(w, sink == 0 ? 0 : 1, sink); }

// Params {16} with a pointer at 8 to a FrameSinkId; `name` picks the message.
Message OneId(uint32_t name, uint32_t client, uint32_t sink, uint32_t flags = 0) {
  // Alloc gives the offset of a new block, and the params are allocated first, so their fields are
  // addressed from the start of the payload. Blocks that follow are reached through the offset
  // Alloc returned. The other builders depend on the same order.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.Pointer(8, IdPair(w, client, sink));
  return w.ToMessage(name, flags);
}
// Params {24} with FrameSinkId pointers at 8 and 16.
Message TwoIds(uint32_t name, uint32_t parent_sink, uint32_t child_sink) {
  // Takes sink numbers only: SinkId supplies client 1, or the refused pair (0, 0) for a 0, so
  // either side can be made bad on its own.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, SinkId(w, parent_sink));
  w.Pointer(16, SinkId(w, child_sink));
  return w.ToMessage(name, 0);
}
// RegisterFrameSinkId {24}: FrameSinkId pointer at 8, report_activation in bit 0 of 16.
Message RegisterMessage(uint32_t client, uint32_t sink, bool report) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, IdPair(w, client, sink));
  // The bool takes the lowest bit of its byte; the remaining bytes up to 24 are padding that the
  // payload comparison covers too.
  w.U8(16, report ? 1 : 0);
  return w.ToMessage(kRegisterFrameSinkId, 0);
}
// SetFrameSinkDebugLabel {24}: FrameSinkId pointer at 8, string pointer at 16.
Message LabelMessage(uint32_t client, uint32_t sink, const std::string& label) {
  // The characters are copied byte by byte with no check, so the label may hold bytes that are not
  // UTF-8, which one test needs.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, IdPair(w, client, sink));
  const size_t text = w.Alloc(8 + label.size());
  // The header holds the size in bytes, itself included, and then the element count. For "root
  // sink" these are 17 and 9; there is no terminating zero.
  w.ArrayHeader(text, static_cast<uint32_t>(8 + label.size()), static_cast<uint32_t>(label.size()));
  for (size_t i = 0; i < label.size(); ++i) w.U8(text + 8 + i, static_cast<uint8_t>(label[i]));
  w.Pointer(16, text);
  return w.ToMessage(kSetFrameSinkDebugLabel, 0);
}
// CreateFrameSinkBundle {32}: bundle id pointer at 8, receiver slot 16, client info at 20.
Message BundleMessage(uint32_t client, uint32_t bundle) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.Pointer(8, IdPair(w, client, bundle));
  // Endpoint fields hold indexes into the message's handle list, not handles: the receiver uses
  // entry 0 and the client entry 1. The 2 passed to ToMessage must match the number of entries
  // used.
  w.U32(16, 0);
  w.U32(20, 1);
  return w.ToMessage(kCreateFrameSinkBundle, 0, 2);
}
// CreateCompositorFrameSink {40}: FrameSinkId pointer at 8, nullable bundle id pointer at 16,
// receiver slot at 24, client info at 28.
Message CreateSinkMessage(uint32_t sink, std::optional<uint32_t> bundle) {
  WireWriter w;
  w.StructHeader(w.Alloc(40), 40);
  w.Pointer(8, SinkId(w, sink));
  // Leaving the pointer unwritten sends a null bundle id, which is allowed. A bundle of 0 is
  // something else: a present id of (0, 0), which must be refused. With 9 the id is (1, 9).
  if (bundle) w.Pointer(16, IdPair(w, *bundle == 0 ? 0 : 1, *bundle));
  w.U32(24, 0);
  w.U32(28, 1);
  return w.ToMessage(kCreateCompositorFrameSink, 0, 2);
}
// EvictSurfaces {16}: pointer at 8 to an array of SurfaceId pointers; the parent sequence
// numbers are given, the rest fixed.
Message EvictMessage(const std::vector<uint32_t>& parents) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  // The array is allocated before its elements, and each element block is then added behind it and
  // linked from its slot.
  const size_t array = PointerArray(w, parents.size());
  w.Pointer(8, array);
  // Slots are 8 bytes wide and follow the 8-byte array header, so element 1 is linked at array +
  // 16. A parent number of 0 makes that one surface id invalid and leaves its neighbours good.
  for (size_t i = 0; i < parents.size(); ++i)
    w.Pointer(array + 8 + 8 * i, SurfaceIdBlock(w, 1, 2, parents[i], 1, kTokenHigh, kTokenLow));
  return w.ToMessage(kEvictSurfaces, 0);
}
// Throttle {24}: pointer at 8 to an array of FrameSinkId pointers, TimeDelta pointer at 16.
Message ThrottleMessage(const std::vector<uint32_t>& sinks, int64_t interval_us) {
  // A sink of 0 puts the refused pair (0, 0) into the list, at whatever position the test chooses.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  const size_t array = PointerArray(w, sinks.size());
  w.Pointer(8, array);
  for (size_t i = 0; i < sinks.size(); ++i) w.Pointer(array + 8 + 8 * i, SinkId(w, sinks[i]));
  // The time travels as a 64-bit count of microseconds in a block of its own.
  w.Pointer(16, Int64(w, interval_us));
  return w.ToMessage(kThrottle, 0);
}
// CacheBackBuffer {24}: cache id at 8, FrameSinkId pointer at 16.
Message CacheMessage(uint32_t cache_id, uint32_t client, uint32_t sink) {
  // Here the plain number comes before the id, so the pointer sits at 16 and not at 8 as in most
  // other builders.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.U32(8, cache_id);
  w.Pointer(16, IdPair(w, client, sink));
  return w.ToMessage(kCacheBackBuffer, 0);
}
// EvictBackBuffer {16}: cache id at 8.
Message EvictBackBufferMessage(uint32_t cache_id, uint32_t flags) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U32(8, cache_id);
  // The request id 77 is what the reply test looks for in the answer. The flags are left to the
  // caller, because the same payload is sent as an asynchronous request, as a synchronous one and
  // without the reply flag.
  return w.ToMessage(kEvictBackBuffer, flags, 0, /*request_id=*/77);
}
// UpdateDebugRendererSettings {16}: pointer at 8 to the settings {16}, five bits at 8.
Message DebugSettingsMessage(uint8_t bits) {
  // The settings sit in a struct of their own behind the params. Bit 0 is tint_composited_content
  // and bit 4 show_aggregated_damage, so 0b10001 sets just those two.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t settings = w.Alloc(16);
  w.StructHeader(settings, 16);
  w.U8(settings + 8, bits);
  w.Pointer(8, settings);
  return w.ToMessage(kUpdateDebugRendererSettings, 0);
}
// RequestCopyOfOutput {24}: SurfaceId pointer at 8, CopyOutputRequest pointer at 16: the
// request {64} with scale vectors {16} at 16 and 24 and its result sender's info at 56.
Message CopyMessage(uint32_t parent, int32_t scale) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, SurfaceIdBlock(w, 1, 2, parent, 1, kTokenHigh, kTokenLow));
  const size_t request = w.Alloc(64);
  w.StructHeader(request, 64);
  w.Pointer(16, request);
  // IdPair is borrowed for its shape, two 32-bit numbers in a 16-byte struct, which is also that
  // of a scale vector. A scale of 0 gives the vector (0, 0) that the read refuses; 1 gives (1, 1),
  // which it accepts.
  w.Pointer(request + 16, IdPair(w, scale, scale));
  w.Pointer(request + 24, IdPair(w, 1, 1));
  w.U32(request + 56, 0);
  return w.ToMessage(kRequestCopyOfOutput, 0, 1);
}

// RootCompositorFrameSinkParams {64} behind the params {16}: FrameSinkId at 8, SurfaceHandle
// {16} at 16, bits at 24, endpoints at 28, 40, 48, 52 and 60, RendererSettings {24} at 32.
struct RootLayout {
  // The defaults describe a message that is accepted, with every endpoint present. A test
  // overrides only the members it is about, by designated initializers, which have to follow the
  // order of declaration.
  uint32_t sink = 2;
  uint64_t widget = 0xABCD;
  // Bits count from the lowest: 0b10101 sets bits 0, 2 and 4 and leaves 1 and 3 clear.
  uint8_t bits = 0b10101;
  uint8_t settings_byte_8 = 0;
  int32_t highp_threshold_min = 0;
  // Switching either flag off writes the invalid index in place of the endpoint and shortens the
  // list it would have used.
  bool display_client = true;
  bool external_controller = true;
  // The pipe refuses an id used before, so a second message on one pipe starts past the first.
  uint32_t first_interface_id = 1;
};
Message RootMessage(const RootLayout& layout) {
  // Builds the params, then the root struct, then the blocks it points to. The endpoint indexes
  // and the two lists come last, since their length depends on which optional endpoints the layout
  // asks for.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t params = w.Alloc(64);
  w.StructHeader(params, 64);
  w.Pointer(8, params);
  w.Pointer(params + 8, SinkId(w, layout.sink));
  w.Pointer(params + 16, Int64(w, static_cast<int64_t>(layout.widget)));
  w.U8(params + 24, layout.bits);
  const size_t settings = w.Alloc(24);
  w.StructHeader(settings, 24);
  w.U8(settings + 8, layout.settings_byte_8);
  // The threshold is signed but written as raw 32 bits; -3 goes out as 0xFFFFFFFD and is read back
  // as -3.
  w.U32(settings + 12, static_cast<uint32_t>(layout.highp_threshold_min));
  w.Pointer(params + 32, settings);
  // Pipes index the handle list, associated endpoints the interface id list.
  uint32_t handle = 0;
  // The two counters run separately, each in field order. With everything present, the fields at
  // 40 and 52 get handles 0 and 1, and those at 28, 48 and 60 get endpoints 0, 1 and 2. Taking an
  // index only for a present endpoint keeps both lists without gaps.
  uint32_t endpoint = 0;
  w.U32(params + 28, endpoint++);
  w.U32(params + 40, handle++);
  w.U32(params + 48, endpoint++);
  w.U32(params + 52, layout.display_client ? handle++ : weft::internal::kInvalidHandleIndex);
  w.U32(params + 60,
        layout.external_controller ? endpoint++ : weft::internal::kInvalidHandleIndex);
  // By now the counter equals the number of handles used: 2 with a display client, 1 without.
  Message message = w.ToMessage(kCreateRootCompositorFrameSink, 0, handle);
  // Ids of the pipe's second end, the one tests write from.
  for (uint32_t i = 0; i < endpoint; ++i)
    message.mutable_interface_ids()->push_back(layout.first_interface_id + i);
  return message;
}

// Holds three pipes. Two have a proxy at one end and a raw end from which tests read what it
// wrote; the third has the manager's stub at one end and a raw end for writing requests and
// reading replies.
class FrameSinkManagerWireTest : public weft::test::RawPeerTest {
 protected:
  FrameSinkManagerWireTest() {
    weft::MessagePipe pipe = weft::WeftCreateMessagePipe();
    manager_remote_.Bind(weft::PendingRemote<FrameSinkManager>(std::move(pipe.handle0), 0));
    manager_peer_ = std::move(pipe.handle1);
    weft::MessagePipe client_pipe = weft::WeftCreateMessagePipe();
    client_remote_.Bind(
        weft::PendingRemote<FrameSinkManagerClient>(std::move(client_pipe.handle0), 0));
    client_peer_ = std::move(client_pipe.handle1);
    weft::MessagePipe stub_pipe = weft::WeftCreateMessagePipe();
    // The receiver dispatches to manager_, so what a test writes to manager_end_ shows up in
    // manager_.calls.
    manager_receiver_.Bind(weft::PendingReceiver<FrameSinkManager>(std::move(stub_pipe.handle0)));
    manager_end_ = std::move(stub_pipe.handle1);
  }

  // Takes the end by reference and leaves it open, so a test can take one message after another
  // from it.
  Message Take(weft::ScopedMessagePipeHandle& end) {
    return weft::test::TakeMessage(end, task_environment_);
  }
  // Delivers `message` to the manager's stub; whether its pipe stayed open.
  bool DeliverToManager(Message message) {
    // Drops reports of earlier messages, so what the recorder holds afterwards belongs to this
    // delivery.
    recorder_.Clear();
    EXPECT_TRUE(manager_end_.get()->Write(std::move(message)));
    // The stub handles the message in a task, so the loop has to run before the pipe's state says
    // anything about the outcome.
    task_environment_.RunUntilIdle();
    // A refused message closes the fixture's only stub pipe, and nothing more can be delivered
    // through it. Tests therefore put a refused delivery last, or use Deliver with a pipe of its
    // own.
    return !manager_end_.get()->IsPeerClosed();
  }
  // Delivers `message` to a client stub of its own; whether its pipe stayed open.
  bool DeliverToClient(Message message) {
    recorder_.Clear();
    // All deliveries report to the same client_, so its records add up over a test even though
    // each message has its own stub.
    return Deliver<FrameSinkManagerClient>(&client_, std::move(message), task_environment_);
  }
  weft::Remote<FrameSinkManager> manager_remote_;
  weft::ScopedMessagePipeHandle manager_peer_;
  weft::Remote<FrameSinkManagerClient> client_remote_;
  weft::ScopedMessagePipeHandle client_peer_;
  RecordingFrameSinkManager manager_;
  // Declared after manager_, and so destroyed before it: the receiver holds a pointer to the
  // manager and must not outlive it.
  weft::Receiver<FrameSinkManager> manager_receiver_{&manager_};
  weft::ScopedMessagePipeHandle manager_end_;
  RecordingFrameSinkManagerClient client_;
};

// Checks each method in both directions against one hand-written message. The proxy has to write
// exactly those bytes, and the stub has to turn them back into the same call, so an error made
// alike in writing and reading cannot cancel itself out.
TEST_F(FrameSinkManagerWireTest, MessagesAtTheirLayoutsReachTheManager) {
  struct Case {
    // Each row gives the call on the proxy, the message it should produce and the string the
    // recording manager should note. The messages are built by functions, since a message is
    // consumed on delivery.
    const char* what;
    std::function<void(FrameSinkManager*)> send;
    std::function<Message()> expected;
    std::string call;
  };
  const Case cases[] = {
      {"RegisterFrameSinkId", [](auto* m) { m->RegisterFrameSinkId(FrameSinkId(1, 2), true); },
       [] { return RegisterMessage(1, 2, true); }, "RegisterFrameSinkId 1:2 report"},
      {"InvalidateFrameSinkId", [](auto* m) { m->InvalidateFrameSinkId(FrameSinkId(3, 4)); },
       [] { return OneId(kInvalidateFrameSinkId, 3, 4); }, "InvalidateFrameSinkId 3:4"},
      {"SetFrameSinkDebugLabel",
       [](auto* m) { m->SetFrameSinkDebugLabel(FrameSinkId(1, 2), "root sink"); },
       [] { return LabelMessage(1, 2, "root sink"); }, "SetFrameSinkDebugLabel 1:2 root sink"},
      {"CreateFrameSinkBundle",
       [](auto* m) {
         m->CreateFrameSinkBundle(FrameSinkBundleId(1, 9), NewReceiver<wire::FrameSinkBundle>(),
                                  NewRemote<wire::FrameSinkBundleClient>());
       },
       [] { return BundleMessage(1, 9); }, "CreateFrameSinkBundle 1:9 receiver client"},
      {"CreateCompositorFrameSink in a bundle",
       [](auto* m) {
         // The plain bundle id converts to the optional parameter, and the next row passes
         // nullopt. Together they cover both forms of the nullable pointer.
         m->CreateCompositorFrameSink(FrameSinkId(1, 5), FrameSinkBundleId(1, 9),
                                      NewReceiver<wire::CompositorFrameSink>(),
                                      NewRemote<wire::CompositorFrameSinkClient>());
       },
       [] { return CreateSinkMessage(5, 9); },
       "CreateCompositorFrameSink 1:5 in 9 receiver client"},
      {"CreateCompositorFrameSink alone",
       [](auto* m) {
         m->CreateCompositorFrameSink(FrameSinkId(1, 5), std::nullopt,
                                      NewReceiver<wire::CompositorFrameSink>(),
                                      NewRemote<wire::CompositorFrameSinkClient>());
       },
       [] { return CreateSinkMessage(5, std::nullopt); },
       "CreateCompositorFrameSink 1:5 receiver client"},
      {"RegisterFrameSinkHierarchy",
       [](auto* m) { m->RegisterFrameSinkHierarchy(FrameSinkId(1, 2), FrameSinkId(1, 3)); },
       [] { return TwoIds(kRegisterFrameSinkHierarchy, 2, 3); },
       "RegisterFrameSinkHierarchy 1:2 1:3"},
      {"UnregisterFrameSinkHierarchy",
       [](auto* m) { m->UnregisterFrameSinkHierarchy(FrameSinkId(1, 2), FrameSinkId(1, 3)); },
       [] { return TwoIds(kUnregisterFrameSinkHierarchy, 2, 3); },
       "UnregisterFrameSinkHierarchy 1:2 1:3"},
      {"AddVideoDetectorObserver",
       [](auto* m) { m->AddVideoDetectorObserver(NewRemote<wire::VideoDetectorObserver>()); },
       [] { return EndpointMessage(kAddVideoDetectorObserver); }, "AddVideoDetectorObserver valid"},
      {"CreateVideoCapturer",
       [](auto* m) { m->CreateVideoCapturer(NewReceiver<wire::FrameSinkVideoCapturer>()); },
       [] { return EndpointMessage(kCreateVideoCapturer); }, "CreateVideoCapturer valid"},
      {"EvictSurfaces",
       [](auto* m) {
         m->EvictSurfaces({MakeSurfaceId(1, 2, 3, 1), MakeSurfaceId(1, 2, 4, 1)});
       },
       [] {
         return EvictMessage({3, 4});
       },
       "EvictSurfaces 1:2/3.1 1:2/4.1"},
      {"Throttle",
       [](auto* m) {
         // 8 milliseconds on this side must equal the 8000 microseconds in the expected message.
         m->Throttle({FrameSinkId(1, 2), FrameSinkId(1, 3)}, base::Milliseconds(8));
       },
       [] {
         return ThrottleMessage({2, 3}, 8000);
       },
       "Throttle 1:2 1:3 8000us"},
      {"RequestCopyOfOutput",
       [](auto* m) {
         // The callback does nothing. It is there because the request carries a result sender,
         // which takes up the message's one handle.
         m->RequestCopyOfOutput(MakeSurfaceId(1, 2, 3, 1),
                                std::make_unique<CopyOutputRequest>(
                                    CopyOutputRequest::ResultFormat::RGBA,
                                    CopyOutputRequest::ResultDestination::kSystemMemory,
                                    base::BindOnce([](std::unique_ptr<CopyOutputResult>) {})));
       },
       [] { return CopyMessage(3, 1); }, "RequestCopyOfOutput 1:2/3.1 request"},
      {"CacheBackBuffer", [](auto* m) { m->CacheBackBuffer(6, FrameSinkId(1, 2)); },
       [] { return CacheMessage(6, 1, 2); }, "CacheBackBuffer 6 1:2"},
      {"UpdateDebugRendererSettings",
       [](auto* m) {
         // The expected byte 0b10001 also requires the settings left alone here to be false by
         // default.
         DebugRendererSettings settings;
         settings.tint_composited_content = true;
         settings.show_aggregated_damage = true;
         m->UpdateDebugRendererSettings(settings);
       },
       [] { return DebugSettingsMessage(0b10001); }, "UpdateDebugRendererSettings tint damage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send(manager_remote_.get());
    Message sent = Take(manager_peer_);
    Message expected = c.expected();
    EXPECT_EQ(sent.name(), expected.name());
    // The methods in this table expect no answer, so no flag may be set. The two with a reply have
    // tests of their own below.
    EXPECT_EQ(sent.flags(), 0u);
    // The payload is compared without the message header, which is why name and flags are checked
    // separately. Handles are seen only as indexes.
    EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(expected));
    // The manager is shared by all rows; without clearing, the comparison below would also find
    // the calls of earlier rows.
    manager_.calls.clear();
    EXPECT_TRUE(DeliverToManager(std::move(expected)));
    EXPECT_EQ(manager_.calls, std::vector<std::string>{c.call});
  }
}

// Each message is well formed in layout but holds a value that the typed read refuses. The report
// must name the interface and the method, and the manager must not be called.
TEST_F(FrameSinkManagerWireTest, ReadFailuresAreRefusedWithTheMessageIndex) {
  struct Case {
    const char* what;
    std::function<Message()> message;
    // The method's position in the interface, counted from 0. It has to appear in the report, so
    // inserting or reordering methods shifts these numbers.
    int method;
  };
  const Case cases[] = {
      {"register (0, 0)", [] { return RegisterMessage(0, 0, false); }, 0},
      {"invalidate (0, 0)", [] { return OneId(kInvalidateFrameSinkId, 0, 0); }, 1},
      {"label (0, 0)", [] { return LabelMessage(0, 0, "x"); }, 2},
      {"root (0, 0)", [] { return RootMessage({.sink = 0}); }, 3},
      {"bundle (0, 0)", [] { return BundleMessage(0, 0); }, 4},
      {"sink (0, 0)", [] { return CreateSinkMessage(0, std::nullopt); }, 5},
      {"sink in bundle (0, 0)", [] { return CreateSinkMessage(5, 0); }, 5},
      {"destroy (0, 0)", [] { return OneId(kDestroyCompositorFrameSink, 0, 0, kExpectsReply); }, 6},
      {"hierarchy parent (0, 0)", [] { return TwoIds(kRegisterFrameSinkHierarchy, 0, 3); }, 7},
      {"unhierarchy child (0, 0)", [] { return TwoIds(kUnregisterFrameSinkHierarchy, 2, 0); }, 8},
      {"one bad surface among many",
       [] {
         // The bad id stands between two good ones. The whole message is refused, so surfaces 3
         // and 4 are not evicted either.
         return EvictMessage({3, 0, 4});
       },
       11},
      {"throttle (0, 0)",
       [] {
         return ThrottleMessage({2, 0}, 8000);
       },
       12},
      {"copy of a bad surface", [] { return CopyMessage(0, 1); }, 13},
      {"copy scaled from 0", [] { return CopyMessage(3, 0); }, 13},
      {"cache (0, 0)", [] { return CacheMessage(6, 0, 0); }, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new manager and a pipe of its own for each row, because a refused message closes the pipe
    // it came through.
    RecordingFrameSinkManager manager;
    recorder_.Clear();
    EXPECT_FALSE(Deliver<FrameSinkManager>(&manager, c.message(), task_environment_));
    ExpectReadFailure(recorder_, "loom.wire.FrameSinkManager", c.method);
    EXPECT_TRUE(manager.calls.empty());
    // Checked for the destroy row: a request refused while being read must not leave a reply
    // callback behind.
    EXPECT_TRUE(manager.replies.empty());
  }
}

// A reply path that is never connected.
class UnconnectedResponder : public weft::MessageReceiverWithStatus {
 public:
  // Refuses whatever it is given; the test needs a responder only to enter the path for messages
  // with a reply.
  bool Accept(Message*) override { return false; }
  bool IsConnected() override { return false; }
};

// Calls the dispatcher directly, without a pipe. Accept must turn down an unknown name and a
// method that needs a reply, and AcceptWithResponder a method that has none.
TEST_F(FrameSinkManagerWireTest, TheStubTakesOnlyItsOwnMessagesOnTheirOwnPath) {
  using Stub = wire::FrameSinkManagerStubDispatch;
  Message unknown = OneId(0x12345678, 1, 2);
  EXPECT_FALSE(Stub::Accept(&manager_, &unknown));
  Message evict = EvictBackBufferMessage(6, kExpectsReply);
  EXPECT_FALSE(Stub::Accept(&manager_, &evict));
  Message reg = RegisterMessage(1, 2, false);
  EXPECT_FALSE(
      Stub::AcceptWithResponder(&manager_, &reg, std::make_unique<UnconnectedResponder>()));
  // These refusals come from dispatch and not from validation, so they return false without
  // leaving a report.
  EXPECT_TRUE(recorder_.reports().empty());
  EXPECT_TRUE(manager_.calls.empty());
}

TEST_F(FrameSinkManagerWireTest, SyncFormsOfAnImplementationAnswerFalse) {
  // The reference to the base class is needed. The recording class overrides only the forms that
  // take a callback, and in C++ those declarations hide the inherited forms without one.
  FrameSinkManager& manager = manager_;
  EXPECT_FALSE(manager.DestroyCompositorFrameSink(FrameSinkId(1, 2)));
  EXPECT_FALSE(manager.EvictBackBuffer(6));
  // The synchronous forms do not forward to the overrides that take a callback, so nothing is
  // recorded.
  EXPECT_TRUE(manager_.calls.empty());
}

TEST_F(FrameSinkManagerWireTest, LabelsThatAreNotUtf8AreCountedAndDelivered) {
  // The counter may already have counted other strings, so the test looks at the difference and
  // not at the total.
  const size_t before = weft::internal::GetInvalidStringDeserializationCountForTesting();
  // Such a label is no reason to refuse the message: the pipe stays open and the bytes arrive
  // unchanged. In the literal the escape \xFE ends before the s, because s is not a hex digit.
  EXPECT_TRUE(DeliverToManager(LabelMessage(1, 2, "\xFF\xFEsink")));
  EXPECT_EQ(manager_.calls, std::vector<std::string>{"SetFrameSinkDebugLabel 1:2 \xFF\xFEsink"});
  EXPECT_EQ(weft::internal::GetInvalidStringDeserializationCountForTesting(), before + 1);
}

TEST_F(FrameSinkManagerWireTest, RootParamsCarryEverySettingAndEndpoint) {
  // Starts with untouched params, to pin down the default values and the trace output before the
  // wire is involved.
  wire::RootCompositorFrameSinkParams defaults;
  EXPECT_TRUE(defaults.gpu_compositing);
  EXPECT_EQ(defaults.renderer_settings, RendererSettings());
  base::trace_event::TracedValueJSON trace;
  // The trace shows the bools as they are and a placeholder for each other member. Its keys follow
  // one fixed order, so adding or moving a field changes the expected text.
  defaults.WriteIntoTrace(&trace);
  EXPECT_EQ(trace.ToJSON(),
            "{\"frame_sink_id\":\"<value>\",\"widget\":\"<value>\",\"gpu_compositing\":true,"
            "\"renderer_settings\":\"<value>\",\"send_swap_size_notifications\":false,"
            "\"disable_frame_rate_limit\":false,\"use_preferred_interval_for_video\":false,"
            "\"set_present_duration_allowed\":false,\"compositor_frame_sink\":\"<value>\","
            "\"compositor_frame_sink_client\":\"<value>\",\"display_private\":\"<value>\","
            "\"display_client\":\"<value>\",\"external_begin_frame_controller\":\"<value>\"}");

  // The values are chosen to alternate: neighbouring bools differ, so two that were swapped on the
  // wire would change the byte.
  wire::RootCompositorFrameSinkParams params;
  params.frame_sink_id = FrameSinkId(1, 2);
  params.widget = 0xABCD;
  params.gpu_compositing = true;
  params.send_swap_size_notifications = false;
  params.disable_frame_rate_limit = true;
  params.use_preferred_interval_for_video = false;
  params.set_present_duration_allowed = true;
  params.renderer_settings = RendererSettings();
  // Switches off settings explicitly so that the bool byte can be expected as 0, which is what
  // RootLayout writes by default.
  params.renderer_settings.allow_antialiasing = false;
  params.renderer_settings.should_clear_root_render_pass = false;
  params.renderer_settings.use_skia_renderer = false;
  params.renderer_settings.auto_resize_output_surface = false;
  params.renderer_settings.slow_down_compositing_scale_factor = 0;
  params.renderer_settings.highp_threshold_min = -3;
  // Three endpoints are associated and two are pipes of their own. That split decides which list
  // each one lands in and is what the counts further down check.
  params.compositor_frame_sink = NewAssociatedReceiver<wire::CompositorFrameSink>();
  params.compositor_frame_sink_client = NewRemote<wire::CompositorFrameSinkClient>();
  params.display_private = NewAssociatedReceiver<wire::DisplayPrivate>();
  params.display_client = NewRemote<wire::DisplayClient>();
  params.external_begin_frame_controller =
      NewAssociatedReceiver<wire::ExternalBeginFrameController>();
  manager_remote_->CreateRootCompositorFrameSink(std::move(params));

  // Byte 24: gpu compositing, frame-rate limit off and present duration allowed (0b10101); none
  // of the renderer settings' bools is set and the scale factor is 0.
  const RootLayout layout{.highp_threshold_min = -3};
  Message sent = Take(manager_peer_);
  EXPECT_EQ(sent.flags(), 0u);
  // One handle for the compositor frame sink client and one for the display client.
  EXPECT_EQ(sent.handles().size(), 2u);
  // Only the number of ids is compared. The payload holds indexes into this list, so it can be
  // equal whatever ids the pipe gave out.
  EXPECT_EQ(sent.interface_ids().size(), 3u);
  EXPECT_EQ(weft::test::PayloadBytes(sent), weft::test::PayloadBytes(RootMessage(layout)));

  // The reading half uses the hand-written message, not the one the proxy sent, so it does not
  // depend on the checks above.
  EXPECT_TRUE(DeliverToManager(RootMessage(layout)));
  // An assertion that stops the test, because the next line indexes the list.
  ASSERT_EQ(manager_.root_params.size(), 1u);
  const wire::RootCompositorFrameSinkParams& read = manager_.root_params[0];
  EXPECT_EQ(read.frame_sink_id, FrameSinkId(1, 2));
  EXPECT_EQ(read.widget, 0xABCDu);
  EXPECT_TRUE(read.gpu_compositing);
  EXPECT_FALSE(read.send_swap_size_notifications);
  EXPECT_TRUE(read.disable_frame_rate_limit);
  EXPECT_FALSE(read.use_preferred_interval_for_video);
  EXPECT_TRUE(read.set_present_duration_allowed);
  EXPECT_EQ(read.renderer_settings.highp_threshold_min, -3);
  EXPECT_FALSE(read.renderer_settings.use_skia_renderer);
  EXPECT_TRUE(read.compositor_frame_sink.is_valid());
  EXPECT_TRUE(read.compositor_frame_sink_client.is_valid());
  EXPECT_TRUE(read.display_private.is_valid());
  EXPECT_TRUE(read.display_client.is_valid());
  EXPECT_TRUE(read.external_begin_frame_controller.is_valid());
}

TEST_F(FrameSinkManagerWireTest, RootParamsNeedADisplayClientButNoExternalController) {
  // The default ids start at 1, and without the external controller two are used: 1 and 2. The
  // controller may be missing, and the read yields an invalid receiver for it.
  EXPECT_TRUE(DeliverToManager(RootMessage({.external_controller = false})));
  ASSERT_EQ(manager_.root_params.size(), 1u);
  EXPECT_FALSE(manager_.root_params[0].external_begin_frame_controller.is_valid());
  EXPECT_TRUE(manager_.root_params[0].display_client.is_valid());

  // Starts at interface id 3, past the two already used on this pipe. Otherwise the message could
  // be refused for a repeated id instead of the missing display client.
  EXPECT_FALSE(DeliverToManager(RootMessage({.display_client = false, .first_interface_id = 3})));
  ASSERT_EQ(recorder_.reports().size(), 1u);
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  // The position the report gives for the display client field, which shows that this endpoint and
  // no other was found missing.
  EXPECT_EQ(recorder_.reports()[0].field_position, 12);
  // Still the one entry from the first delivery; the refused message added none.
  EXPECT_EQ(manager_.root_params.size(), 1u);
}

TEST_F(FrameSinkManagerWireTest, RepliesCarryTheRequestAndItsSyncBit) {
  // An asynchronous request is answered with flags 2, a synchronous one (flags 5) with 6; both
  // are empty and carry the request id.
  for (uint32_t flags : {kExpectsReply, kExpectsReply | kSync}) {
    SCOPED_TRACE(flags);
    EXPECT_TRUE(DeliverToManager(EvictBackBufferMessage(6, flags)));
    ASSERT_EQ(manager_.replies.size(), 1u);
    // Running the stored callback is what sends the reply; until then nothing has been written to
    // manager_end_.
    std::move(manager_.replies[0]).Run();
    // Makes the size check hold again in the second round.
    manager_.replies.clear();
    Message reply = Take(manager_end_);
    EXPECT_EQ(reply.name(), kEvictBackBuffer);
    EXPECT_EQ(reply.flags(), kIsReply | (flags & kSync));
    EXPECT_EQ(reply.request_id(), 77u);
    // A reply without values is a bare struct header of 8 bytes: the size 8 in little-endian
    // order, then version 0.
    EXPECT_EQ(weft::test::PayloadBytes(reply), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
  }
  // A request of a method with a reply that arrives without the expects-reply flag is not
  // handled.
  EXPECT_FALSE(DeliverToManager(EvictBackBufferMessage(6, 0)));
  EXPECT_TRUE(manager_.replies.empty());
}

// Runs the blocking call twice, once answered and once refused, and looks at what was sent, at the
// result the caller saw and at the trace events of both rounds.
TEST_F(FrameSinkManagerWireTest, SyncDestroyIsTracedAndAnsweredOrRefused) {
  // Has to exist before the calls are made, or their events would not be recorded.
  base::test::ScopedTraceRecorder traces({"wire"});
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    SyncCallPeer peer;
    // The call blocks until it has its answer, so it is handed to the peer to run while the test
    // takes the request from the other end and answers it.
    peer.Start(base::BindOnce([](weft::ScopedMessagePipeHandle end) {
      weft::Remote<FrameSinkManager> remote(
          weft::PendingRemote<FrameSinkManager>(std::move(end), 0));
      return remote->DestroyCompositorFrameSink(FrameSinkId(1, 2));
    }));
    std::optional<Message> request = peer.TakeRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name(), kDestroyCompositorFrameSink);
    // This method also carries kNoInterrupt, which the synchronous EvictBackBuffer does not.
    EXPECT_EQ(request->flags(), kExpectsReply | kSync | kNoInterrupt);
    EXPECT_EQ(weft::test::PayloadBytes(*request),
              weft::test::PayloadBytes(OneId(kDestroyCompositorFrameSink, 1, 2)));
    // Left empty in the second round, which means the call is refused and has to return false.
    std::optional<Message> reply;
    if (answered)
      reply = EmptyMessage(kDestroyCompositorFrameSink, kIsReply | kSync, request->request_id());
    // Answer passes on the bool returned by the call: true with a reply, false without one.
    EXPECT_EQ(peer.Answer(std::move(reply)), answered);
  }
  std::vector<base::test::ScopedTraceRecorder::Event> events =
      traces.FindEvents("FrameSinkManager::DestroyCompositorFrameSink");
  // One event for each round, so the refused call is traced as well.
  ASSERT_EQ(events.size(), 2u);
  // X is the trace format's phase for a complete event, one that holds both its start and its
  // duration.
  EXPECT_EQ(events[0].phase, 'X');
  EXPECT_EQ(events[0].category_group, "wire");
}

TEST_F(FrameSinkManagerWireTest, SyncEvictBackBufferIsSentWithFlags5) {
  SyncCallPeer peer;
  peer.Start(base::BindOnce([](weft::ScopedMessagePipeHandle end) {
    weft::Remote<FrameSinkManager> remote(weft::PendingRemote<FrameSinkManager>(std::move(end), 0));
    return remote->EvictBackBuffer(6);
  }));
  std::optional<Message> request = peer.TakeRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->flags(), kExpectsReply | kSync);
  // The flags of the expected message do not matter, as only the payloads are compared.
  EXPECT_EQ(weft::test::PayloadBytes(*request),
            weft::test::PayloadBytes(EvictBackBufferMessage(6, 0)));
  EXPECT_EQ(peer.Answer(EmptyMessage(kEvictBackBuffer, kIsReply | kSync, request->request_id())),
            true);
}

// Fixes the numbers and labels under which messages show up in traces. They are written out, so a
// change in the generated code is noticed here.
TEST_F(FrameSinkManagerWireTest, TraceHashesAndLabels) {
  const std::pair<uint32_t, uint32_t> hashes[] = {
      {kRegisterFrameSinkId, 0x20349E3E},
      {kInvalidateFrameSinkId, 0x35FF1A46},
      {kSetFrameSinkDebugLabel, 0x69FBB309},
      {kCreateRootCompositorFrameSink, 0xB2B98602},
      {kCreateFrameSinkBundle, 0xC42CF4C2},
      {kCreateCompositorFrameSink, 0xC7063703},
      {kDestroyCompositorFrameSink, 0x67CBAB2B},
      {kRegisterFrameSinkHierarchy, 0x954F9205},
      {kUnregisterFrameSinkHierarchy, 0x612A2087},
      {kAddVideoDetectorObserver, 0x52FE02EA},
      {kCreateVideoCapturer, 0x4D1BBDD3},
      {kEvictSurfaces, 0x466CD25F},
      {kThrottle, 0xAD4E56CB},
      {kRequestCopyOfOutput, 0x4CC0560C},
      {kCacheBackBuffer, 0x06A695E1},
      {kEvictBackBuffer, 0x8C3FF797},
      {kUpdateDebugRendererSettings, 0x44B0A735},
      {0x12345678, 0},
  };
  for (const auto& [name, hash] : hashes) {
    // The payload is that of a single id, whatever the name. The lookup goes by the name alone,
    // and the last row shows that an unknown name gives 0.
    Message message = OneId(name, 1, 2);
    EXPECT_EQ(FrameSinkManager::MessageToMethodHash(message), hash) << std::hex << name;
  }
  const std::pair<uint32_t, uint32_t> client_hashes[] = {
      {kOnFirstSurfaceActivation, 0xA0A24497},
      {kOnAggregatedHitTestRegionListUpdated, 0x5B7A63B1},
      {kOnFrameTokenChanged, 0x1FB5DF86},
  };
  for (const auto& [name, hash] : client_hashes) {
    Message message = OneId(name, 1, 2);
    EXPECT_EQ(FrameSinkManagerClient::MessageToMethodHash(message), hash) << std::hex << name;
  }
  // Two messages that differ only in their flags: the reply flag alone decides which of the two
  // labels is returned.
  Message request = OneId(kEvictBackBuffer, 1, 2, kExpectsReply);
  Message reply = OneId(kEvictBackBuffer, 1, 2, kIsReply);
  EXPECT_STREQ(FrameSinkManager::MessageToMethodName(request), "Receive weft message");
  EXPECT_STREQ(FrameSinkManager::MessageToMethodName(reply), "Receive weft reply");
}

// OnFirstSurfaceActivation {16}: pointer at 8 to a SurfaceInfo {32}: SurfaceId pointer at 8,
// float scale at 16, Size pointer at 24.
Message ActivationMessage(uint32_t parent, float scale, int32_t width, int32_t height) {
  // A parent number, scale or side of 0 can be passed in, and each of them makes the read fail.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t info = w.Alloc(32);
  w.StructHeader(info, 32);
  w.Pointer(8, info);
  w.Pointer(info + 8, SurfaceIdBlock(w, 1, 2, parent, 1, kTokenHigh, kTokenLow));
  w.F32(info + 16, scale);
  w.Pointer(info + 24, SizeBlock(w, width, height));
  return w.ToMessage(kOnFirstSurfaceActivation, 0);
}
// OnAggregatedHitTestRegionListUpdated {24}: FrameSinkId pointer at 8, pointer at 16 to an array
// of region pointers; each region {48} names sink `sinks[i]` with a rect {24} and an identity
// transform {16}.
Message HitTestMessage(uint32_t sink, const std::vector<uint32_t>& sinks) {
  // Sink 0 can be given for the message's own id or for any region. The client test uses both to
  // show that either one is refused.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  w.Pointer(8, SinkId(w, sink));
  const size_t array = PointerArray(w, sinks.size());
  w.Pointer(16, array);
  // Each region is allocated with its rect and transform right behind it, before the next region.
  // The payload comparison depends on this order of blocks.
  for (size_t i = 0; i < sinks.size(); ++i) {
    const size_t region = w.Alloc(48);
    w.StructHeader(region, 48);
    w.Pointer(array + 8 + 8 * i, region);
    w.Pointer(region + 8, SinkId(w, sinks[i]));
    // The value 4 matches the second argument of the AggregatedHitTestRegion that the client test
    // sends.
    w.U32(region + 16, 4);
    const size_t rect = w.Alloc(24);
    w.StructHeader(rect, 24);
    // Only width and height are written. The origin before them stays zero, which matches
    // gfx::Rect(10, 20).
    w.U32(rect + 16, 10);
    w.U32(rect + 20, 20);
    w.Pointer(region + 24, rect);
    // Nothing but the header is written, and this is how the identity transform travels: without a
    // matrix.
    const size_t transform = w.Alloc(16);
    w.StructHeader(transform, 16);
    w.Pointer(region + 40, transform);
  }
  return w.ToMessage(kOnAggregatedHitTestRegionListUpdated, 0);
}
// OnFrameTokenChanged {32}: FrameSinkId pointer at 8, token at 16, TimeTicks pointer at 24.
Message FrameTokenMessage(uint32_t client, uint32_t sink, uint32_t token, int64_t time) {
  // Takes the client number separately, so the pair (0, 0) is passed as such and not through
  // SinkId.
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  w.Pointer(8, IdPair(w, client, sink));
  w.U32(16, token);
  w.Pointer(24, Int64(w, time));
  return w.ToMessage(kOnFrameTokenChanged, 0);
}

// Goes through the client interface in both directions, as the manager test does. First the
// proxy's bytes are compared with hand-written messages, then such messages are delivered to the
// stub and the recorded values checked.
TEST_F(FrameSinkManagerWireTest, ClientMessagesAtTheirLayouts) {
  client_remote_->OnFirstSurfaceActivation(
      SurfaceInfo(MakeSurfaceId(1, 2, 3, 1), 1.5f, gfx::Size(30, 20)));
  EXPECT_EQ(weft::test::PayloadBytes(Take(client_peer_)),
            weft::test::PayloadBytes(ActivationMessage(3, 1.5f, 30, 20)));
  // Sends one region, while the delivery further down uses two, so that reading also has to step
  // from one element to the next.
  client_remote_->OnAggregatedHitTestRegionListUpdated(
      FrameSinkId(1, 2),
      {AggregatedHitTestRegion(FrameSinkId(1, 7), 4, 0, gfx::Rect(10, 20), 0, gfx::Transform())});
  EXPECT_EQ(weft::test::PayloadBytes(Take(client_peer_)),
            weft::test::PayloadBytes(HitTestMessage(2, {7})));
  client_remote_->OnFrameTokenChanged(FrameSinkId(1, 2), 9,
                                      base::TimeTicks() + base::Microseconds(500));
  EXPECT_EQ(weft::test::PayloadBytes(Take(client_peer_)),
            weft::test::PayloadBytes(FrameTokenMessage(1, 2, 9, 500)));

  EXPECT_TRUE(DeliverToClient(ActivationMessage(3, 1.5f, 30, 20)));
  EXPECT_TRUE(DeliverToClient(HitTestMessage(2, {7, 8})));
  EXPECT_TRUE(DeliverToClient(FrameTokenMessage(1, 2, 9, 500)));
  // Each kind of message was delivered once. The size checks stop the test before an empty list is
  // indexed.
  ASSERT_EQ(client_.activations().size(), 1u);
  EXPECT_EQ(client_.activations()[0],
            SurfaceInfo(MakeSurfaceId(1, 2, 3, 1), 1.5f, gfx::Size(30, 20)));
  ASSERT_EQ(client_.hit_test_updates().size(), 1u);
  EXPECT_EQ(client_.hit_test_updates()[0].frame_sink_id, FrameSinkId(1, 2));
  ASSERT_EQ(client_.hit_test_updates()[0].regions.size(), 2u);
  // The second region is the one that is checked; it is right only if the array slots were
  // followed in order.
  EXPECT_EQ(client_.hit_test_updates()[0].regions[1].frame_sink_id, FrameSinkId(1, 8));
  EXPECT_EQ(client_.hit_test_updates()[0].regions[1].rect, gfx::Rect(10, 20));
  ASSERT_EQ(client_.frame_token_changes().size(), 1u);
  EXPECT_EQ(client_.frame_token_changes()[0].frame_token, 9u);
  EXPECT_EQ(client_.frame_token_changes()[0].change_time,
            base::TimeTicks() + base::Microseconds(500));
}

// Every refused value here sits in an otherwise well-formed message, as in the manager's test of
// read failures.
TEST_F(FrameSinkManagerWireTest, ClientReadFailures) {
  struct Case {
    const char* what;
    std::function<Message()> message;
    int method;
  };
  const Case cases[] = {
      {"parent sequence 0", [] { return ActivationMessage(0, 1, 30, 20); }, 0},
      {"scale 0", [] { return ActivationMessage(3, 0, 30, 20); }, 0},
      {"width 0", [] { return ActivationMessage(3, 1, 0, 20); }, 0},
      {"height 0", [] { return ActivationMessage(3, 1, 30, 0); }, 0},
      {"negative width", [] { return ActivationMessage(3, 1, -1, 20); }, 0},
      {"hit test of (0, 0)", [] { return HitTestMessage(0, {7}); }, 1},
      {"a region of (0, 0)",
       [] {
         // One bad region among good ones refuses the whole update; the client does not get a
         // shortened list.
         return HitTestMessage(2, {7, 0});
       },
       1},
      {"token of (0, 0)", [] { return FrameTokenMessage(0, 0, 9, 500); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each delivery gets its own pipe, so the closing after one refusal does not affect the next
    // row.
    EXPECT_FALSE(DeliverToClient(c.message()));
    ExpectReadFailure(recorder_, "loom.wire.FrameSinkManagerClient", c.method);
  }
  // Checked once after the loop. The client is shared by the rows, so a single call that slipped
  // through would still be found here.
  EXPECT_TRUE(client_.activations().empty());
  EXPECT_TRUE(client_.hit_test_updates().empty());
  EXPECT_TRUE(client_.frame_token_changes().empty());
}

}  // namespace
}  // namespace loom
