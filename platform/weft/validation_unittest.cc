// Validation of hand-built messages of the toy protocol. Every byte is placed here from the wire
// layout rules (struct header {size, 0}, fields by the packing rule, forward relative pointers,
// arrays {byte size, count}, 16-byte inline unions {size, tag, payload}, maps {24, 0, keys,
// values}), not taken from the writer.

#include <cstdint>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/callback_helpers.h"
#include "platform/weft/test/toy.weft.h"
#include "platform/weft/test/toy_privileged.weft.h"
#include "platform/weft/test/validation_error_recorder.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/validation_errors.h"

namespace weft {
namespace {

using internal::ValidationError;
using test::WireWriter;

// Message names of the toy protocol.
constexpr uint32_t kAdd = 0x7A000002;
constexpr uint32_t kDescribe = 0x7A000004;
constexpr uint32_t kBindChild = 0x7A000005;
constexpr uint32_t kSetClient = 0x7A000006;
constexpr uint32_t kSendShape = 0x7A000007;
constexpr uint32_t kSendLayers = 0x7A000008;
constexpr uint32_t kSendLink = 0x7A000009;
// Measure and Place belong to Ruler and Paint to Palette, so they go through those interfaces'
// validators; the names above belong to Toy.
constexpr uint32_t kMeasure = 0x7E000001;
constexpr uint32_t kPlace = 0x7E000002;
constexpr uint32_t kPaint = 0x7F000001;

// These are bits of the header's flags word, so kExpectsReply | kSync is 5. kSync does not stand
// alone: a request carrying only that bit is refused.
constexpr uint32_t kExpectsReply = 1;
constexpr uint32_t kReplyFlag = 2;
constexpr uint32_t kSync = 4;

// Each Validate function takes its message by value, clears the recorder, runs one interface's
// validator and returns the first error. The reports stay in the recorder until the next
// validation, so only_report() has to be called before then.
class ValidationTest : public testing::Test {
 protected:
  // Runs the request validator; returns the first reported error (kNone when it passed).
  ValidationError ValidateRequest(Message message) {
    // Many tests validate several messages in a row; without this, first_error() would still
    // return the error of an earlier one.
    recorder_.Clear();
    toy::wire::ToyRequestValidator validator;
    const bool valid = validator.Accept(&message);
    // Ties the return value to the reports: a validator that refuses silently, or reports and
    // still accepts, fails here whatever error the test expected.
    EXPECT_EQ(valid, recorder_.reports().empty());
    return recorder_.first_error();
  }
  ValidationError ValidateRulerRequest(Message message) {
    recorder_.Clear();
    toy::wire::RulerRequestValidator validator;
    const bool valid = validator.Accept(&message);
    EXPECT_EQ(valid, recorder_.reports().empty());
    return recorder_.first_error();
  }
  ValidationError ValidatePaletteRequest(Message message) {
    recorder_.Clear();
    toy::wire::PaletteRequestValidator validator;
    const bool valid = validator.Accept(&message);
    EXPECT_EQ(valid, recorder_.reports().empty());
    return recorder_.first_error();
  }
  // Replies have their own validator, so one message can pass as a request and fail here, as Add
  // with kExpectsReply does.
  ValidationError ValidateReply(Message message) {
    recorder_.Clear();
    toy::wire::ToyResponseValidator validator;
    const bool valid = validator.Accept(&message);
    EXPECT_EQ(valid, recorder_.reports().empty());
    return recorder_.first_error();
  }
  // Expects validation to stop at its first error, even if later objects are bad too. EXPECT_EQ
  // does not end the function, so an empty list gets a default report instead of calling front()
  // on it.
  internal::ValidationErrorReport only_report() const {
    EXPECT_EQ(recorder_.reports().size(), 1u);
    return recorder_.reports().empty() ? internal::ValidationErrorReport()
                                       : recorder_.reports().front();
  }

  test::ValidationErrorRecorder recorder_;
};

// SendLink(Link link): params {16, 0} with the link pointer at 8. Link {24, 0}: uint32 value at
// 8, nullable pointer to an array of Link pointers at 16. Link k (from 1) sits at depth 2k - 1
// and its `next` array at depth 2k. The last link's array holds `last_array_count` links.
Message LinkChain(int num_links, uint32_t last_array_count) {
  WireWriter w;
  const size_t params = w.Alloc(16);
  w.StructHeader(params, 16);
  // The slot that receives the next link's pointer: first the params field, then element 0 of the
  // array of the link before.
  size_t field = params + 8;
  for (int k = 1; k <= num_links; ++k) {
    const size_t link = w.Alloc(24);
    w.StructHeader(link, 24);
    w.Pointer(field, link);
    // Inner arrays hold exactly one link to carry the chain on. Only the last one takes the
    // caller's count, and a count of 0 ends the chain at an array instead of a link.
    const uint32_t count = k == num_links ? last_array_count : 1;
    const size_t array = w.Alloc(8 + 8 * count);
    w.ArrayHeader(array, 8 + 8 * count, count);
    w.Pointer(link + 16, array);
    // Element 0 follows the 8-byte array header. When the last array is empty this slot lies past
    // its end, and the loop below then writes nothing to it.
    field = array + 8;
  }
  for (uint32_t i = 0; i < last_array_count; ++i) {
    // These links keep a null `next`, so they are the deepest objects in the message.
    const size_t link = w.Alloc(24);
    w.StructHeader(link, 24);
    w.Pointer(field + 8 * i, link);
  }
  return w.ToMessage(kSendLink, 0);
}

// Checks both sides of kMaxNestingDepth. ExceedsMaxDepth() compares with a strict greater-than, so
// depth 200 itself is still allowed.
TEST_F(ValidationTest, NestingDepthOf200PassesAnd201Fails) {
  // Link 100's array is at depth 200.
  EXPECT_EQ(ValidateRequest(LinkChain(100, 0)), ValidationError::kNone);
  // One element in it: a link at depth 201.
  EXPECT_EQ(ValidateRequest(LinkChain(100, 1)), ValidationError::kNestingTooDeep);
  // Link 99's array is at depth 198 and its element at 199, which shows that a link in the last
  // array is refused for its depth and not for being there.
  EXPECT_EQ(ValidateRequest(LinkChain(99, 1)), ValidationError::kNone);
}

// The low 32 bits of this offset are zero, so code that cut it to 32 bits would see a null pointer
// and report kMissingValue. If the target's range were checked first, the error would be
// kDataOutOfRange, as the payload is only 16 bytes long.
TEST_F(ValidationTest, PointerOffsetOf2To32FailsBeforeItsTargetIsRead) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  w.U64(8, uint64_t{1} << 32);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLink, 0)), ValidationError::kBadPointerOffset);
}

// SendLayers(array<Layer> layers): params {16, 0}, layers pointer at 8.
TEST_F(ValidationTest, ArrayOfPointersLongerThanTheWireAllowsFailsWhateverItsByteSize) {
  // 536870911 pointers need 8 + 8 * 536870911 = 2^32 bytes, one more than a 32-bit byte size can
  // state. In 32-bit arithmetic the sum would wrap to 0 and both byte sizes here would seem large
  // enough, so the count has to be refused by itself.
  for (uint32_t byte_size : {16u, 0xFFFFFFFFu}) {
    WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    const size_t array = w.Alloc(16);
    w.ArrayHeader(array, byte_size, 536870911);
    w.Pointer(8, array);
    EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLayers, 0)), ValidationError::kBadArrayHeader)
        << byte_size;
  }
}

TEST_F(ValidationTest, ArrayShapeErrors) {
  struct Case {
    const char* name;
    size_t misalign;
    uint32_t byte_size;
    uint32_t count;
    ValidationError expected;
  };
  // The params and the array take 16 bytes each, so the payload is 32 bytes long. One element
  // needs 8 + 8 = 16 bytes, which makes 15 one too few. A stated size of 64 agrees with a count of
  // 0 but runs from byte 16 to 80, so it fails on range and not on its header. The empty array
  // claims 8 of its 16 bytes, and the unclaimed rest at the end is accepted.
  const Case cases[] = {
      {"empty array", 0, 8, 0, ValidationError::kNone},
      {"misaligned start", 4, 8, 0, ValidationError::kMisalignedData},
      {"byte size below the elements", 0, 15, 1, ValidationError::kBadArrayHeader},
      {"end past the data", 0, 64, 0, ValidationError::kDataOutOfRange},
      {"null element", 0, 16, 1, ValidationError::kMissingValue},
  };
  for (const Case& c : cases) {
    WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    // Adding 4 takes the array off its 8-byte boundary while its 8-byte header still fits in the
    // space allocated.
    const size_t array = w.Alloc(16) + c.misalign;
    w.ArrayHeader(array, c.byte_size, c.count);
    w.Pointer(8, array);
    EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLayers, 0)), c.expected) << c.name;
  }
}

// Element 0 is complete, so the validator has to walk through it and carry on before it finds the
// null slot. A fixed index of 0 in the report would be caught.
TEST_F(ValidationTest, NullElementNamesItsIndex) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t array = w.Alloc(24);
  w.ArrayHeader(array, 24, 2);
  w.Pointer(8, array);
  // Element 0: a Layer {40, 0} with empty transform, corners and children arrays.
  const size_t layer = w.Alloc(40);
  w.StructHeader(layer, 40);
  w.Pointer(array + 8, layer);
  for (size_t field : {16u, 24u, 32u}) {
    const size_t empty = w.Alloc(8);
    w.ArrayHeader(empty, 8, 0);
    w.Pointer(layer + field, empty);
  }
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLayers, 0)), ValidationError::kMissingValue);
  // The index counts from 0, unlike field positions, which count from 1.
  EXPECT_EQ(only_report().text, "null in array expecting valid pointers (size 2, index 1)");
}

TEST_F(ValidationTest, ObjectsMustNotOverlap) {
  // Two elements point at the same Layer: the second starts before the first unclaimed byte.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t array = w.Alloc(24);
  w.ArrayHeader(array, 24, 2);
  w.Pointer(8, array);
  const size_t layer = w.Alloc(40);
  w.StructHeader(layer, 40);
  for (size_t field : {16u, 24u, 32u}) {
    const size_t empty = w.Alloc(8);
    w.ArrayHeader(empty, 8, 0);
    w.Pointer(layer + field, empty);
  }
  w.Pointer(array + 8, layer);
  // The Layer takes bytes 40 to 80 and its three empty arrays end at 104, so the first unclaimed
  // byte is 104 once element 0 is checked. The second pointer leads back to 40, which is below it.
  w.Pointer(array + 16, layer);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLayers, 0)), ValidationError::kDataOutOfRange);
}

// Describe(Scene scene): params {16, 0}, scene pointer at 8. Scene {104, 0}: name (string) 8,
// points 16, named (map<string, Point>) 24, shape (optional union) 32, outline (union) 48,
// grid 64, color (enum) 72, visible bit 0 and selected bit 1 of byte 76, palette (array of
// enum) 80, scale 88, tag (array<uint8, 4>) 96. Point {16, 0}: x 8, y 12.
struct SceneBytes {
  // The defaults describe a scene that passes, and each test changes only what it is about. This
  // is just the size the map's header states; the map itself takes 24 bytes whatever the value.
  uint32_t map_header_size = 24;
  uint32_t num_keys = 1;
  uint32_t num_values = 1;
  bool null_points = false;
  uint32_t outline_tag = 1;  // radius
  // Matters only with outline_tag 0, whose payload is a pointer to a Point; a radius is stored
  // inline and cannot be null.
  bool null_outline_payload = false;
  // The values 2 here and 1 for the palette have to match kBlue and kGreen, because the writer's
  // bytes are compared with the default scene.
  int32_t color = 2;
  int32_t palette_value = 1;
  uint32_t tag_count = 4;
};

// Places each object's targets behind it in field order. Validation claims memory only forwards,
// so an object written out of order would be refused, and the comparison with the writer's bytes
// depends on the same order.
std::vector<uint8_t> ScenePayload(const SceneBytes& s) {
  WireWriter w;
  const size_t params = w.Alloc(16);
  w.StructHeader(params, 16);
  const size_t scene = w.Alloc(104);
  w.StructHeader(scene, 104);
  w.Pointer(params + 8, scene);
  // A string is an array of bytes without a terminator: 8 bytes of header and 3 of text give the
  // stated size of 11.
  const size_t name = w.Alloc(11);
  w.ArrayHeader(name, 11, 3);
  w.U8(name + 8, 't');
  w.U8(name + 9, 'o');
  w.U8(name + 10, 'y');
  w.Pointer(scene + 8, name);
  // When skipped, the pointer at 16 stays zero and no array is written, so the scene lacks its
  // second field.
  if (!s.null_points) {
    const size_t points = w.Alloc(8);
    w.ArrayHeader(points, 8, 0);
    w.Pointer(scene + 16, points);
  }
  const size_t map = w.Alloc(24);
  w.StructHeader(map, s.map_header_size);
  w.Pointer(scene + 24, map);
  // The array of key pointers comes first and the strings follow. One key needs 8 + 8 = 16 bytes
  // here and then a 9-byte string, 8 of header and 1 of text.
  const size_t keys = w.Alloc(8 + 8 * s.num_keys);
  w.ArrayHeader(keys, 8 + 8 * s.num_keys, s.num_keys);
  w.Pointer(map + 8, keys);
  for (uint32_t i = 0; i < s.num_keys; ++i) {
    const size_t key = w.Alloc(9);
    w.ArrayHeader(key, 9, 1);
    // Gives the keys "a", "b", "c", so the case with three keys does not depend on how duplicates
    // are treated.
    w.U8(key + 8, static_cast<uint8_t>('a' + i));
    w.Pointer(keys + 8 + 8 * i, key);
  }
  // The count is set apart from the number of keys, so the two arrays can disagree while each is
  // well formed by itself.
  const size_t values = w.Alloc(8 + 8 * s.num_values);
  w.ArrayHeader(values, 8 + 8 * s.num_values, s.num_values);
  w.Pointer(map + 16, values);
  for (uint32_t i = 0; i < s.num_values; ++i) {
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    w.Pointer(values + 8 + 8 * i, point);
  }
  // shape (scene + 32) stays 16 zero bytes: a null union.
  w.U32(scene + 48, 16);
  w.U32(scene + 52, s.outline_tag);
  // A radius sits in the union's own payload, while a Point is a separate object reached through a
  // pointer. Other tags write no payload at all, which leaves the tag as the only thing to refuse.
  if (s.outline_tag == 1) {
    w.F32(scene + 56, 1.5f);
  } else if (s.outline_tag == 0 && !s.null_outline_payload) {
    const size_t point = w.Alloc(16);
    w.StructHeader(point, 16);
    w.U32(point + 8, 3);
    w.Pointer(scene + 56, point);
  }
  const size_t grid = w.Alloc(8);
  w.ArrayHeader(grid, 8, 0);
  w.Pointer(scene + 64, grid);
  // The cast keeps the bits, so a color of -1 is written as 0xFFFFFFFF and has to be read back as
  // a signed value to be reported as unknown.
  w.U32(scene + 72, static_cast<uint32_t>(s.color));
  w.U8(scene + 76, 0b10);  // selected
  const size_t palette = w.Alloc(12);
  w.ArrayHeader(palette, 12, 1);
  w.U32(palette + 8, static_cast<uint32_t>(s.palette_value));
  w.Pointer(scene + 80, palette);
  w.F32(scene + 88, 2.0f);
  const size_t tag = w.Alloc(8 + s.tag_count);
  // The stated size follows the count, so a tag of 3 elements has a consistent header of 11 bytes
  // and can only fail for not having 4.
  w.ArrayHeader(tag, 8 + s.tag_count, s.tag_count);
  for (uint32_t i = 0; i < s.tag_count; ++i) w.U8(tag + 8 + i, static_cast<uint8_t>(i + 1));
  w.Pointer(scene + 96, tag);
  return w.payload();
}

// Builds the message header by hand as well, so that tests can choose the flags. The default is a
// synchronous request that expects a reply.
Message SceneMessage(const SceneBytes& s, uint32_t flags = kExpectsReply | kSync) {
  const std::vector<uint8_t> payload = ScenePayload(s);
  // The header is 32 bytes long and states that length in its first byte; the name is at 12 and
  // the flags at 16. Bytes not set here stay zero.
  std::vector<uint8_t> bytes(32, 0);
  bytes[0] = 32;
  const uint32_t name = kDescribe;
  for (int i = 0; i < 4; ++i) {
    // Shifting writes the least significant byte first whatever the host's byte order: 0x7A000004
    // becomes 04 00 00 7A.
    bytes[12 + i] = static_cast<uint8_t>(name >> (8 * i));
    bytes[16 + i] = static_cast<uint8_t>(flags >> (8 * i));
  }
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return Message::CreateFromBytes(bytes.data(), bytes.size(), {});
}

TEST_F(ValidationTest, WellFormedScenePasses) {
  EXPECT_EQ(ValidateRequest(SceneMessage({})), ValidationError::kNone);
  SceneBytes point_outline;
  // The default outline is an inline radius, so this covers the alternative whose payload is a
  // pointer.
  point_outline.outline_tag = 0;
  EXPECT_EQ(ValidateRequest(SceneMessage(point_outline)), ValidationError::kNone);
}

TEST_F(ValidationTest, SceneErrors) {
  struct Case {
    const char* name;
    SceneBytes bytes;
    ValidationError expected;
    int field_position;
    std::string text;
  };
  // Applies one change to a scene that would pass, so the error can only come from what the row
  // names.
  auto with = [](auto change) {
    SceneBytes s;
    change(s);
    return s;
  };
  // Colors 0 to 2 are accepted, so -1 and 3 are the nearest values outside. A field position
  // counts from 1 within the object that holds the null: `points` is the second field of Scene,
  // while a Point is the first alternative of Shape. Errors other than a missing value have
  // position -1.
  const Case cases[] = {
      {"map with 3 keys and 2 values",
       with([](SceneBytes& s) { s.num_keys = 3, s.num_values = 2; }),
       ValidationError::kMapKeyValueCountMismatch, -1, ""},
      {"enum -1", with([](SceneBytes& s) { s.color = -1; }), ValidationError::kUnknownEnumValue, -1,
       ""},
      {"enum 3", with([](SceneBytes& s) { s.color = 3; }), ValidationError::kUnknownEnumValue, -1,
       ""},
      {"enum -1 in an array", with([](SceneBytes& s) { s.palette_value = -1; }),
       ValidationError::kUnknownEnumValue, -1, ""},
      {"unknown union tag", with([](SceneBytes& s) { s.outline_tag = 3; }),
       ValidationError::kUnknownUnionTag, -1, "unknown tag in Shape"},
      {"union alternative without payload",
       with([](SceneBytes& s) { s.outline_tag = 0, s.null_outline_payload = true; }),
       ValidationError::kMissingValue, 1, ""},
      {"required array missing", with([](SceneBytes& s) { s.null_points = true; }),
       ValidationError::kMissingValue, 2, ""},
      {"fixed-size array too short", with([](SceneBytes& s) { s.tag_count = 3; }),
       ValidationError::kBadArrayHeader, -1,
       "fixed-size array has wrong number of elements (size 3, expected 4)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateRequest(SceneMessage(c.bytes)), c.expected) << c.name;
    const internal::ValidationErrorReport report = only_report();
    EXPECT_EQ(report.field_position, c.field_position) << c.name;
    EXPECT_EQ(report.text, c.text) << c.name;
    // Report() copies the interface, method and direction from the context, so they name the
    // Describe request however deep in the scene the fault lies.
    EXPECT_EQ(report.interface_name, "toy.wire.Toy") << c.name;
    EXPECT_EQ(report.method_index, 3) << c.name;
    EXPECT_FALSE(report.is_reply) << c.name;
  }
}

// Registry.Label(map<string, int32> labels) of the privileged module (name 0x6B000002): params
// {16, 0} with the map pointer at 8; the map {24, 0} at 16 points to empty keys and values arrays
// {8, 0} at 40 and 48.
Message LabelMessage(uint32_t map_header_size) {
  // The map takes 24 bytes whatever its header states, so the two arrays stay in place and only
  // the stated size differs between cases.
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  const size_t map = w.Alloc(24);
  w.StructHeader(map, map_header_size);
  w.Pointer(8, map);
  const size_t keys = w.Alloc(8);
  w.ArrayHeader(keys, 8, 0);
  w.Pointer(map + 8, keys);
  const size_t values = w.Alloc(8);
  w.ArrayHeader(values, 8, 0);
  w.Pointer(map + 16, values);
  return w.ToMessage(0x6B000002, 0);
}

TEST_F(ValidationTest, MapHeaderOrderFollowsTheModuleFamily) {
  // The compositing module claims the size the header states before comparing it with {24, 0};
  // the privileged module compares first. A header claiming more than remains tells them apart.
  struct Case {
    uint32_t map_header_size;
    ValidationError compositing;
    ValidationError privileged;
  };
  // 0x1000 is 4096 bytes, more than either payload holds, so claiming first reports the range and
  // comparing first reports the header. Sizes 32 and 16 both fit in the data that remains, so the
  // two orders reach the comparison and agree.
  const Case cases[] = {
      {24, ValidationError::kNone, ValidationError::kNone},
      {0x1000, ValidationError::kDataOutOfRange, ValidationError::kBadStructHeader},
      {32, ValidationError::kBadStructHeader, ValidationError::kBadStructHeader},
      {16, ValidationError::kBadStructHeader, ValidationError::kBadStructHeader},
  };
  for (const Case& c : cases) {
    SceneBytes scene;
    scene.map_header_size = c.map_header_size;
    EXPECT_EQ(ValidateRequest(SceneMessage(scene)), c.compositing) << c.map_header_size;
    // This validator runs without a fixture helper, so the recorder is cleared by hand; otherwise
    // the scene's error would still be the first one.
    recorder_.Clear();
    Message label = LabelMessage(c.map_header_size);
    toy::privileged::RegistryRequestValidator validator;
    EXPECT_EQ(validator.Accept(&label), c.privileged == ValidationError::kNone);
    EXPECT_EQ(recorder_.first_error(), c.privileged) << c.map_header_size;
  }
}

TEST_F(ValidationTest, RequiredInlineUnionMissingNamesItsField) {
  // SendShape(Shape shape, Color color, Shape? extra): shape 8, color 24, extra 32; size 48.
  WireWriter w;
  // All three fields stay zero. A union of size 0 is null, which `shape` may not be; color 0 is
  // valid and `extra` is optional, so only field 1 can be reported.
  w.StructHeader(w.Alloc(48), 48);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendShape, 0)), ValidationError::kMissingValue);
  EXPECT_EQ(only_report().field_position, 1);
}

TEST_F(ValidationTest, OptionalInlineUnionOfSizeZeroIsNull) {
  WireWriter w;
  w.StructHeader(w.Alloc(48), 48);
  // Fills `shape` with size 16, tag 1 and an inline float. `extra` at 32 keeps its size of 0 and
  // has to pass as null.
  w.U32(8, 16);
  w.U32(12, 1);
  w.F32(16, 4.0f);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendShape, 0)), ValidationError::kNone);
}

TEST_F(ValidationTest, StructHeaderMustMatchTheFixedSize) {
  // The object really has 48 bytes, so both stated sizes lie inside the data and the refusal comes
  // from comparing the header, not from the range.
  for (uint32_t size : {8u, 24u}) {
    WireWriter w;
    w.StructHeader(w.Alloc(48), size);
    EXPECT_EQ(ValidateRequest(w.ToMessage(kSendShape, 0)), ValidationError::kBadStructHeader);
  }
  WireWriter versioned;
  versioned.StructHeader(versioned.Alloc(16), 16);
  // Offset 4 is the second header word, which has to be 0. The size of 16 is right, so this word
  // alone causes the refusal.
  versioned.U32(4, 1);
  EXPECT_EQ(ValidateRequest(versioned.ToMessage(kSendLink, 0)), ValidationError::kBadStructHeader);
}

TEST_F(ValidationTest, MessageWithoutParamsIsOutOfRange) {
  // Nothing is allocated, so the payload is empty and there is no room even for the header of the
  // params.
  WireWriter w;
  EXPECT_EQ(ValidateRequest(w.ToMessage(kSendLink, 0)), ValidationError::kDataOutOfRange);
}

TEST_F(ValidationTest, HandlesMustNameUnclaimedEntriesOfTheHandleList) {
  // BindChild(pending_receiver<Toy> child): handle index at 8. SetClient(pending_remote
  // <ToyClient> client): handle index at 8, version at 12.
  struct Case {
    uint32_t name;
    uint32_t index;
    size_t num_handles;
    ValidationError expected;
  };
  // 0xFFFFFFFF stands for no handle, so it counts as a missing value and not as a bad index.
  // Claiming index 1 of 2 without index 0 is fine, because ClaimHandle() only asks for increasing
  // indexes. Index 2 of 2 equals the count and is the first one outside the list.
  const Case cases[] = {
      {kBindChild, 0, 1, ValidationError::kNone},
      {kBindChild, 0, 0, ValidationError::kIllegalHandle},
      {kBindChild, 0xFFFFFFFF, 1, ValidationError::kMissingValue},
      {kSetClient, 1, 2, ValidationError::kNone},
      {kSetClient, 2, 2, ValidationError::kIllegalHandle},
  };
  for (const Case& c : cases) {
    WireWriter w;
    w.StructHeader(w.Alloc(16), 16);
    w.U32(8, c.index);
    EXPECT_EQ(ValidateRequest(w.ToMessage(c.name, 0, c.num_handles)), c.expected) << c.index;
  }
}

TEST_F(ValidationTest, HeaderFlagsMustFitTheDirection) {
  // Add's params {16, 0}: a at 8, b at 12.
  WireWriter w;
  // The same zeroed params serve for all the messages below, so their names and flags alone decide
  // the outcome.
  w.StructHeader(w.Alloc(16), 16);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kAdd, kExpectsReply)), ValidationError::kNone);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kAdd, kReplyFlag)), ValidationError::kBadMessageFlags);
  EXPECT_EQ(ValidateRequest(w.ToMessage(kAdd, kSync)), ValidationError::kBadMessageFlags);
  EXPECT_EQ(ValidateReply(w.ToMessage(kAdd, kExpectsReply)), ValidationError::kBadMessageFlags);
  EXPECT_EQ(ValidateReply(w.ToMessage(kAdd, kReplyFlag)), ValidationError::kNone);
  // A reply to a one-way message.
  EXPECT_EQ(ValidateReply(w.ToMessage(kSendLink, kReplyFlag)),
            ValidationError::kUnknownMessageName);
}

// Passing validation does not mean that the name is known, so whoever dispatches a request still
// has to deal with names it does not have. Replies differ: one for a message without a reply is
// refused above.
TEST_F(ValidationTest, UnknownRequestNamePassesValidation) {
  WireWriter w;
  w.StructHeader(w.Alloc(16), 16);
  EXPECT_EQ(ValidateRequest(w.ToMessage(0x12345678, 0)), ValidationError::kNone);
}

// A recording sender: what a proxy writes.
class RecordingReceiver : public MessageReceiverWithResponder {
 public:
  bool Accept(Message* message) override {
    // Takes over the message, so the test can still read its payload after the proxy call has
    // returned.
    sent = std::move(*message);
    return true;
  }
  // The responder is dropped when this returns, so no reply is sent; only the request is of
  // interest.
  bool AcceptWithResponder(Message* message, std::unique_ptr<MessageReceiver>) override {
    sent = std::move(*message);
    return true;
  }
  Message sent;
};

// Measure(Point origin, Segment segment, Point? mark): params {32, 0}: origin 8, segment 16,
// mark 24. Segment {24, 0}: from 8, to 16. Point {16, 0}. Writers place them in that order,
// each struct followed by what it points at, which validation checks as one piece; anything
// else is checked field by field.
struct RulerBytes {
  // The defaults give a valid message without a mark. The other values each bring in one departure
  // from the writer's layout, and some of them, such as the gaps, are still valid.
  bool null_origin = false;
  size_t gap_before_points = 0;
  bool points_swapped = false;
  size_t from_misalign = 0;
  uint32_t from_size = 16;
  uint32_t from_version = 0;
  bool null_to = false;
  uint64_t to_offset = 0;  // replaces the offset of `to` when not 0
  bool to_past_the_end = false;
  bool mark = false;
  uint32_t mark_size = 16;
  bool mark_at_to = false;
  size_t gap_before_mark = 0;
  size_t mark_misalign = 0;
  uint64_t mark_offset = 0;  // replaces the offset of `mark` when not 0
  bool mark_past_the_end = false;
};

// By default the params start at 0, the origin at 32, the segment at 48 and its two points at 72
// and 88, so the payload ends at 104. A mark, when present, takes 104 to 120.
void WriteRuler(const RulerBytes& b, WireWriter& w) {
  const size_t params = w.Alloc(32);
  w.StructHeader(params, 32);
  const size_t origin = w.Alloc(16);
  w.StructHeader(origin, 16);
  // The origin is written even when nothing points to it, so the later objects keep their places
  // and the null is the only difference.
  if (!b.null_origin) w.Pointer(params + 8, origin);
  const size_t segment = w.Alloc(24);
  w.StructHeader(segment, 24);
  w.Pointer(params + 16, segment);
  if (b.gap_before_points) w.Alloc(b.gap_before_points);
  const size_t first = w.Alloc(16);
  const size_t second = w.Alloc(16);
  // Swapped, `from` is at 88 and `to` at 72. Checking `from` first claims everything up to 104, so
  // `to` then lies below the first unclaimed byte.
  const size_t from = (b.points_swapped ? second : first) + b.from_misalign;
  const size_t to = b.points_swapped ? first : second;
  w.StructHeader(to, 16);
  w.StructHeader(from, b.from_size);
  w.U32(from + 4, b.from_version);
  w.Pointer(segment + 8, from);
  if (!b.null_to) w.Pointer(segment + 16, to);
  // Replaces the offset stored just before, so it has to come after Pointer().
  if (b.to_offset) w.U64(segment + 16, b.to_offset);
  // Offsets count from the slot that holds them. The slot is at 64 and the payload ends at 104, so
  // the offset is 40 and the target is the end itself: IsValidRange() accepts that as a start, but
  // no bytes are left for a Point.
  if (b.to_past_the_end) w.U64(segment + 16, w.payload().size() - (segment + 16));
  if (b.mark) {
    if (b.gap_before_mark) w.Alloc(b.gap_before_mark);
    // A misaligned mark gets 24 bytes because 4 + 16 = 20 would not fit in 16; the Point then lies
    // inside the payload and only its alignment is wrong. With mark_at_to nothing is allocated and
    // the pointer leads to a point already claimed.
    const size_t mark = b.mark_at_to ? to : w.Alloc(b.mark_misalign ? 24 : 16) + b.mark_misalign;
    if (!b.mark_at_to) w.StructHeader(mark, b.mark_size);
    w.Pointer(params + 24, mark);
  }
  if (b.mark_offset) w.U64(params + 24, b.mark_offset);
  // Comes after the mark is allocated, so that the payload has its final size and the target is
  // the true end of the data.
  if (b.mark_past_the_end) w.U64(params + 24, w.payload().size() - (params + 24));
}

Message RulerMessage(const RulerBytes& b) {
  WireWriter w;
  WriteRuler(b, w);
  return w.ToMessage(kMeasure, 0);
}

// Puts one fault at a time into a layout that validation may check as a single piece, and expects
// the same error and field position that a walk through the fields would report.
TEST_F(ValidationTest, FixedStructsInARunRefuseAsFieldByField) {
  struct Case {
    const char* name;
    RulerBytes bytes;
    ValidationError expected;
    int field_position = -1;
  };
  // Positions count within the struct that holds the null: the origin is the first field of the
  // params, while `to` is the second field of Segment. Gaps pass because claims may skip bytes;
  // going back, as in the swapped and already claimed points, is refused.
  const Case cases[] = {
      {"as writers lay them out", {}, ValidationError::kNone},
      {"a gap before the points", {.gap_before_points = 8}, ValidationError::kNone},
      {"optional point present", {.mark = true}, ValidationError::kNone},
      {"points swapped", {.points_swapped = true}, ValidationError::kDataOutOfRange},
      {"null origin", {.null_origin = true}, ValidationError::kMissingValue, 1},
      {"null nested point", {.null_to = true}, ValidationError::kMissingValue, 2},
      {"misaligned nested point", {.from_misalign = 4}, ValidationError::kMisalignedData},
      {"nested point too small", {.from_size = 8}, ValidationError::kBadStructHeader},
      {"nested point of version 1", {.from_version = 1}, ValidationError::kBadStructHeader},
      {"nested offset of 2^32", {.to_offset = uint64_t{1} << 32},
       ValidationError::kBadPointerOffset},
      {"nested point past the end", {.to_past_the_end = true}, ValidationError::kDataOutOfRange},
      {"optional point too large", {.mark = true, .mark_size = 24},
       ValidationError::kBadStructHeader},
      {"optional point on a claimed one", {.mark = true, .mark_at_to = true},
       ValidationError::kDataOutOfRange},
      {"optional point after a gap", {.mark = true, .gap_before_mark = 8},
       ValidationError::kNone},
      {"optional point misaligned", {.mark = true, .mark_misalign = 4},
       ValidationError::kMisalignedData},
      {"optional point at an offset of 2^32", {.mark = true, .mark_offset = uint64_t{1} << 32},
       ValidationError::kBadPointerOffset},
      {"optional point past the end", {.mark = true, .mark_past_the_end = true},
       ValidationError::kDataOutOfRange},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateRulerRequest(RulerMessage(c.bytes)), c.expected) << c.name;
    // only_report() requires exactly one report, so it cannot be used for the rows that pass.
    if (c.expected != ValidationError::kNone) {
      EXPECT_EQ(only_report().field_position, c.field_position) << c.name;
    }
  }
}

TEST_F(ValidationTest, WriterLaysFixedStructsOutInOnePiece) {
  RecordingReceiver receiver;
  toy::wire::RulerProxy proxy(&receiver);
  // Default points hold zeros, like the untouched bytes in WriteRuler(). The third argument is
  // present, which is why the expected bytes include a mark.
  proxy.Measure(toy::wire::Point(), toy::wire::Segment(), toy::wire::Point());
  ASSERT_FALSE(receiver.sent.IsNull());
  const std::vector<uint8_t> written(receiver.sent.payload(),
                                     receiver.sent.payload() + receiver.sent.payload_num_bytes());
  WireWriter expected;
  WriteRuler({.mark = true}, expected);
  // Links the hand-built layout to the real writer. If the writer's order changed, the rows meant
  // to be laid out as writers do would no longer stand for real messages.
  EXPECT_EQ(written, expected.payload());
}

// Place(array<Pin> pins): params {16, 0}: pins 8. Pin {24, 0}: color 8, at (optional Point) 16.
// Writers place the array, then each pin followed by its point, which validation walks in one
// piece; anything else is checked element by element.
struct PinBytes {
  int32_t color = 1;
  bool point = true;
  size_t gap_before_point = 0;
  size_t point_misalign = 0;
};

struct PlaceBytes {
  PinBytes first;
  // Leaving out the second point makes the default array hold pins of different extent: 24 + 16
  // bytes and then 24.
  PinBytes second = {.point = false};
  // Only the size the header states; the array with its two pointers takes 24 bytes in any case.
  uint32_t array_bytes = 24;
  bool null_second = false;
  bool second_on_first = false;
  bool second_past_the_end = false;
};

// Returns the pin's offset so that the caller can point an array element at it. The point follows
// directly unless a gap is asked for.
size_t WritePin(const PinBytes& p, WireWriter& w) {
  const size_t pin = w.Alloc(24);
  w.StructHeader(pin, 24);
  w.U32(pin + 8, static_cast<uint32_t>(p.color));
  if (p.point) {
    if (p.gap_before_point) w.Alloc(p.gap_before_point);
    const size_t point = w.Alloc(p.point_misalign ? 24 : 16) + p.point_misalign;
    w.StructHeader(point, 16);
    w.Pointer(pin + 16, point);
  }
  return pin;
}

// By default the array takes 16 to 40, the first pin 40 to 64, its point 64 to 80 and the second
// pin 80 to 104.
void WritePlace(const PlaceBytes& b, WireWriter& w) {
  const size_t params = w.Alloc(16);
  w.StructHeader(params, 16);
  const size_t array = w.Alloc(24);
  w.ArrayHeader(array, b.array_bytes, 2);
  w.Pointer(params + 8, array);
  const size_t first = WritePin(b.first, w);
  w.Pointer(array + 8, first);
  // In this case and the null one no second pin is written. For the null one the slot simply stays
  // zero.
  if (b.second_on_first)
    w.Pointer(array + 16, first);
  else if (!b.null_second)
    w.Pointer(array + 16, WritePin(b.second, w));
  // Runs after both pins are written, because the target has to be the final end of the payload:
  // slot 32 plus offset 72 gives 104.
  if (b.second_past_the_end) w.U64(array + 16, w.payload().size() - (array + 16));
}

TEST_F(ValidationTest, ArraysOfBoundedStructsRefuseAsElementByElement) {
  struct Case {
    const char* name;
    PlaceBytes bytes;
    ValidationError expected;
    std::string text;
  };
  // An array size of 32 claims bytes 16 to 48, so the first pin at 40 falls below the first
  // unclaimed byte and is the object refused. A size of 16 is short of the 8 + 2 * 8 = 24 bytes
  // that two pointers need, so the array's own header is refused.
  const Case cases[] = {
      {"as writers lay them out", {}, ValidationError::kNone},
      {"both points present", {.second = {}}, ValidationError::kNone},
      {"no point", {.first = {.point = false}}, ValidationError::kNone},
      {"a gap before a point", {.first = {.gap_before_point = 8}}, ValidationError::kNone},
      {"array bytes over the first pin", {.array_bytes = 32}, ValidationError::kDataOutOfRange},
      {"array bytes short of its pointers", {.array_bytes = 16}, ValidationError::kBadArrayHeader},
      {"null pin", {.null_second = true}, ValidationError::kMissingValue,
       "null in array expecting valid pointers (size 2, index 1)"},
      {"pin of an unknown color", {.second = {.color = 3}}, ValidationError::kUnknownEnumValue},
      {"misaligned point", {.first = {.point_misalign = 4}}, ValidationError::kMisalignedData},
      {"second pin on the first", {.second_on_first = true}, ValidationError::kDataOutOfRange},
      {"second pin past the end", {.second_past_the_end = true},
       ValidationError::kDataOutOfRange},
  };
  for (const Case& c : cases) {
    WireWriter w;
    WritePlace(c.bytes, w);
    EXPECT_EQ(ValidateRulerRequest(w.ToMessage(kPlace, 0)), c.expected) << c.name;
    if (c.expected != ValidationError::kNone) {
      EXPECT_EQ(only_report().text, c.text) << c.name;
    }
  }
}

TEST_F(ValidationTest, WriterLaysArraysOfBoundedStructsOutInOnePiece) {
  RecordingReceiver receiver;
  toy::wire::RulerProxy proxy(&receiver);
  std::vector<toy::wire::Pin> pins(2);
  // Mirrors the defaults of PlaceBytes: both colors are 1, and only the first pin has a point.
  pins[0].color = toy::wire::Color::kGreen;
  pins[0].at = toy::wire::Point();
  pins[1].color = toy::wire::Color::kGreen;
  proxy.Place(std::move(pins));
  ASSERT_FALSE(receiver.sent.IsNull());
  const std::vector<uint8_t> written(receiver.sent.payload(),
                                     receiver.sent.payload() + receiver.sent.payload_num_bytes());
  WireWriter expected;
  WritePlace({}, expected);
  EXPECT_EQ(written, expected.payload());
}

// Paint(Mark mark, array<Swatch> swatches): params {32, 0}: mark (union) 8, swatches 24. Swatch
// {32, 0}: color 8, at 16, rgb (array<uint8, 3>) 24. Pin {24, 0}: color 8, at (optional) 16.
// Writers place each object's targets right after it in field order, which validation checks in
// one piece for a swatch and for the array's swatches; anything else is checked field by field.
struct SwatchBytes {
  int32_t color = 1;
  size_t point_misalign = 0;
  // 8 bytes of header and 3 values make 11. The size is set apart from the count, so a test can
  // make them disagree or change both together.
  uint32_t rgb_bytes = 11;
  uint32_t rgb_count = 3;
  bool null_rgb = false;
};

struct PaletteBytes {
  uint32_t tag = 0;  // 0 swatch, 1 pin
  bool null_payload = false;
  SwatchBytes marked;  // the swatch or, of a pin, the color
  bool pin_point = true;
  bool rgb_past_the_end = false;  // of the marked swatch
  size_t gap_before_swatches = 0;
  int32_t second_color = 2;
  bool null_second = false;
  bool second_on_first = false;
};

size_t WriteSwatch(const SwatchBytes& s, WireWriter& w) {
  const size_t swatch = w.Alloc(32);
  w.StructHeader(swatch, 32);
  w.U32(swatch + 8, static_cast<uint32_t>(s.color));
  // Shifted by 4, the point's last bytes run into the rgb array placed next. That does not matter,
  // because the misalignment is the one error reported.
  const size_t point = w.Alloc(16) + s.point_misalign;
  w.StructHeader(point, 16);
  w.Pointer(swatch + 16, point);
  const size_t rgb = w.Alloc(s.rgb_bytes);
  w.ArrayHeader(rgb, s.rgb_bytes, s.rgb_count);
  // The array is written even when its pointer stays null, so the objects after it do not move.
  if (!s.null_rgb) w.Pointer(swatch + 24, rgb);
  return swatch;
}

void WritePalette(const PaletteBytes& b, WireWriter& w) {
  const size_t params = w.Alloc(32);
  w.StructHeader(params, 32);
  w.U32(params + 8, 16);
  w.U32(params + 12, b.tag);
  size_t payload;
  // Any tag but 1 gets a swatch. For tag 2 this means the payload is well formed and the tag alone
  // is at fault.
  if (b.tag == 1) {
    payload = w.Alloc(24);
    w.StructHeader(payload, 24);
    w.U32(payload + 8, static_cast<uint32_t>(b.marked.color));
    if (b.pin_point) {
      const size_t point = w.Alloc(16);
      w.StructHeader(point, 16);
      w.Pointer(payload + 16, point);
    }
  } else {
    payload = WriteSwatch(b.marked, w);
  }
  // The payload object stays in the message when its pointer is left null, so the missing value is
  // the only fault.
  if (!b.null_payload) w.Pointer(params + 16, payload);
  const size_t array = w.Alloc(24);
  w.ArrayHeader(array, 24, 2);
  w.Pointer(params + 24, array);
  if (b.gap_before_swatches) w.Alloc(b.gap_before_swatches);
  // The first element uses the default swatch; faults inside a swatch are put in the marked one,
  // and the array varies through its second element.
  const size_t first = WriteSwatch({}, w);
  w.Pointer(array + 8, first);
  if (b.second_on_first)
    w.Pointer(array + 16, first);
  else if (!b.null_second)
    w.Pointer(array + 16, WriteSwatch({.color = b.second_color}, w));
  // Slot 24 is the rgb pointer of a Swatch; a Pin is only 24 bytes long, so this goes with tag 0.
  // It runs last, when the payload has its final size and the target is the end of the data.
  if (b.rgb_past_the_end) w.U64(payload + 24, w.payload().size() - (payload + 24));
}

TEST_F(ValidationTest, UnionsEnumsAndArraysCheckedInOnePieceRefuseAsFieldByField) {
  struct Case {
    const char* name;
    PaletteBytes bytes;
    ValidationError expected;
    int field_position = -1;
    std::string text;
  };
  // A missing payload is reported at the alternative's place in Mark, 1 for the swatch and 2 for
  // the pin, and a missing rgb at 3, its place in Swatch. Two rgb values in 8 + 2 = 10 bytes agree
  // with each other, so the error names the count; three values in 10 bytes are one byte short,
  // which is refused without a text.
  const Case cases[] = {
      {"as writers lay them out", {}, ValidationError::kNone},
      {"a gap before the swatches", {.gap_before_swatches = 8}, ValidationError::kNone},
      {"a pin", {.tag = 1}, ValidationError::kNone},
      {"a pin without its point", {.tag = 1, .pin_point = false}, ValidationError::kNone},
      {"unknown tag", {.tag = 2}, ValidationError::kUnknownUnionTag, -1, "unknown tag in Mark"},
      {"swatch missing", {.null_payload = true}, ValidationError::kMissingValue, 1},
      {"pin missing", {.tag = 1, .null_payload = true}, ValidationError::kMissingValue, 2},
      {"swatch of an unknown color", {.marked = {.color = 3}}, ValidationError::kUnknownEnumValue},
      {"pin of an unknown color", {.tag = 1, .marked = {.color = -1}},
       ValidationError::kUnknownEnumValue},
      {"unknown color in the array", {.second_color = 7}, ValidationError::kUnknownEnumValue},
      {"rgb of two values", {.marked = {.rgb_bytes = 10, .rgb_count = 2}},
       ValidationError::kBadArrayHeader, -1,
       "fixed-size array has wrong number of elements (size 2, expected 3)"},
      {"rgb bytes short of its values", {.marked = {.rgb_bytes = 10}},
       ValidationError::kBadArrayHeader},
      {"rgb missing", {.marked = {.null_rgb = true}}, ValidationError::kMissingValue, 3},
      {"rgb past the end", {.rgb_past_the_end = true}, ValidationError::kDataOutOfRange},
      {"misaligned point", {.marked = {.point_misalign = 4}}, ValidationError::kMisalignedData},
      {"null in the array", {.null_second = true}, ValidationError::kMissingValue, -1,
       "null in array expecting valid pointers (size 2, index 1)"},
      {"array elements on one swatch", {.second_on_first = true},
       ValidationError::kDataOutOfRange},
  };
  for (const Case& c : cases) {
    WireWriter w;
    WritePalette(c.bytes, w);
    EXPECT_EQ(ValidatePaletteRequest(w.ToMessage(kPaint, 0)), c.expected) << c.name;
    if (c.expected != ValidationError::kNone) {
      const internal::ValidationErrorReport report = only_report();
      EXPECT_EQ(report.field_position, c.field_position) << c.name;
      EXPECT_EQ(report.text, c.text) << c.name;
    }
  }
}

TEST_F(ValidationTest, WriterLaysUnionTargetsAndArraysOfFixedStructsOutInOnePiece) {
  RecordingReceiver receiver;
  toy::wire::PaletteProxy proxy(&receiver);
  // Point and rgb are zero to match WriteSwatch(), which leaves the contents of both untouched.
  const toy::wire::Swatch swatch(toy::wire::Color::kGreen, toy::wire::Point(), {0, 0, 0});
  const toy::wire::Swatch blue(toy::wire::Color::kBlue, toy::wire::Point(), {0, 0, 0});
  // The marked swatch and the first element are both green and the second is blue, as in the
  // defaults of PaletteBytes with colors 1, 1 and 2.
  proxy.Paint(toy::wire::Mark::NewSwatch(swatch), {swatch, blue});
  ASSERT_FALSE(receiver.sent.IsNull());
  const std::vector<uint8_t> written(receiver.sent.payload(),
                                     receiver.sent.payload() + receiver.sent.payload_num_bytes());
  WireWriter expected;
  WritePalette({}, expected);
  EXPECT_EQ(written, expected.payload());
}

TEST_F(ValidationTest, WriterProducesTheSameBytesAsTheLayoutRules) {
  // Fields not set here count as well: `points` and `grid` have to come out as empty arrays,
  // `shape` as a null union and `visible` as a clear bit, just as ScenePayload() writes them.
  toy::wire::Scene scene;
  scene.name = "toy";
  scene.named["a"] = toy::wire::Point();
  scene.outline = toy::wire::Shape::NewRadius(1.5f);
  scene.color = toy::wire::Color::kBlue;
  scene.selected = true;
  scene.palette = {toy::wire::Color::kGreen};
  scene.scale = 2.0f;
  scene.tag = {1, 2, 3, 4};
  RecordingReceiver receiver;
  toy::wire::ToyProxy proxy(&receiver);
  proxy.Describe(std::move(scene), base::DoNothing());
  ASSERT_FALSE(receiver.sent.IsNull());
  EXPECT_EQ(receiver.sent.name(), kDescribe);
  // This call is asynchronous, so kSync is not set, unlike in the default flags of SceneMessage().
  // Only the payloads are compared below.
  EXPECT_EQ(receiver.sent.flags(), kExpectsReply);
  const std::vector<uint8_t> expected = ScenePayload({});
  const std::vector<uint8_t> written(receiver.sent.payload(),
                                     receiver.sent.payload() + receiver.sent.payload_num_bytes());
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace weft
