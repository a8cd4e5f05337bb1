/*
 * Compares the writer's compact and pretty output with exact expected text, and checks that a
 * value without a JSON form is refused.
 */
#include "platform/base/json/json_writer.h"

#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(JSONWriterTest, CompactForm) {
  Value::Dict dict;
  // "b" is set before "a" to show that the output is sorted by key.
  dict.Set("b", 1.0);
  dict.Set("a", Value::List());
  dict.Set("c", "\xE2\x82\xAC\xFF");  // The euro sign stays; the stray byte becomes U+FFFD.
  std::string json;
  ASSERT_TRUE(JSONWriter::Write(Value(std::move(dict)), &json));
  EXPECT_EQ(json, R"({"a":[],"b":1.0,"c":"€\uFFFD"})");
}

TEST(JSONWriterTest, PrettyForm) {
  Value::Dict dict;
  dict.Set("k", 1);
  Value::List list;
  list.Append("x");
  dict.Set("l", std::move(list));
  std::string json;
  ASSERT_TRUE(JSONWriter::WriteWithOptions(Value(std::move(dict)), JSONWriter::OPTIONS_PRETTY_PRINT,
                                           &json));
  // "x" sits two levels deep, hence its six spaces.
  EXPECT_EQ(json, "{\n   \"k\": 1,\n   \"l\": [\n      \"x\"\n   ]\n}\n");
}

TEST(JSONWriterTest, NonFiniteDoubleFails) {
  Value::List list;
  // Nested in a list to show that the failure reaches the caller.
  list.Append(std::numeric_limits<double>::quiet_NaN());
  std::string json;
  EXPECT_FALSE(JSONWriter::Write(Value(std::move(list)), &json));
}

}  // namespace
}  // namespace base
