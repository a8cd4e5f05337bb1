/*
 * Checks the reader on valid text of every type, on round trips through JSONWriter, on a table of
 * malformed inputs and at its depth limit. The round trip compares whole values, so it covers
 * reader and writer together. The malformed cases run through both entry points, which must agree
 * in refusing them.
 */
#include "platform/base/json/json_reader.h"

#include <string>

#include "gtest/gtest.h"
#include "platform/base/json/json_writer.h"

namespace base {
namespace {

TEST(JSONReaderTest, ReadsEveryType) {
  auto value = JSONReader::Read(
      R"({"n": null, "b": true, "i": -7, "big": 3000000000, "d": 0.5, "e": 1e3,
          "s": "caf\u00e9 \"q\"", "l": [1, [2], {}], "o": {"k": "v"}})");
  // Must be fatal, since the lines below dereference the value.
  ASSERT_TRUE(value.has_value());
  const Value::Dict& dict = value->GetDict();
  EXPECT_TRUE(dict.Find("n")->is_none());
  EXPECT_EQ(dict.FindBool("b"), true);
  EXPECT_EQ(dict.FindInt("i"), -7);
  // 3000000000 is above the int maximum of 2147483647, so it is stored as a double.
  EXPECT_FALSE(dict.FindInt("big").has_value());
  EXPECT_EQ(dict.FindDouble("big"), 3000000000.0);
  EXPECT_EQ(dict.FindDouble("d"), 0.5);
  // 1e3 is a whole number, but its exponent makes it a DOUBLE.
  EXPECT_TRUE(dict.Find("e")->is_double());
  EXPECT_EQ(*dict.FindString("s"), "caf\xC3\xA9 \"q\"");
  EXPECT_EQ(dict.FindList("l")->size(), 3u);
  EXPECT_EQ(*dict.FindStringByDottedPath("o.k"), "v");
}

TEST(JSONReaderTest, RoundTripThroughWriter) {
  Value::Dict dict;
  dict.Set("name", "frame");
  dict.Set("count", 3);
  // A whole-valued double: written as plain "2" it would read back as an INTEGER, which the
  // is_double check below would catch.
  dict.Set("ratio", 2.0);
  dict.Set("text", "tab\tquote\"back\\slash\x01");
  Value::List list;
  list.Append(true);
  list.Append(Value());
  list.Append(Value::Dict());
  dict.Set("list", std::move(list));
  Value original(std::move(dict));

  // Runs the compact form first, then the pretty one, whose added whitespace must not change the
  // value.
  for (int options : {0, static_cast<int>(JSONWriter::OPTIONS_PRETTY_PRINT)}) {
    std::string json;
    ASSERT_TRUE(JSONWriter::WriteWithOptions(original, options, &json));
    auto read = JSONReader::Read(json);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, original) << json;
    EXPECT_TRUE(read->GetDict().Find("ratio")->is_double());
  }
}

struct MalformedCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string json;
};

class JSONReaderMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(JSONReaderMalformedTest, RefusedWithError) {
  auto result = JSONReader::ReadAndReturnValueWithError(GetParam().json);
  EXPECT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().message.empty());
  EXPECT_FALSE(JSONReader::Read(GetParam().json).has_value());
}

// The NUL case passes its length of 4 explicitly, because a string built from the bare literal
// would end at the NUL. The too-deep case nests 300 arrays against the default limit of 200.
INSTANTIATE_TEST_SUITE_P(
    All, JSONReaderMalformedTest,
    testing::Values(
        MalformedCase{"Empty", ""}, MalformedCase{"Whitespace", "  \n"},
        MalformedCase{"Truncated", R"({"a": [1, 2)"}, MalformedCase{"TrailingComma", "[1, 2,]"},
        MalformedCase{"TrailingGarbage", "{} x"}, MalformedCase{"UnquotedKey", "{a: 1}"},
        MalformedCase{"SingleQuotes", "['a']"}, MalformedCase{"Comment", "[1 /* c */]"},
        MalformedCase{"BadLiteral", "tru"}, MalformedCase{"BadEscape", R"(["\x"])"},
        MalformedCase{"LoneSurrogateEscape", R"(["\ud800"])"},
        MalformedCase{"InvalidUtf8", "[\"\xC0\xAF\"]"},
        MalformedCase{"ControlCharInString", "[\"a\nb\"]"},
        MalformedCase{"NumberOverflow", "[1e400]"}, MalformedCase{"LeadingZero", "[01]"},
        MalformedCase{"NulByte", std::string("[1\0]", 4)},
        MalformedCase{"TooDeep", std::string(300, '[') + std::string(300, ']')}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(JSONReaderTest, ErrorCarriesPosition) {
  auto result = JSONReader::ReadAndReturnValueWithError("{\n  \"a\": tru\n}");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().line, 2);
  EXPECT_GT(result.error().column, 1);
}

TEST(JSONReaderTest, DepthLimitIsInclusive) {
  // Ten nested arrays mean ten open containers at the deepest point, which a limit of 10 admits
  // and 9 does not.
  std::string nested = std::string(10, '[') + std::string(10, ']');
  EXPECT_TRUE(JSONReader::Read(nested, 10).has_value());
  EXPECT_FALSE(JSONReader::Read(nested, 9).has_value());
}

}  // namespace
}  // namespace base
