/*
 * Checks the slow-down factor for a missing switch, a usable value and values that fall back to 1.
 */
#include "platform/frame/settings/switches.h"

#include "gtest/gtest.h"
#include "platform/base/test/scoped_command_line.h"

namespace switches {
namespace {

TEST(SwitchesTest, DocumentTransitionSlowDownFactor) {
  struct Case {
    const char* value;
    int32_t factor;
  };
  const Case cases[] = {{nullptr, 1}, {"3", 3}, {"0", 1},  {"-2", 1},
                        {"2x", 1},    {"", 1},  {"99999999999", 1}};
  for (const Case& test_case : cases) {
    // Null leaves the switch off the command line, so it needs a label of its own.
    SCOPED_TRACE(test_case.value ? test_case.value : "absent");
    // Scoped to one case, so that its switch cannot reach the next.
    base::test::ScopedCommandLine command_line;
    if (test_case.value) {
      command_line.GetProcessCommandLine()->AppendSwitchASCII(kDocumentTransitionSlowDownFactor,
                                                             test_case.value);
    }
    EXPECT_EQ(GetDocumentTransitionSlowDownFactor(), test_case.factor);
  }
}

}  // namespace
}  // namespace switches
