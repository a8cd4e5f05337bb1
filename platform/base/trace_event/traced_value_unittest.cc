/*
 * Checks the exact JSON text that the traced value writer produces, in compact and indented form,
 * and how it reacts to bad text and unbalanced calls.
 */
#include "platform/base/trace_event/traced_value.h"

#include <string>

#include "gtest/gtest.h"

namespace base::trace_event {
namespace {

TEST(TracedValueTest, NestedDictionariesAndArraysKeepInsertionOrder) {
  TracedValueJSON value;
  value.SetBoolean("has_copy_requests", false);
  value.SetInteger("z", -3);
  value.BeginArray("render_passes");
  value.BeginDictionary();
  // This dictionary has no name because it is an array element.
  value.SetString("id", "1");
  value.SetDouble("scale", 1.5);
  value.EndDictionary();
  value.AppendInteger(4);
  value.BeginArray();
  value.AppendBoolean(true);
  value.AppendDouble(0.25);
  value.AppendString("s");
  value.EndArray();
  value.EndArray();
  value.BeginDictionary("nested");
  value.EndDictionary();

  EXPECT_EQ(value.ToJSON(),
            R"({"has_copy_requests":false,"z":-3,"render_passes":[{"id":"1","scale":1.5},4,)"
            R"([true,0.25,"s"]],"nested":{}})");
  std::string appended = "prefix:";
  value.AppendAsTraceFormat(&appended);
  EXPECT_EQ(appended, "prefix:" + value.ToJSON());
}

TEST(TracedValueTest, FormattedJsonIsIndented) {
  TracedValueJSON value;
  value.SetInteger("a", 1);
  value.BeginArray("b");
  value.AppendInteger(2);
  value.EndArray();
  EXPECT_EQ(value.ToFormattedJSON(), "{\n   \"a\": 1,\n   \"b\": [\n      2\n   ]\n}");
}

TEST(TracedValueTest, InvalidUtf8IsReplacedNotFatal) {
  TracedValueJSON value;
  // The byte 0xFF never occurs in valid UTF-8; the output holds U+FFFD, encoded as EF BF BD, in
  // its place.
  value.SetString("bad", "\xff");
  EXPECT_EQ(value.ToJSON(), "{\"bad\":\"\xEF\xBF\xBD\"}");
}

TEST(TracedValueDeathTest, UnbalancedEndIsAnInvariantFailure) {
  TracedValueJSON value;
  // A death test runs its statement in a child process, so the value here is unchanged and can go
  // on to open an array.
  EXPECT_DEATH(value.EndArray(), "no open container");
  value.BeginArray("a");
  EXPECT_DEATH(value.EndDictionary(), "Check failed");
}

}  // namespace
}  // namespace base::trace_event
