#include "platform/gpu/wire/dx_diag_node_traits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gpu/wire/dx_diag_node.weft.h"
#include "platform/weft/test/struct_io.h"
#include "platform/weft/test/wire_writer.h"

namespace gpu {
namespace {

using weft::internal::ValidationError;
using weft::test::WireWriter;
using NodeView = wire::DxDiagNodeDataView;

size_t DiagText(WireWriter& w, const std::string& text) {
  const size_t at = w.Alloc(8 + text.size());
  w.ArrayHeader(at, static_cast<uint32_t>(8 + text.size()), static_cast<uint32_t>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) w.U8(at + 8 + i, static_cast<uint8_t>(text[i]));
  return at;
}

// An array of `count` pointers; the caller points them.
size_t Pointers(WireWriter& w, size_t count) {
  const size_t at = w.Alloc(8 + 8 * count);
  w.ArrayHeader(at, static_cast<uint32_t>(8 + 8 * count), static_cast<uint32_t>(count));
  return at;
}

// A map (24 bytes: key array pointer at 8, value array pointer at 16) of string keys, the keys
// laid out first, then the value array; `value` lays out the i-th value and returns its offset.
template <typename ValueWriter>
size_t Map(WireWriter& w, const std::vector<std::string>& keys, ValueWriter value) {
  const size_t map = w.Alloc(24);
  w.StructHeader(map, 24);
  const size_t key_array = Pointers(w, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) w.Pointer(key_array + 8 + 8 * i, DiagText(w, keys[i]));
  w.Pointer(map + 8, key_array);
  const size_t value_array = Pointers(w, keys.size());
  for (size_t i = 0; i < keys.size(); ++i) w.Pointer(value_array + 8 + 8 * i, value(i));
  w.Pointer(map + 16, value_array);
  return map;
}

// A node (24 bytes: values map pointer at 8, children map pointer at 16).
size_t Node(WireWriter& w, const std::vector<std::pair<std::string, std::string>>& values,
            const std::vector<std::string>& empty_children, bool with_values = true) {
  const size_t node = w.Alloc(24);
  w.StructHeader(node, 24);
  if (with_values) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) keys.push_back(key);
    w.Pointer(node + 8, Map(w, keys, [&](size_t i) { return DiagText(w, values[i].second); }));
  }
  w.Pointer(node + 16,
            Map(w, empty_children, [&](size_t) { return Node(w, {}, {}); }));
  return node;
}

TEST(DxDiagNodeTraitsTest, HandBuiltTreeReadsAndRepeatedNamesKeepTheFirst) {
  WireWriter w;
  Node(w, {{"Driver", "1.2"}, {"Vendor", "x"}, {"Driver", "9.9"}}, {"DisplayDevices", "Sound"});
  weft::Message message = w.ToMessage(1, 0);
  DxDiagNode node;
  ASSERT_TRUE(weft::test::ValidateAndRead<NodeView>(message, &node));
  DxDiagNode expected;
  expected.values = {{"Driver", "1.2"}, {"Vendor", "x"}};
  expected.children["DisplayDevices"];
  expected.children["Sound"];
  EXPECT_EQ(node, expected);
}

TEST(DxDiagNodeTraitsTest, ATreeTravelsBothWays) {
  DxDiagNode tree;
  tree.values["Version"] = "12";
  DxDiagNode& display = tree.children["DisplayDevices"];
  display.children["0"].values["Description"] = "Adapter";
  display.children["1"];
  weft::Message message = weft::test::WriteStruct<NodeView>(tree);
  DxDiagNode read;
  ASSERT_TRUE(weft::test::ValidateAndRead<NodeView>(message, &read));
  EXPECT_EQ(read, tree);
}

TEST(DxDiagNodeTraitsTest, AMissingMapIsRefused) {
  WireWriter w;
  Node(w, {}, {}, /*with_values=*/false);
  weft::Message message = w.ToMessage(1, 0);
  EXPECT_EQ(weft::test::ValidateStruct<NodeView>(message), ValidationError::kMissingValue);
}

// Each level of the tree is three pointers deeper (map, value array, node): the validator's
// nesting limit refuses a tree deep enough to exhaust a reader's stack.
TEST(DxDiagNodeTraitsTest, NestingIsBounded) {
  const struct {
    int levels;
    ValidationError error;
  } cases[] = {{60, ValidationError::kNone}, {80, ValidationError::kNestingTooDeep}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    DxDiagNode tree;
    DxDiagNode* level = &tree;
    for (int i = 0; i < c.levels; ++i) level = &level->children["c"];
    weft::Message message = weft::test::WriteStruct<NodeView>(tree);
    EXPECT_EQ(weft::test::ValidateStruct<NodeView>(message), c.error);
  }
}

}  // namespace
}  // namespace gpu
