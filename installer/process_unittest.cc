/*
 * Checks against a fake platform that each way a child can end gives its own result, and that
 * extra arguments reach the child's command line unchanged or not at all. The cases sit in tables,
 * and each one starts from a fresh platform or command buffer, so no case sees what an earlier one
 * left. The overflow cases work right at the edge of the buffer, where one unit decides between
 * success and a restored command.
 */
#include "installer/process.h"

#include <string>

#include "gtest/gtest.h"
#include "installer/exit_codes.h"
#include "installer/testing/fake_platform.h"

namespace tarnbrook {
namespace {

constexpr StartFailureCodes kSetupCodes = {kExitSetupFileNotFound, kExitSetupPathNotFound,
                                           kExitSetupStartFailed};

// A child's own code passes through whole, even one with the top bit set such as 0xC0000005. A
// start error without a code of its own, here 5, falls to the general start failure.
TEST(RunAndWaitTest, MapsEveryOutcome) {
  struct Case {
    FakePlatform::ProcessScript script;
    uint32_t result;
  } const kCases[] = {
      {{.exit_code = 0}, 0},
      {{.exit_code = 3}, 3},
      {{.exit_code = 0xC0000005}, 0xC0000005},
      {{.wait_fails = true}, kExitWaitFailed},
      {{.start_error = kErrorFileNotFound}, kExitSetupFileNotFound},
      {{.start_error = kErrorPathNotFound}, kExitSetupPathNotFound},
      {{.start_error = 5}, kExitSetupStartFailed},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    platform.process_scripts.push_back(c.script);
    // A writable array, because RunAndWait takes the command line as a non-const pointer.
    char16_t command_line[] = u"\"C:\\w\\setup.exe\" --x";
    EXPECT_EQ(c.result, RunAndWait(platform, u"C:\\w\\setup.exe", command_line, kSetupCodes));
    // Holds for the failed starts as well: the fake records the attempt, not just the children
    // that ran.
    ASSERT_EQ(1u, platform.runs().size());
    EXPECT_EQ(u"C:\\w\\setup.exe", platform.runs()[0].program);
    EXPECT_EQ(u"\"C:\\w\\setup.exe\" --x", platform.runs()[0].command_line);
  }
}

// Blanks are forwarded as they stand, tabs and trailing ones included. A space is added only where
// text follows the closing quote directly, as in the --verbose case.
TEST(ForwardExtraArgumentsTest, AppendsWhatFollowsTheProgramName) {
  struct Case {
    const char16_t* raw;
    const char16_t* forwarded;
  } const kCases[] = {
      {u"\"C:\\a b\\tarnbrook.exe\"", u""},
      {u"\"C:\\a b\\tarnbrook.exe --system-level", u""},  // unterminated quote
      {u"\"C:\\tarnbrook.exe\"--verbose x", u" --verbose x"},
      {u"\"C:\\tarnbrook.exe\" --system-level  \"a b\"", u" --system-level  \"a b\""},
      {u"\"C:\\tarnbrook.exe\"\t--a\t", u"\t--a\t"},
      {u"\"C:\\tarnbrook.exe\" ", u" "},
      {u"C:\\tarnbrook.exe --a", u" --a"},
      {u"C:\\tarnbrook.exe\t--a", u"\t--a"},
      {u"C:\\tarnbrook.exe", u""},
      {u"", u""},
  };
  for (const Case& c : kCases) {
    CommandLineBuffer command = u"setup";
    EXPECT_TRUE(ForwardExtraArguments(c.raw, command));
    EXPECT_EQ(std::u16string(u"setup") + c.forwarded, std::u16string(command))
        << std::u16string(c.raw).size();
  }
}

// Dropping the user's arguments silently would run setup without them and report success.
TEST(ForwardExtraArgumentsTest, ReportsOverflowAndKeepsTheCommand) {
  const std::u16string start(1000, u's');
  struct Case {
    const char16_t* separator;
    size_t rest_units;  // including the separator
    bool fits;
  } const kCases[] = {
      {u" ", 39, true},  // 1000 + 39 units and the NUL
      {u" ", 40, false},
      {u"", 39, true},   // quoted name directly followed by text: a space is added
      {u"", 40, false},  // the added space would fit, the rest does not
  };
  for (const Case& c : kCases) {
    const std::u16string separator = c.separator;
    // One unit of rest_units is the space, whether it comes from the raw text or is added. So 39
    // means 38 letters: 1000 + 1 + 38 units and the NUL just fill the buffer.
    const size_t text_units = c.rest_units - 1;
    const std::u16string raw = u"\"C:\\t.exe\"" + separator + std::u16string(text_units, u'a');
    CommandLineBuffer command;
    ASSERT_TRUE(BoundedCopy(command, kCommandLineUnits, start.c_str()));
    EXPECT_EQ(c.fits, ForwardExtraArguments(raw.c_str(), command));
    // Both separators expect the same text, and a failure must leave exactly the 1000 starting
    // units, without a trailing space.
    const std::u16string expected =
        c.fits ? start + u" " + std::u16string(text_units, u'a') : start;
    EXPECT_EQ(expected, std::u16string(command));
  }
}

}  // namespace
}  // namespace tarnbrook
