// The debug-output interface at its byte layout: a document travels as an inline value union.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/privileged/wire/debug_output.weft.h"
#include "loom/privileged/wire/test/wire_test_support.h"
#include "platform/base/values.h"
#include "platform/weft/message_pipe_endpoint.h"
#include "platform/weft/receiver.h"
#include "platform/weft/remote.h"
#include "platform/weft/test/pipe_peer.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace loom::wire {
namespace {

using testing::StrictMock;
using weft::Message;
using weft::internal::ValidationError;
using weft::test::WireWriter;
using wire_test::ByteArray;

constexpr uint32_t kLogFrame = 0x04B61AFE;

// Params {24} with the value union {16, tag, payload} at 8 (tag 4 string, 5 dictionary), holding
// {"connection": "ok"}: a DictionaryValue {16: map at 8}, the map {24: keys at 8, values at 16},
// then the keys and the values arrays.
WireWriter ConnectionOk() {
  // Each Alloc appends a block, which puts the dictionary at 24, the map at 40 and the keys array
  // at 64. RefusedDocuments overwrites the header at 64, and the layout test compares whole
  // payloads, so the order of these calls matters.
  WireWriter w;
  w.StructHeader(w.Alloc(24), 24);
  // The union sits inline in the params: its size 16 at 8, its tag at 12 and its payload at 16. A
  // size of 0 would make it null.
  w.U32(8, 16);
  w.U32(12, 5);
  const size_t dict = w.Alloc(16);
  w.StructHeader(dict, 16);
  w.Pointer(16, dict);
  const size_t map = w.Alloc(24);
  w.StructHeader(map, 24);
  w.Pointer(dict + 8, map);
  const size_t keys = w.Alloc(16);
  w.ArrayHeader(keys, 16, 1);
  w.Pointer(map + 8, keys);
  w.Pointer(keys + 8, ByteArray(w, "connection"));
  const size_t values = w.Alloc(24);
  // 24 bytes are the 8-byte header and one inline 16-byte union. The keys array needs only 16,
  // since a key is an 8-byte pointer.
  w.ArrayHeader(values, 24, 1);
  w.Pointer(map + 16, values);
  w.U32(values + 8, 16);
  w.U32(values + 12, 4);
  w.Pointer(values + 16, ByteArray(w, "ok"));
  return w;
}

base::Value ConnectionOkValue() {
  base::Value::Dict dict;
  dict.Set("connection", "ok");
  return base::Value(std::move(dict));
}

// A frame document as the debug stream builds them: dictionaries within lists within
// dictionaries, with every kind of value.
base::Value FrameDocument() {
  base::Value::List quads;
  for (int i = 0; i < 3; ++i) {
    base::Value::Dict quad;
    quad.Set("material", i);
    // Gives 0.0, 0.25 and 0.5. The product is a double even for i = 0, so it stays distinct in
    // kind from the integer 0 in "material".
    quad.Set("opacity", 0.25 * i);
    quad.Set("visible", i != 1);
    quads.Append(std::move(quad));
  }
  base::Value::Dict pass;
  pass.Set("id", 7);
  pass.Set("quads", std::move(quads));
  pass.Set("filters", base::Value());
  base::Value::List passes;
  passes.Append(std::move(pass));
  base::Value::Dict frame;
  frame.Set("frame", 42);
  frame.Set("surface", "FrameSinkId(3, 1)");
  frame.Set("passes", std::move(passes));
  return base::Value(std::move(frame));
}

class MockDebugOutput : public LoomDebugOutput {
 public:
  MOCK_METHOD(void, LogFrame, (base::Value), (override));
};

class LoomDebugOutputTest : public weft::test::RawPeerTest {
 protected:
  LoomDebugOutputTest() { remote_.Bind(NearRemote<LoomDebugOutput>()); }

  // Delivers `message` to a fresh receiver; true when the receiver kept its pipe open.
  bool Deliver(Message message) {
    // The qualification is needed: inside the class this member hides the helper of the same name.
    return wire_test::Deliver<LoomDebugOutput>(&impl_, std::move(message), task_environment_);
  }

  weft::Remote<LoomDebugOutput> remote_;
  // Strict, so a LogFrame call without an expectation fails the test. The refusal tests rely on
  // this to show that no document reached the implementation.
  StrictMock<MockDebugOutput> impl_;
};

TEST_F(LoomDebugOutputTest, ConnectionDocumentLayout) {
  remote_->LogFrame(ConnectionOkValue());
  Message sent = Sent();
  EXPECT_EQ(sent.name(), kLogFrame);
  EXPECT_EQ(sent.flags(), 0u);
  EXPECT_EQ(weft::test::PayloadBytes(sent), ConnectionOk().payload());

  // ByRef keeps a reference instead of a copy, so the expected value must outlive the delivery.
  const base::Value expected = ConnectionOkValue();
  EXPECT_CALL(impl_, LogFrame(testing::Eq(testing::ByRef(expected))));
  EXPECT_TRUE(Deliver(ConnectionOk().ToMessage(kLogFrame, 0)));
}

TEST_F(LoomDebugOutputTest, NestedFrameDocumentRoundTrips) {
  remote_->LogFrame(ConnectionOkValue());
  remote_->LogFrame(FrameDocument());
  Message connection = Sent();
  Message frame = Sent();
  testing::InSequence order;
  const base::Value expected_connection = ConnectionOkValue();
  const base::Value expected_frame = FrameDocument();
  EXPECT_CALL(impl_, LogFrame(testing::Eq(testing::ByRef(expected_connection))));
  EXPECT_CALL(impl_, LogFrame(testing::Eq(testing::ByRef(expected_frame))));
  EXPECT_TRUE(Deliver(std::move(connection)));
  EXPECT_TRUE(Deliver(std::move(frame)));
  EXPECT_TRUE(recorder_.reports().empty());
}

TEST_F(LoomDebugOutputTest, RefusedDocuments) {
  struct Case {
    const char* what;
    Message message;
    ValidationError error;
    // Is -1 where the report names no field.
    int field_position;
    const char* text;
  };
  // Overwrites only the size and tag of the top-level union; everything behind it stays valid, so
  // the slot alone causes the refusal.
  auto with_slot = [](uint32_t size, uint32_t tag) {
    WireWriter w = ConnectionOk();
    w.U32(8, size);
    w.U32(12, tag);
    return w.ToMessage(kLogFrame, 0);
  };
  // The keys array at 64 claims no elements; the values array still holds one.
  WireWriter unbalanced = ConnectionOk();
  // The array now claims just its 8-byte header, so the map has no keys for its one value.
  unbalanced.ArrayHeader(64, 8, 0);
  // Lists nested past the validator's depth limit.
  base::Value deep(base::Value::List{});
  // Each turn wraps the previous list in a new one, giving 121 lists in all with the empty
  // innermost.
  for (int i = 0; i < 120; ++i) {
    base::Value::List outer;
    outer.Append(std::move(deep));
    deep = base::Value(std::move(outer));
  }
  // The proxy writes the deep document without complaint; Sent() in the table below picks it up,
  // so this call has to come first.
  remote_->LogFrame(std::move(deep));
  Case cases[] = {
      {"null union", with_slot(0, 0), ValidationError::kMissingValue, 1, ""},
      {"unknown tag", with_slot(16, 7), ValidationError::kUnknownUnionTag, -1,
       "unknown tag in Value"},
      {"more values than keys", unbalanced.ToMessage(kLogFrame, 0),
       ValidationError::kMapKeyValueCountMismatch, -1, ""},
      {"nesting too deep", Sent(), ValidationError::kNestingTooDeep, -1, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves reports()[0] to the current case.
    recorder_.Clear();
    EXPECT_FALSE(Deliver(std::move(c.message)));
    ASSERT_FALSE(recorder_.reports().empty());
    const weft::internal::ValidationErrorReport report = recorder_.reports()[0];
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.field_position, c.field_position);
    EXPECT_EQ(report.interface_name, "loom.wire.LoomDebugOutput");
    EXPECT_EQ(report.text, c.text);
  }
}

TEST_F(LoomDebugOutputTest, RespondersAndUnknownMessagesAreRefused) {
  // Name and payload are valid here; only the reply flag and the responder entry point are out of
  // place for LogFrame, which has no reply.
  Message with_reply = ConnectionOk().ToMessage(kLogFrame, 1);
  EXPECT_FALSE(LoomDebugOutputStubDispatch::AcceptWithResponder(&impl_, &with_reply, nullptr));
  // The payload is a good one, so the unknown name alone causes the refusal.
  Message unknown = ConnectionOk().ToMessage(0x12345678, 0);
  EXPECT_FALSE(LoomDebugOutputStubDispatch::Accept(&impl_, &unknown));
  EXPECT_EQ(LoomDebugOutput::MessageToMethodHash(unknown), 0u);
  Message log_frame = ConnectionOk().ToMessage(kLogFrame, 0);
  EXPECT_EQ(LoomDebugOutput::MessageToMethodHash(log_frame), 0xC4B1C516u);
}

}  // namespace
}  // namespace loom::wire
