/*
 * Checks the identifier traits in three ways, using payloads built by hand. Layout tests compare
 * written bytes with the expected ones and read back the same bytes or a like struct. Read-rule
 * tests feed well-formed payloads with unacceptable values, which the readers must refuse. The
 * validation test feeds malformed structs, which must be stopped before any reader runs. The byte
 * builders share one set of default ids, so that a case names just the field it changes.
 */
#include "loom/public/cpp/compositing/identifier_traits.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "gtest/gtest.h"
#include "loom/public/wire/identifiers.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"

namespace loom {
namespace {

using weft::internal::ValidationError;
using weft::test::PayloadBytes;
using weft::test::ValidateAndRead;
using weft::test::ValidateStruct;
using weft::test::WireWriter;
using weft::test::WriteStruct;

// The defaults make a valid surface id. Cases override fields with designated initializers, which
// must follow the order of declaration here.
struct Ids {
  uint32_t client = 3, sink = 7, parent = 1, child = 2;
  uint64_t high = 0x1122334455667788, low = 0x99AABBCCDDEEFF00;
};

// Appends a SurfaceId struct with its FrameSinkId, LocalSurfaceId and token, in writing order.
size_t PutSurfaceId(WireWriter& w, const Ids& ids) {
  // Positions are relative to where the struct lands. At the start of a payload the surface id is
  // at 0, the frame sink id at 24, the local id at 40 and the token at 64, 88 bytes in all. The
  // Validation test relies on these offsets.
  const size_t surface_id = w.Alloc(24);
  w.StructHeader(surface_id, 24);
  const size_t frame_sink_id = w.Alloc(16);
  w.StructHeader(frame_sink_id, 16);
  w.U32(frame_sink_id + 8, ids.client);
  w.U32(frame_sink_id + 12, ids.sink);
  // Takes the position of the pointer field and that of its target, so the target must already be
  // allocated.
  w.Pointer(surface_id + 8, frame_sink_id);
  const size_t local = w.Alloc(24);
  w.StructHeader(local, 24);
  w.U32(local + 8, ids.parent);
  w.U32(local + 12, ids.child);
  w.Pointer(surface_id + 16, local);
  const size_t token = w.Alloc(24);
  w.StructHeader(token, 24);
  w.U64(token + 8, ids.high);
  w.U64(token + 16, ids.low);
  w.Pointer(local + 16, token);
  return surface_id;
}

WireWriter SurfaceIdBytes(const Ids& ids) {
  WireWriter w;
  PutSurfaceId(w, ids);
  return w;
}

// The info takes 32 bytes, the surface id and its parts 88 and the size 16, so the size lands at
// 120 of 136 bytes. The surface id goes in before the size, matching the order in which the
// serializer writes them.
WireWriter SurfaceInfoBytes(const Ids& ids, float scale, int32_t width, int32_t height) {
  WireWriter w;
  const size_t info = w.Alloc(32);
  w.StructHeader(info, 32);
  w.Pointer(info + 8, PutSurfaceId(w, ids));
  w.F32(info + 16, scale);
  const size_t size = w.Alloc(16);
  w.StructHeader(size, 16);
  // The cast keeps the bits of a negative value, so -1 is stored as 0xFFFFFFFF and read back as
  // -1.
  w.U32(size + 8, static_cast<uint32_t>(width));
  w.U32(size + 12, static_cast<uint32_t>(height));
  w.Pointer(info + 24, size);
  return w;
}

// Dereferences the deserialized token without a check, so the ids given here need a token with at
// least one non-zero half. The zero-token case works on bytes alone for that reason.
SurfaceId MakeSurfaceId(const Ids& ids) {
  return SurfaceId(FrameSinkId(ids.client, ids.sink),
                   LocalSurfaceId(ids.parent, ids.child,
                                  *base::UnguessableToken::Deserialize(ids.high, ids.low)));
}

// One set of bytes serves both directions, so an error made alike in writing and reading would
// still show.
TEST(IdentifierTraitsTest, SurfaceIdLayoutBothWays) {
  const WireWriter w = SurfaceIdBytes(Ids());
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::SurfaceIdDataView>(MakeSurfaceId(Ids()))),
            w.payload());
  weft::Message message = w.ToMessage(1, 0);
  SurfaceId read;
  ASSERT_TRUE(ValidateAndRead<wire::SurfaceIdDataView>(message, &read));
  EXPECT_EQ(read, MakeSurfaceId(Ids()));
}

TEST(IdentifierTraitsTest, SurfaceInfoLayoutBothWays) {
  const WireWriter w = SurfaceInfoBytes(Ids(), 1.5f, 640, 480);
  const SurfaceInfo info(MakeSurfaceId(Ids()), 1.5f, gfx::Size(640, 480));
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::SurfaceInfoDataView>(info)), w.payload());
  weft::Message message = w.ToMessage(1, 0);
  SurfaceInfo read;
  ASSERT_TRUE(ValidateAndRead<wire::SurfaceInfoDataView>(message, &read));
  EXPECT_EQ(read, info);
}

TEST(IdentifierTraitsTest, SmallIdsLayoutBothWays) {
  // Builds a 16-byte struct with two 32-bit numbers at 8 and 12. Each number is cut to its lowest
  // byte, so the values must stay below 256. Structs with a single id are padded to the same 16
  // bytes, hence the second argument of 0.
  auto bytes = [](uint32_t a, uint32_t b) {
    return std::vector<uint8_t>{16, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(a), 0, 0, 0,
                                static_cast<uint8_t>(b), 0, 0, 0};
  };
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FrameSinkIdDataView>(FrameSinkId(3, 7))), bytes(3, 7));
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::FrameSinkBundleIdDataView>(FrameSinkBundleId(4, 9))),
            bytes(4, 9));
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::SubtreeCaptureIdDataView>(SubtreeCaptureId(5))),
            bytes(5, 0));
  EXPECT_EQ(
      PayloadBytes(WriteStruct<wire::SharedElementResourceIdDataView>(SharedElementResourceId(6))),
      bytes(6, 0));

  // Reads a bundle id from bytes here, since no other test in this file does so.
  WireWriter w;
  w.Alloc(16);
  w.StructHeader(0, 16);
  w.U32(8, 4);
  w.U32(12, 9);
  weft::Message message = w.ToMessage(1, 0);
  FrameSinkBundleId bundle;
  ASSERT_TRUE(ValidateAndRead<wire::FrameSinkBundleIdDataView>(message, &bundle));
  EXPECT_EQ(bundle, FrameSinkBundleId(4, 9));
}

// Each case changes the ids alone and keeps the structure correct.
TEST(IdentifierTraitsTest, SurfaceIdReadRules) {
  struct Case {
    const char* what;
    Ids ids;
    bool accepted;
  } cases[] = {
      {"frame sink (0, 0)", {.client = 0, .sink = 0}, false},
      {"frame sink (0, 5)", {.client = 0, .sink = 5}, true},
      {"frame sink (5, 0)", {.client = 5, .sink = 0}, true},
      {"parent 0", {.parent = 0}, false},
      {"child 0", {.child = 0}, false},
      {"zero token", {.high = 0, .low = 0}, false},
      {"token with one half", {.high = 0, .low = 1}, true},
  };
  for (const Case& c : cases) {
    weft::Message message = SurfaceIdBytes(c.ids).ToMessage(1, 0);
    // Validation must pass in all cases, which proves that a refusal on the next read comes from
    // the traits and not from a malformed payload.
    EXPECT_EQ(ValidateStruct<wire::SurfaceIdDataView>(message), ValidationError::kNone) << c.what;
    SurfaceId read;
    EXPECT_EQ(ValidateAndRead<wire::SurfaceIdDataView>(message, &read), c.accepted) << c.what;
  }
}

// Varies the scale and the size around a valid id. NaN is accepted while 0 is not, so a change to
// the scale check that also rejects NaN would fail here.
TEST(IdentifierTraitsTest, SurfaceInfoReadRules) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float scale;
    int32_t width, height;
    bool accepted;
  } cases[] = {
      {"valid", 2, 10, 10, true},   {"NaN scale", kNaN, 10, 10, true},
      {"zero scale", 0, 10, 10, false}, {"zero width", 1, 0, 10, false},
      {"negative width", 1, -1, 10, false},
  };
  for (const Case& c : cases) {
    weft::Message message = SurfaceInfoBytes(Ids(), c.scale, c.width, c.height).ToMessage(1, 0);
    SurfaceInfo read;
    EXPECT_EQ(ValidateAndRead<wire::SurfaceInfoDataView>(message, &read), c.accepted) << c.what;
  }
  // The scale and size are good, so the refusal must come from the nested frame sink id.
  weft::Message invalid_id =
      SurfaceInfoBytes({.client = 0, .sink = 0}, 1, 10, 10).ToMessage(1, 0);
  SurfaceInfo read;
  EXPECT_FALSE(ValidateAndRead<wire::SurfaceInfoDataView>(invalid_id, &read));
}

TEST(IdentifierTraitsTest, SurfaceRangeWithoutStart) {
  WireWriter w;
  const size_t range = w.Alloc(24);
  w.StructHeader(range, 24);
  // The end pointer is at 16. The start pointer at 8 is left zero, which stands for a missing
  // start.
  w.Pointer(range + 16, PutSurfaceId(w, Ids()));
  EXPECT_EQ(PayloadBytes(WriteStruct<wire::SurfaceRangeDataView>(
                SurfaceRange(std::nullopt, MakeSurfaceId(Ids())))),
            w.payload());
  weft::Message message = w.ToMessage(1, 0);
  SurfaceRange read;
  ASSERT_TRUE(ValidateAndRead<wire::SurfaceRangeDataView>(message, &read));
  EXPECT_EQ(read, SurfaceRange(std::nullopt, MakeSurfaceId(Ids())));

  // A start newer than the end of the same lineage makes the range invalid.
  WireWriter inverted;
  const size_t at = inverted.Alloc(24);
  inverted.StructHeader(at, 24);
  // The start has parent 5 and the end parent 1, with the same child, frame sink and token, so the
  // two share a lineage and are in the wrong order.
  inverted.Pointer(at + 8, PutSurfaceId(inverted, {.parent = 5}));
  inverted.Pointer(at + 16, PutSurfaceId(inverted, Ids()));
  weft::Message inverted_message = inverted.ToMessage(1, 0);
  EXPECT_FALSE(ValidateAndRead<wire::SurfaceRangeDataView>(inverted_message, &read));
}

TEST(IdentifierTraitsTest, Validation) {
  WireWriter null_end;
  // Both pointers stay null, yet the expected error is at field 2, because the start in field 1
  // may be null.
  null_end.Alloc(24);
  null_end.StructHeader(0, 24);
  WireWriter null_token = SurfaceIdBytes(Ids());
  // The local surface id is at 40 and its token pointer 16 bytes into it, so this clears the
  // pointer and leaves the token's own bytes unused.
  null_token.U64(40 + 16, 0);
  WireWriter null_size = SurfaceInfoBytes(Ids(), 1, 1, 1);
  // Clears the size pointer at 24 in the info, which is at the start of the payload.
  null_size.U64(24, 0);
  WireWriter long_frame_sink_id;
  long_frame_sink_id.Alloc(24);
  // The header is honest about its 24 bytes, but this struct should have 16, so the size itself is
  // the error.
  long_frame_sink_id.StructHeader(0, 24);

  weft::test::ValidationErrorRecorder recorder;
  // The view is passed for its type alone. Positions count fields from 1, so the token is third
  // after the two sequence numbers; 0 means that no position is checked.
  auto check = [&recorder](auto view, const char* what, const WireWriter& bytes,
                           ValidationError error, int field_position) {
    // Drops reports from the previous call, so that the first report below belongs to this
    // payload.
    recorder.Clear();
    weft::Message message = bytes.ToMessage(1, 0);
    EXPECT_EQ(ValidateStruct<decltype(view)>(message), error) << what;
    if (field_position > 0) {
      // Stops this check before the first report is indexed if none was recorded.
      ASSERT_FALSE(recorder.reports().empty()) << what;
      EXPECT_EQ(recorder.reports()[0].field_position, field_position) << what;
    }
  };
  check(wire::SurfaceRangeDataView(), "null end", null_end, ValidationError::kMissingValue, 2);
  check(wire::SurfaceIdDataView(), "null token", null_token, ValidationError::kMissingValue, 3);
  check(wire::SurfaceInfoDataView(), "null size", null_size, ValidationError::kMissingValue, 3);
  check(wire::FrameSinkIdDataView(), "24-byte FrameSinkId", long_frame_sink_id,
        ValidationError::kBadStructHeader, 0);
}

}  // namespace
}  // namespace loom
