/*
 * Checks formatting into a new string and onto the end of an existing one.
 */
#include "platform/base/strings/stringprintf.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(StringPrintfTest, FormatsAndAppends) {
  EXPECT_EQ(StringPrintf("provider_%d/resource_%u", -3, 7u), "provider_-3/resource_7");
  // Long enough to show that no small fixed buffer cuts the result.
  std::string long_text(1000, 'x');
  EXPECT_EQ(StringPrintf("%s!", long_text.c_str()), long_text + "!");
  std::string out = "a";
  StringAppendF(&out, "%c%03d", 'b', 5);
  EXPECT_EQ(out, "ab005");
  EXPECT_EQ(StringPrintf("%s", ""), "");
}

}  // namespace
}  // namespace base
