// The GPU host interface at its byte layouts: what the service's proxy writes, what the stub
// reads from hand-built messages, what is refused, the trace hashes and the reason's text form.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "loom/privileged/wire/gpu_host.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/test/task_environment.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using wire::GpuHost;
using namespace wire_test;  // NOLINT

// Pins the GpuHost messages to exact bytes by comparing generated code with messages built here by
// hand. Each builder lays out a params struct from literal offsets and leaves a pointer unwritten
// when a test wants it null. The fixture pairs the proxy with a RecordingGpuHost: a call made on
// the proxy is held against the builder's message, and what the stub reads ends up as a line of
// text. Names and offsets are repeated here and not taken from the generated header, so a change
// there shows up as a failing case.
constexpr uint32_t kDidCompleteInitialization = 0x2A610302;
constexpr uint32_t kDidFailInitialization = 0x7C3E606B;
constexpr uint32_t kDidCreateContextSuccessfully = 0x15FA90D5;
constexpr uint32_t kDidCreateOffscreenContext = 0x019CC9EC;
constexpr uint32_t kDidDestroyOffscreenContext = 0x3691D169;
constexpr uint32_t kDidDestroyChannel = 0x3E53700E;
constexpr uint32_t kDidDestroyAllChannels = 0x28FF50D5;
constexpr uint32_t kDidLoseContext = 0x3EA16AA3;
constexpr uint32_t kDidChangeGPUInfo = 0x4A213495;
constexpr uint32_t kDidUpdateOverlayInfo = 0x244A0645;
constexpr uint32_t kDidUpdateHDRStatus = 0x42BFDDA3;
constexpr uint32_t kDisableGpuCompositing = 0x74120D36;
constexpr uint32_t kSendCreatedChildWindow = 0x16C622DA;
constexpr uint32_t kStoreShaderToDisk = 0x7719BC54;
constexpr uint32_t kRecordLogMessage = 0x6C613599;

// {16} with the URL pointer at 8, left null without `url`.
Message UrlMessage(uint32_t name, std::optional<std::string> url) {
  // The first Alloc gives offset 0, so the offsets passed to Pointer, U8 and U32 count from the
  // start of the payload. The same shape serves the refusals of GPU info and overlay info, whose
  // first pointer is also at 8.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  if (url) w.Pointer(8, BytesBlock(w, *url));
  return w.ToMessage(name, 0);
}

// {24}: offscreen in bit 0 of 8, the reason at 12, the URL pointer at 16.
Message LoseContextMessage(bool offscreen, uint32_t reason, bool url = true) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  // The bool takes one bit of the byte at 8; bytes 9 to 11 stay zero as padding, because the
  // uint32 after it needs 4-byte alignment.
  w.U8(8, offscreen ? 1 : 0);
  // The reason is a raw number, not the enum, so a test can also send values such as 7 that no
  // enumerator has.
  w.U32(12, reason);
  if (url) w.Pointer(16, BytesBlock(w, "lumiva://gpu"));
  return w.ToMessage(kDidLoseContext, 0);
}

// {24}: surface-handle structs {16, the handle as uint64 at 8} pointed to at 8 and 16.
Message ChildWindowMessage(std::optional<uint64_t> first, std::optional<uint64_t> second) {
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  // Each handle is a struct of its own behind a pointer, so a missing handle is a null pointer and
  // differs from a handle of 0. The cast keeps all 64 bits.
  if (first) w.Pointer(8, Int64(w, static_cast<int64_t>(*first)));
  if (second) w.Pointer(16, Int64(w, static_cast<int64_t>(*second)));
  return w.ToMessage(kSendCreatedChildWindow, 0);
}

// {32}: an int32 at 8 and two string pointers at 16 and 24.
Message LogMessage(std::optional<std::string> header, std::optional<std::string> text) {
  WireWriter w;
  w.StructHeader(w.Alloc(32), 32);
  // Severity is fixed at -1, which is 0xFFFFFFFF on the wire, so the cases show that its sign
  // survives. Bytes 12 to 15 are padding before the first pointer.
  w.U32(8, static_cast<uint32_t>(-1));
  // An empty string still gets an array with zero elements and a non-null pointer; only nullopt
  // leaves the pointer null, which the stub refuses.
  if (header) w.Pointer(16, ByteArray(w, *header));
  if (text) w.Pointer(24, ByteArray(w, *text));
  return w.ToMessage(kRecordLogMessage, 0);
}

// Records each message it is given as a line of text.
class RecordingGpuHost : public GpuHost {
 public:
  void DidCompleteInitialization(gpu::GPUInfo, gpu::GpuFeatureInfo, std::optional<gpu::GPUInfo>,
                                 std::optional<gpu::GpuFeatureInfo>, gfx::GpuExtraInfo) override {
    // Just the name is kept: the info structs are dropped, so these tests do not compare their
    // contents.
    calls.push_back("DidCompleteInitialization");
  }
  void DidFailInitialization() override { calls.push_back("DidFailInitialization"); }
  void DidCreateContextSuccessfully() override { calls.push_back("DidCreateContextSuccessfully"); }
  void DidCreateOffscreenContext(GURL url) override {
    calls.push_back("DidCreateOffscreenContext");
    // The URL goes to a separate list, so the text line stays fixed and the URL is compared as a
    // GURL.
    urls.push_back(std::move(url));
  }
  void DidDestroyOffscreenContext(GURL url) override {
    calls.push_back("DidDestroyOffscreenContext");
    urls.push_back(std::move(url));
  }
  void DidDestroyChannel(int32_t client_id) override {
    calls.push_back("DidDestroyChannel " + std::to_string(client_id));
  }
  void DidDestroyAllChannels() override { calls.push_back("DidDestroyAllChannels"); }
  void DidLoseContext(bool offscreen, gpu::error::ContextLostReason reason, GURL url) override {
    calls.push_back("DidLoseContext " + std::to_string(offscreen) + " " +
                    std::to_string(static_cast<int>(reason)));
    urls.push_back(std::move(url));
  }
  void DidChangeGPUInfo(gpu::GPUInfo) override { calls.push_back("DidChangeGPUInfo"); }
  void DidUpdateOverlayInfo(gpu::OverlayInfo) override { calls.push_back("DidUpdateOverlayInfo"); }
  void DidUpdateHDRStatus(bool hdr_status) override {
    calls.push_back("DidUpdateHDRStatus " + std::to_string(hdr_status));
  }
  void DisableGpuCompositing() override { calls.push_back("DisableGpuCompositing"); }
  void SendCreatedChildWindow(gpu::SurfaceHandle first, gpu::SurfaceHandle second) override {
    calls.push_back("SendCreatedChildWindow " + std::to_string(first) + " " +
                    std::to_string(second));
  }
  void StoreShaderToDisk(int32_t client_id, std::string key, wire::ByteString shader) override {
    calls.push_back("StoreShaderToDisk " + std::to_string(client_id) + " " + key + " " +
                    std::string(shader.data.begin(), shader.data.end()));
  }
  void RecordLogMessage(int32_t severity, std::string header, std::string message) override {
    // The brackets make empty strings visible: two of them give "[] []".
    calls.push_back("RecordLogMessage " + std::to_string(severity) + " [" + header + "] [" +
                    message + "]");
  }

  std::vector<std::string> calls;
  // The URLs the calls carried, in order.
  std::vector<GURL> urls;
};

using GpuHostWireTest = WireRoundTripTest<GpuHost, RecordingGpuHost>;

// Each row holds one call in three forms: as made on the proxy, as the message it should become,
// and as the text the host should note.
TEST_F(GpuHostWireTest, MessagesAtTheirLayoutsReachTheHost) {
  struct Case {
    const char* what;
    std::function<void(GpuHost*)> send;
    std::function<Message()> expected;
    std::string call;
    // Rows that name no URL leave this an empty GURL, which the loop reads as "no URL recorded".
    GURL url;
  };
  const Case cases[] = {
      {"DidFailInitialization", [](auto* h) { h->DidFailInitialization(); },
       [] { return EmptyMessage(kDidFailInitialization, 0); }, "DidFailInitialization"},
      {"DidCreateContextSuccessfully", [](auto* h) { h->DidCreateContextSuccessfully(); },
       [] { return EmptyMessage(kDidCreateContextSuccessfully, 0); },
       "DidCreateContextSuccessfully"},
      {"DidCreateOffscreenContext", [](auto* h) { h->DidCreateOffscreenContext(GURL("a://b")); },
       [] { return UrlMessage(kDidCreateOffscreenContext, "a://b"); },
       "DidCreateOffscreenContext", GURL("a://b")},
      {"DidDestroyOffscreenContext", [](auto* h) { h->DidDestroyOffscreenContext(GURL("c:d")); },
       [] { return UrlMessage(kDidDestroyOffscreenContext, "c:d"); },
       "DidDestroyOffscreenContext", GURL("c:d")},
      {"DidDestroyChannel", [](auto* h) { h->DidDestroyChannel(-5); },
       [] { return Int32Message(kDidDestroyChannel, static_cast<uint32_t>(-5)); },
       "DidDestroyChannel -5"},
      {"DidDestroyAllChannels", [](auto* h) { h->DidDestroyAllChannels(); },
       [] { return EmptyMessage(kDidDestroyAllChannels, 0); }, "DidDestroyAllChannels"},
      {"DidLoseContext",
       [](auto* h) {
         h->DidLoseContext(true, gpu::error::kInvalidGpuMessage, GURL("lumiva://gpu"));
       },
       [] { return LoseContextMessage(true, 6); }, "DidLoseContext 1 6", GURL("lumiva://gpu")},
      {"DidLoseContext with a reason the wire has no name for",
       [](auto* h) {
         // The cast makes a reason outside the enumerators. The writer does not send 9, which the
         // receiving side would refuse, but 2, the value whose text is UNKNOWN, so the host still
         // hears of the lost context.
         h->DidLoseContext(false, static_cast<gpu::error::ContextLostReason>(9),
                           GURL("lumiva://gpu"));
       },
       [] { return LoseContextMessage(false, 2); }, "DidLoseContext 0 2", GURL("lumiva://gpu")},
      {"DidUpdateHDRStatus", [](auto* h) { h->DidUpdateHDRStatus(true); },
       [] { return Int32Message(kDidUpdateHDRStatus, 1); }, "DidUpdateHDRStatus 1"},
      {"DisableGpuCompositing", [](auto* h) { h->DisableGpuCompositing(); },
       [] { return EmptyMessage(kDisableGpuCompositing, 0); }, "DisableGpuCompositing"},
      {"SendCreatedChildWindow", [](auto* h) { h->SendCreatedChildWindow(0x1234, 0x42); },
       [] { return ChildWindowMessage(0x1234, 0x42); }, "SendCreatedChildWindow 4660 66"},
      {"StoreShaderToDisk",
       [](auto* h) {
         h->StoreShaderToDisk(3, "key", wire::ByteString{{'b', 'i', 'n'}});
       },
       [] { return ShaderMessage(kStoreShaderToDisk, 3, "key", "bin"); },
       "StoreShaderToDisk 3 key bin"},
      {"RecordLogMessage", [](auto* h) { h->RecordLogMessage(-1, "hd", "text"); },
       [] { return LogMessage("hd", "text"); }, "RecordLogMessage -1 [hd] [text]"},
      {"RecordLogMessage with empty strings", [](auto* h) { h->RecordLogMessage(-1, "", ""); },
       [] { return LogMessage("", ""); }, "RecordLogMessage -1 [] []"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recording_.urls.clear();
    ExpectRoundTrip(c.send, c.expected(), 0, c.call);
    EXPECT_EQ(recording_.urls, c.url == GURL() ? std::vector<GURL>() : std::vector<GURL>{c.url});
  }
}

// Each row is a message the stub must turn down, with the error it must report. The row with both
// reason 7 and no URL fixes the order of checks: the bad enum at 12 is reported first, not the
// null pointer at 16.
TEST_F(GpuHostWireTest, Refusals) {
  struct Case {
    const char* what;
    // A builder and not a finished message, since a Message is moved away when it is delivered.
    std::function<Message()> message;
    ValidationError error;
    // For a missing value this is the field's place in the params, counted from 1: the URL of
    // DidLoseContext follows offscreen and reason, so it is 3. Rows whose error is about an enum
    // value or a struct header hold -1.
    int field;
  };
  const Case cases[] = {
      {"reason 7", [] { return LoseContextMessage(false, 7); }, ValidationError::kUnknownEnumValue,
       -1},
      {"reason 7 without a URL", [] { return LoseContextMessage(false, 7, false); },
       ValidationError::kUnknownEnumValue, -1},
      {"lost context without a URL", [] { return LoseContextMessage(false, 1, false); },
       ValidationError::kMissingValue, 3},
      {"offscreen context without a URL",
       [] { return UrlMessage(kDidCreateOffscreenContext, std::nullopt); },
       ValidationError::kMissingValue, 1},
      {"destroyed offscreen context without a URL",
       [] { return UrlMessage(kDidDestroyOffscreenContext, std::nullopt); },
       ValidationError::kMissingValue, 1},
      {"no first window", [] { return ChildWindowMessage(std::nullopt, 2); },
       ValidationError::kMissingValue, 1},
      {"no second window", [] { return ChildWindowMessage(1, std::nullopt); },
       ValidationError::kMissingValue, 2},
      {"no shader key", [] { return ShaderMessage(kStoreShaderToDisk, 3, std::nullopt, "bin"); },
       ValidationError::kMissingValue, 2},
      {"no shader", [] { return ShaderMessage(kStoreShaderToDisk, 3, "key", std::nullopt); },
       ValidationError::kMissingValue, 3},
      {"no log header", [] { return LogMessage(std::nullopt, "m"); },
       ValidationError::kMissingValue, 2},
      {"no log message", [] { return LogMessage("h", std::nullopt); },
       ValidationError::kMissingValue, 3},
      {"GPU info without its struct", [] { return UrlMessage(kDidChangeGPUInfo, std::nullopt); },
       ValidationError::kMissingValue, 1},
      {"overlay info without its struct",
       [] { return UrlMessage(kDidUpdateOverlayInfo, std::nullopt); },
       ValidationError::kMissingValue, 1},
      {"HDR status of the wrong size", [] { return EmptyMessage(kDidUpdateHDRStatus, 0); },
       ValidationError::kBadStructHeader, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.message(), c.error, c.field);
  }
}

// The optional pair travels as null pointers and arrives as empty optionals; the extra info's
// pointer may not be null.
TEST_F(GpuHostWireTest, InitializationWithoutTheOptionalPair) {
  // Two equal messages are sent because delivering one uses it up: the first is delivered as
  // written, the second with one pointer wiped.
  for (int i = 0; i < 2; ++i) {
    proxy_.remote->DidCompleteInitialization(gpu::GPUInfo(), gpu::GpuFeatureInfo(), std::nullopt,
                                             std::nullopt, gfx::GpuExtraInfo());
  }
  Message sent = weft::test::TakeMessage(proxy_.peer, task_environment_);
  Message without_extra_info = weft::test::TakeMessage(proxy_.peer, task_environment_);
  EXPECT_EQ(sent.name(), kDidCompleteInitialization);
  // 48 is the 8-byte header plus five 8-byte pointers, at 8, 16, 24, 32 and 40.
  EXPECT_EQ(U32At(sent, 0), 48u) << "params bytes";
  for (size_t offset : {8, 16, 40}) EXPECT_NE(U32At(sent, offset), 0u) << offset;
  // The optional pointers at 24 and 32 are read as two 32-bit halves each, so all 16 bytes are
  // shown to be zero.
  for (size_t offset : {24, 28, 32, 36}) EXPECT_EQ(U32At(sent, offset), 0u) << offset;
  EXPECT_TRUE(DeliverToRecording(std::move(sent)));
  EXPECT_EQ(recording_.calls, std::vector<std::string>{"DidCompleteInitialization"});

  // Clearing these 8 bytes turns the fifth pointer, the extra info, into null; the rest of the
  // message stays as the proxy wrote it.
  std::memset(without_extra_info.mutable_payload() + 40, 0, 8);
  EXPECT_FALSE(DeliverToRecording(std::move(without_extra_info)));
  // The record holds just the latest delivery, so the call noted for the first message is no
  // longer there.
  EXPECT_TRUE(recording_.calls.empty());
  ASSERT_FALSE(recorder_.reports().empty());
  EXPECT_EQ(recorder_.reports()[0].error, ValidationError::kMissingValue);
  EXPECT_EQ(recorder_.reports()[0].field_position, 5);
}

// The hash is looked up by message name, so the bodies can stay empty. A name the interface does
// not have, here 0x12345678, gives 0.
TEST_F(GpuHostWireTest, TraceHashes) {
  const std::pair<uint32_t, uint32_t> hashes[] = {
      {kDidCompleteInitialization, 0x9651A586},
      {kDidFailInitialization, 0x54B52044},
      {kDidCreateContextSuccessfully, 0xFE285772},
      {kDidCreateOffscreenContext, 0x86D29714},
      {kDidDestroyOffscreenContext, 0xD5AD00B0},
      {kDidDestroyChannel, 0x2CAEB124},
      {kDidDestroyAllChannels, 0xD72A8356},
      {kDidLoseContext, 0xFA932F95},
      {kDidChangeGPUInfo, 0xE28CD613},
      {kDidUpdateOverlayInfo, 0x519FA719},
      {kDidUpdateHDRStatus, 0x2AF8CB53},
      {kDisableGpuCompositing, 0xC14A2B52},
      {kSendCreatedChildWindow, 0x4811F5A9},
      {kStoreShaderToDisk, 0x76915E66},
      {kRecordLogMessage, 0x4937B365},
      {0x12345678, 0},
  };
  for (const auto& [name, hash] : hashes) {
    Message message = EmptyMessage(name, 0);
    EXPECT_EQ(GpuHost::MessageToMethodHash(message), hash) << std::hex << name;
  }
}

// Values 0 to 6 have names; the values tried outside that range, 42 and -1, print with their
// number instead of failing.
TEST(GpuHostContextLostReasonTest, TextForm) {
  const std::pair<int32_t, const char*> texts[] = {
      {0, "GUILTY"},
      {1, "INNOCENT"},
      {2, "UNKNOWN"},
      {3, "OUT_OF_MEMORY"},
      {4, "MAKE_CURRENT_FAILED"},
      {5, "GPU_CHANNEL_LOST"},
      {6, "INVALID_GPU_MESSAGE"},
      {42, "Unknown ContextLostReason value: 42"},
      {-1, "Unknown ContextLostReason value: -1"},
  };
  for (const auto& [value, text] : texts) {
    const auto reason = static_cast<wire::ContextLostReason>(value);
    EXPECT_EQ(wire::ToString(reason), text);
    std::ostringstream stream;
    stream << reason;
    EXPECT_EQ(stream.str(), text);
  }
}

}  // namespace
}  // namespace loom
