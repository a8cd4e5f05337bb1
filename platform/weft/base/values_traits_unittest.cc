/*
 * Checks the wire form of base::Value trees. Payloads built by hand with WireWriter pin down the
 * exact layout, unusual key orders and malformed input, while trees written by the real serializer
 * cover round trips and the nesting limit. In the hand-built payloads, offsets count from the
 * start of the payload and a pointer is filled in once its target is allocated. Where bytes are
 * compared, the pieces must also be allocated in the order the serializer uses.
 */
#include "platform/weft/base/values_traits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/values.h"
#include "platform/weft/base/values.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"
#include "platform/weft/validation_errors.h"

namespace weft {
namespace {

using internal::ValidationError;
using weft_base::wire::DictionaryValueDataView;
using weft_base::wire::ListValueDataView;

// Value slots: {16, tag, payload}; tags 0 null, 1 bool, 2 int, 3 double, 4 string,
// 5 dictionary, 6 list.
void ValueSlot(test::WireWriter& w, size_t at, uint32_t tag, uint64_t payload) {
  // Null, bool, int and double fit in the payload itself. For strings and containers the caller
  // passes 0, which is a null pointer, and may then write a real pointer at offset 8 of the slot.
  w.U32(at, 16);
  w.U32(at + 4, tag);
  w.U64(at + 8, payload);
}

// The header holds the size in bytes and then the element count: "ok" takes 8 + 2 = 10 bytes and
// has 2 elements. No NUL is written.
size_t String(test::WireWriter& w, const std::string& text) {
  const size_t at = w.Alloc(8 + text.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + text.size()), static_cast<uint32_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) w.U8(at + 8 + i, static_cast<uint8_t>(text[i]));
  return at;
}

// A ListValue {16: array pointer at 8} whose array holds `count` value slots; returns the offset
// of the first slot.
size_t ListOf(test::WireWriter& w, size_t list, uint32_t count) {
  // The 16 bytes at list must already be allocated; only the array is allocated here. Three slots
  // need 8 + 48 = 56 bytes.
  w.StructHeader(list, 16);
  const size_t array = w.Alloc(8 + 16 * count);
  w.ArrayHeader(array, 8 + 16 * count, count);
  w.Pointer(list + 8, array);
  return array + 8;
}

// Gives depth + 1 lists inside one another with the innermost empty, so NestedLists(0) is a single
// empty list.
base::Value NestedLists(int depth) {
  base::Value value(base::Value::List{});
  for (int i = 0; i < depth; ++i) {
    base::Value::List outer;
    outer.Append(std::move(value));
    value = base::Value(std::move(outer));
  }
  return value;
}

TEST(ValuesTraitsTest, ListLayout) {
  test::WireWriter w;
  const size_t first = ListOf(w, w.Alloc(16), 3);
  ValueSlot(w, first, 1, 1);
  // The cast to uint32_t keeps the upper four payload bytes zero. Converting -7 straight to 64
  // bits would fill them with 0xff, and the comparison with the written bytes would fail.
  ValueSlot(w, first + 16, 2, static_cast<uint32_t>(-7));
  ValueSlot(w, first + 32, 4, 0);
  // The third slot starts at first + 32, so its payload is at first + 40. The text is allocated
  // after the array, as in the written message.
  w.Pointer(first + 40, String(w, "ok"));

  base::Value::List list;
  list.Append(true);
  list.Append(-7);
  list.Append("ok");
  Message written = test::WriteStruct<ListValueDataView>(list);
  EXPECT_EQ(test::PayloadBytes(written), w.payload());

  Message hand_built = w.ToMessage(1, 0);
  base::Value::List read;
  ASSERT_TRUE(test::ValidateAndRead<ListValueDataView>(hand_built, &read));
  EXPECT_EQ(read, list);
}

TEST(ValuesTraitsTest, EveryKindRoundTrips) {
  base::Value::Dict inner;
  inner.Set("z", base::Value());
  inner.Set("a", base::Value::List{});
  inner.Set("frame", 3.25);
  base::Value::List list;
  list.Append(base::Value());
  list.Append(false);
  list.Append(2147483647);
  list.Append(-0.5);
  list.Append("");
  // Strings that are not UTF-8 are expected to come back byte for byte, not to be refused.
  list.Append("\xff not UTF-8");
  list.Append(std::move(inner));
  list.Append(NestedLists(3));

  Message message = test::WriteStruct<ListValueDataView>(list);
  base::Value::List read;
  ASSERT_TRUE(test::ValidateAndRead<ListValueDataView>(message, &read));
  EXPECT_EQ(read, list);
}

TEST(ValuesTraitsTest, DictionaryKeysInAnyOrderFirstOfARepeatedKeyWins) {
  // DictionaryValue {16: map pointer at 8}; map {24: keys at 8, values at 16}.
  test::WireWriter w;
  // The first allocation lies at offset 0, which is why the map pointer goes to the fixed offset 8
  // below.
  w.StructHeader(w.Alloc(16), 16);
  const size_t map = w.Alloc(24);
  w.StructHeader(map, 24);
  w.Pointer(8, map);
  const size_t keys = w.Alloc(8 + 3 * 8);
  w.ArrayHeader(keys, 8 + 3 * 8, 3);
  w.Pointer(map + 8, keys);
  const char* names[] = {"b", "a", "b"};
  for (int i = 0; i < 3; ++i) w.Pointer(keys + 8 + 8 * i, String(w, names[i]));
  const size_t values = w.Alloc(8 + 3 * 16);
  w.ArrayHeader(values, 8 + 3 * 16, 3);
  w.Pointer(map + 16, values);
  // The values are 1, 2, 3 in message order, making the pairs b=1, a=2, b=3. Finding b=1 in the
  // result shows that the later b was dropped.
  for (int i = 0; i < 3; ++i) ValueSlot(w, values + 8 + 16 * i, 2, static_cast<uint64_t>(i + 1));
  Message message = w.ToMessage(1, 0);
  base::Value::Dict read;
  ASSERT_TRUE(test::ValidateAndRead<DictionaryValueDataView>(message, &read));
  base::Value::Dict expected;
  expected.Set("a", 2);
  expected.Set("b", 1);
  EXPECT_EQ(read, expected);

  // The writer sends the keys in the dictionary's order.
  Message written = test::WriteStruct<DictionaryValueDataView>(expected);
  base::Value::Dict read_back;
  ASSERT_TRUE(test::ValidateAndRead<DictionaryValueDataView>(written, &read_back));
  EXPECT_EQ(read_back, expected);
}

TEST(ValuesTraitsTest, MalformedValuesAreRefused) {
  struct Case {
    const char* what;
    uint32_t tag;
    // When true, the slot's pointer is left at 0.
    bool null_payload;
    ValidationError error;
  };
  const Case cases[] = {
      {"unknown tag", 7, false, ValidationError::kUnknownUnionTag},
      {"dictionary without storage", 5, true, ValidationError::kMissingValue},
      {"list without storage", 6, true, ValidationError::kMissingValue},
      {"string without text", 4, true, ValidationError::kMissingValue},
  };
  for (const Case& c : cases) {
    test::WireWriter w;
    const size_t slot = ListOf(w, w.Alloc(16), 1);
    ValueSlot(w, slot, c.tag, 0);
    // The unknown tag gets a real pointer, so that the tag is the only thing wrong with that slot.
    if (!c.null_payload) w.Pointer(slot + 8, String(w, "x"));
    Message message = w.ToMessage(1, 0);
    EXPECT_EQ(test::ValidateStruct<ListValueDataView>(message), c.error) << c.what;
  }

  // The single slot is never filled in, so its size field stays 0, and the validator reports the
  // element as missing.
  test::WireWriter null_element;
  ListOf(null_element, null_element.Alloc(16), 1);
  Message message = null_element.ToMessage(1, 0);
  EXPECT_EQ(test::ValidateStruct<ListValueDataView>(message), ValidationError::kMissingValue);
}

TEST(ValuesTraitsTest, NestingIsBoundedByTheValidator) {
  // Each list level is two pointers deep: 99 lists inside the outer one reach depth 199 and
  // pass, 100 reach 201.
  for (auto [depth, error] : {std::pair{99, ValidationError::kNone},
                              std::pair{100, ValidationError::kNestingTooDeep}}) {
    base::Value::List list;
    // NestedLists(depth - 1) is already depth lists deep, and list adds the outer one. With depth
    // 99 that makes 100 lists in all.
    list.Append(NestedLists(depth - 1));
    Message message = test::WriteStruct<ListValueDataView>(list);
    EXPECT_EQ(test::ValidateStruct<ListValueDataView>(message), error) << depth;
  }
}

}  // namespace
}  // namespace weft
