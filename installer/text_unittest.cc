/*
 * Checks the bounded text helpers mostly at their limits: the last size that fits, the first that
 * doesn't, and null or zero-sized arguments. Where a call is refused, the tests also look at what
 * the buffer holds afterwards, since callers may go on using it.
 */
#include "installer/text.h"

#include <string>

#include "gtest/gtest.h"

namespace tarnbrook {
namespace {

TEST(BoundedLengthTest, CountsUpToTheNulOrTheSize) {
  EXPECT_EQ(0u, BoundedLength(nullptr, 10));
  EXPECT_EQ(0u, BoundedLength(u"abc", 1));
  EXPECT_EQ(3u, BoundedLength(u"abc", 10));
  EXPECT_EQ(3u, BoundedLength(u"abc", 4));
  EXPECT_EQ(2u, BoundedLength(u"abc", 3));  // no NUL within the size
}

TEST(BoundedCopyTest, CopiesWithTheNulOrLeavesTheDestinationEmpty) {
  char16_t buffer[4] = u"xyz";
  // Three letters and the NUL fill all four units; the fourth letter below leaves no room for the
  // NUL.
  EXPECT_TRUE(BoundedCopy(buffer, 4, u"abc"));
  EXPECT_EQ(u"abc", std::u16string(buffer));
  EXPECT_FALSE(BoundedCopy(buffer, 4, u"abcd"));
  EXPECT_EQ(u"", std::u16string(buffer));
  EXPECT_FALSE(BoundedCopy(nullptr, 4, u"a"));
  EXPECT_FALSE(BoundedCopy(buffer, 0, u"a"));
}

TEST(BoundedAppendTest, SetupNameFitsOnlyWhenItsNulDoes) {
  const std::u16string setup = u"setup.exe";
  // The name takes 9 units and its NUL one more: 250 + 10 is exactly 260, while 251 + 10 is one
  // too many.
  for (const uint32_t length : {250u, 251u}) {
    SCOPED_TRACE(length);
    PathBuffer path;
    const std::u16string before(length, u'a');
    ASSERT_TRUE(BoundedCopy(path, kPathUnits, before.c_str()));
    const bool fits = length == 250;
    EXPECT_EQ(fits, BoundedAppend(path, kPathUnits, setup.c_str()));
    EXPECT_EQ(fits ? before + setup : before, std::u16string(path));
  }
}

TEST(BoundedAppendTest, RefusesNoBuffer) {
  EXPECT_FALSE(BoundedAppend(nullptr, 4, u"a"));
  char16_t buffer[1] = u"";
  EXPECT_FALSE(BoundedAppend(buffer, 0, u"a"));
  // An empty source needs room only for its NUL, so it fits even a one-unit buffer.
  EXPECT_TRUE(BoundedAppend(buffer, 1, u""));
  EXPECT_FALSE(BoundedAppend(buffer, 1, u"a"));
  EXPECT_EQ(u'\0', buffer[0]);
}

TEST(HexEncodeTest, WritesOnlyWhenDigitsAndNulFit) {
  const uint8_t bytes[] = {0x01, 0xAB, 0x7F, 0xF0};
  char16_t buffer[10] = u"untouched";
  // Four bytes need eight digits and a NUL, so 8 units are one short and 9 are enough.
  EXPECT_FALSE(HexEncode(bytes, 4, buffer, 8));
  EXPECT_EQ(u"untouched", std::u16string(buffer));
  EXPECT_TRUE(HexEncode(bytes, 4, buffer, 9));
  EXPECT_EQ(u"01AB7FF0", std::u16string(buffer));
  EXPECT_TRUE(HexEncode(bytes, 0, buffer, 1));
  EXPECT_EQ(u"", std::u16string(buffer));
  EXPECT_FALSE(HexEncode(bytes, 0, buffer, 0));
  // Twice this count wraps to 0 in 32 bits. The call must be refused before it reads past the four
  // bytes.
  EXPECT_FALSE(HexEncode(bytes, 0x80000000u, buffer, 0xFFFFFFFFu));
}

TEST(NoCaseTest, FoldsOnlyAsciiLetters) {
  struct Case {
    const char16_t* text;
    const char16_t* prefix;
    bool starts;
  } const kCases[] = {
      {u"LUMIVA.PACKED.7Z", u"lumiva", true},
      {u"lumiva", u"LUMIVA", true},
      {u"lum", u"lumiva", false},
      {u"anything", u"", true},
      {u"\u00c4bc", u"\u00e4bc", false},  // letters outside A-Z compare as they are
      {u"\u00c4bc", u"\u00c4BC", true},
      {u"[x", u"{x", false},  // '[' and '{' sit 32 apart but are no letters
      {u"@", u"`", false},
      {nullptr, u"a", false},
      {u"a", nullptr, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.starts, StartsWithNoCase(c.text, c.prefix))
        << (c.text ? std::u16string(c.text).size() : 0);
  }
}

TEST(NoCaseTest, FindsTheFirstOccurrence) {
  const char16_t* text = u"C:\\Program Files\\Setup\\1.2.3\\SETUP.EXE";
  // "C:\Program Files\" is 17 units and "Setup\" 6 more, which puts the version at 23.
  EXPECT_EQ(text + 23, FindNoCase(text, u"1.2.3"));
  // The directory at 17 is found before the file name at 29, though both match when case is
  // folded.
  EXPECT_EQ(text + 17, FindNoCase(text, u"setup"));
  EXPECT_EQ(nullptr, FindNoCase(text, u"1.2.4"));
  EXPECT_EQ(text, FindNoCase(text, u""));
  EXPECT_EQ(text, FindNoCase(text, nullptr));
  EXPECT_EQ(nullptr, FindNoCase(nullptr, u"a"));
  // The match fails on the text's NUL, so a pattern longer than the text reads nothing beyond it.
  EXPECT_EQ(nullptr, FindNoCase(u"ab", u"abc"));
}

}  // namespace
}  // namespace tarnbrook
