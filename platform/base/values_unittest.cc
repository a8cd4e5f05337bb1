/*
 * Checks the JSON-shaped value types through their public calls: typed and dotted-path lookups,
 * replacing, extracting, cloning and moving. Two tests share a nested document, built from the
 * inside out because containers are move-only and must be moved into their parent. Failed lookups
 * give null or an empty optional, whereas a Get call on the wrong type ends the process.
 */
#include "platform/base/values.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

Value::Dict MakeFilterDocument() {
  Value::Dict selector;
  selector.Set("file", "display.cc");
  Value::Dict filter;
  filter.Set("selector", std::move(selector));
  filter.Set("active", true);
  Value::List filters;
  filters.Append(std::move(filter));
  Value::Dict document;
  document.Set("filters", std::move(filters));
  return document;
}

TEST(ValuesTest, TypedLookupsRefuseOtherTypes) {
  Value::Dict dict;
  dict.Set("int", 3);
  dict.Set("str", "text");
  dict.Set("flag", false);
  EXPECT_EQ(dict.FindInt("int"), 3);
  EXPECT_EQ(dict.FindDouble("int"), 3.0);
  EXPECT_FALSE(dict.FindInt("str").has_value());
  EXPECT_EQ(dict.FindString("int"), nullptr);
  EXPECT_EQ(dict.FindBool("flag"), false);
  EXPECT_EQ(dict.Find("missing"), nullptr);
  EXPECT_FALSE(Value(1).GetIfBool().has_value());
}

TEST(ValuesTest, DottedPathLookup) {
  Value::Dict document = MakeFilterDocument();
  const Value::Dict& filter = document.FindList("filters")->front().GetDict();
  EXPECT_EQ(*filter.FindStringByDottedPath("selector.file"), "display.cc");
  EXPECT_EQ(filter.FindStringByDottedPath("selector.func"), nullptr);
  EXPECT_EQ(filter.FindBoolByDottedPath("active"), true);
  // A path can't pass through a non-dictionary: "active" holds a bool and "selector.file" a
  // string, so one more key gives null.
  EXPECT_EQ(filter.FindByDottedPath("active.deeper"), nullptr);
  EXPECT_EQ(filter.FindByDottedPath("selector.file.x"), nullptr);
  EXPECT_EQ(filter.FindByDottedPath(""), nullptr);
}

TEST(ValuesTest, SetByDottedPathCreatesDictionaries) {
  Value::Dict dict;
  ASSERT_NE(dict.SetByDottedPath("a.b.c", Value(1)), nullptr);
  EXPECT_EQ(dict.FindIntByDottedPath("a.b.c"), 1);
  dict.Set("leaf", 2);
  // The int at "leaf" blocks the path, so the call returns null and must leave the 2 in place.
  EXPECT_EQ(dict.SetByDottedPath("leaf.x", Value(3)), nullptr);
  EXPECT_EQ(dict.FindInt("leaf"), 2);
}

TEST(ValuesTest, CloneEqualityAndMove) {
  Value original(MakeFilterDocument());
  Value copy = original.Clone();
  EXPECT_EQ(copy, original);
  copy.GetDict().Set("extra", Value());
  EXPECT_NE(copy, original);
  // The type counts in equality: int 1 differs from double 1.0, even though FindDouble accepts an
  // int.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_EQ(Value("a"), Value(std::string("a")));

  // TakeDict needs an rvalue, hence the move.
  Value::Dict taken = std::move(copy).TakeDict();
  EXPECT_TRUE(taken.contains("extra"));
  EXPECT_TRUE(taken.Remove("extra"));
  EXPECT_FALSE(taken.Remove("extra"));
  EXPECT_EQ(Value(std::move(taken)), original);
}

TEST(ValuesTest, SetReplacesAndExtract) {
  Value::Dict dict;
  dict.Set("k", 1);
  dict.Set("k", "two");
  EXPECT_EQ(dict.size(), 1u);
  std::optional<Value> extracted = dict.Extract("k");
  ASSERT_TRUE(extracted.has_value());
  EXPECT_EQ(extracted->GetString(), "two");
  EXPECT_TRUE(dict.empty());
}

TEST(ValuesDeathTest, WrongTypeGetter) { EXPECT_DEATH((void)Value(1).GetString(), "Check failed"); }

}  // namespace
}  // namespace base
