/*
 * Runs IsStringUTF8 over a table of named byte strings, one test per row, covering well-formed
 * text, malformed sequences and noncharacters.
 */
#include "platform/base/strings/string_util.h"

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

struct Utf8Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  // A std::string can hold a NUL, but a row that has one must give its length, as EmbeddedNul does
  // with 3.
  std::string text;
  bool valid;
};

class IsStringUTF8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(IsStringUTF8Test, Validates) { EXPECT_EQ(IsStringUTF8(GetParam().text), GetParam().valid); }

// FourByteMax is U+10FFFD, the highest code point that is not a noncharacter. Overlong and
// OverlongThreeByte both spell U+002F in too many bytes, Surrogate is U+D800, and BeyondMax is
// U+110000, one past the end.
INSTANTIATE_TEST_SUITE_P(All, IsStringUTF8Test,
                         testing::Values(Utf8Case{"Empty", "", true},
                                         Utf8Case{"Ascii", "hello", true},
                                         Utf8Case{"EmbeddedNul", std::string("a\0b", 3), true},
                                         Utf8Case{"TwoByte", "\xC3\xA9", true},
                                         Utf8Case{"FourByteMax", "\xF4\x8F\xBF\xBD", true},
                                         Utf8Case{"Overlong", "\xC0\xAF", false},
                                         Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", false},
                                         Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                                         Utf8Case{"BeyondMax", "\xF4\x90\x80\x80", false},
                                         Utf8Case{"Truncated", "\xE2\x82", false},
                                         Utf8Case{"LoneContinuation", "\x80", false},
                                         Utf8Case{"BadContinuation", "\xC3\x28", false},
                                         Utf8Case{"NoncharacterFFFE", "\xEF\xBF\xBE", false},
                                         Utf8Case{"NoncharacterFDD0", "\xEF\xB7\x90", false},
                                         Utf8Case{"FiveByteLead", "\xF8\x88\x80\x80\x80", false}),
                         [](const testing::TestParamInfo<Utf8Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace base
