/*
 * Runs both conversions on the fake platform's heap. The fixture's helpers copy each result into a
 * standard string and free the block at once, so the count of live allocations must be back at
 * zero when a test ends.
 */
#include "installer/utf8.h"

#include <string>

#include "gtest/gtest.h"
#include "installer/testing/fake_platform.h"

namespace tarnbrook {
namespace {

class Utf8Test : public testing::Test {
 protected:
  ~Utf8Test() override { EXPECT_EQ(0, platform_.live_allocations()); }

  std::string ToUtf8(const char16_t* text, int32_t length) {
    char* converted = WideToUtf8(platform_, text, length);
    // Marks a refusal, which a test must be able to tell from an empty result.
    if (!converted) return "<null>";
    std::string result(converted);
    platform_.Free(converted);
    return result;
  }

  std::u16string ToWide(const char* text) {
    char16_t* converted = Utf8ToWide(platform_, text);
    if (!converted) return u"<null>";
    std::u16string result(converted);
    platform_.Free(converted);
    return result;
  }

  FakePlatform platform_;
};

TEST_F(Utf8Test, ConvertsEveryEncodedLength) {
  EXPECT_EQ("C:\\Temp\\a", ToUtf8(u"C:\\Temp\\a", -1));
  EXPECT_EQ("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80", ToUtf8(u"\u00e4\u20ac\U0001F600", -1));
  EXPECT_EQ("", ToUtf8(u"", -1));
}

TEST_F(Utf8Test, ConvertsACountedPrefixAndAddsTheNul) {
  EXPECT_EQ("ab", ToUtf8(u"abc", 2));
  EXPECT_EQ("", ToUtf8(u"abc", 0));
}

TEST_F(Utf8Test, RefusesUnpairedSurrogates) {
  EXPECT_EQ("<null>", ToUtf8(u"a\xD800", -1));
  // The literal is split because the hex escape would otherwise take the "a" as another digit.
  EXPECT_EQ("<null>", ToUtf8(u"\xDC00"
                             u"a",
                             -1));
  const char16_t split_pair[] = {0xD83D, 0xDE00, 0};
  // The low surrogate is in the array but outside the count, so the pair is incomplete.
  EXPECT_EQ("<null>", ToUtf8(split_pair, 1));
  EXPECT_EQ("<null>", ToUtf8(nullptr, -1));
}

TEST_F(Utf8Test, DecodesAndRefusesMalformedUtf8) {
  EXPECT_EQ(u"\u00e4\u20ac\U0001F600x", ToWide("\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80x"));
  // In order: a missing continuation byte, an overlong zero, the surrogate D800, 0x110000, a lone
  // continuation byte and a byte that can't lead.
  for (const char* bad : {"\xc3", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "\xff"}) {
    EXPECT_EQ(u"<null>", ToWide(bad)) << bad;
  }
}

}  // namespace
}  // namespace tarnbrook
