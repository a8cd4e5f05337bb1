/*
 * Checks parsing, lookup, rebuilding of the argument vector and the life of the process-wide
 * command line. The tests that touch the process-wide instance call Reset before and after, since
 * that state outlives a single test and would leak into the next one.
 */
#include "platform/base/command_line.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/base/test/scoped_command_line.h"

namespace base {
namespace {

using testing::ElementsAre;

TEST(CommandLineTest, ParsesSwitchesValuesAndArguments) {
  // Covers the edge forms in one line: a value that contains '=', a single-dash switch, a lone
  // "-", an empty name in "--=odd", and a switch-like argument after "--". The last three stay
  // arguments with their text unchanged, and the separator itself is dropped.
  CommandLine line({"prog", "--double-buffer-compositing", "--vmodule=display=3", "-v=1", "file",
                    "-", "--=odd", "--", "--not-a-switch"});
  EXPECT_EQ(line.GetProgram(), "prog");
  EXPECT_TRUE(line.HasSwitch("double-buffer-compositing"));
  EXPECT_EQ(line.GetSwitchValueASCII("double-buffer-compositing"), "");
  EXPECT_EQ(line.GetSwitchValueASCII("vmodule"), "display=3");
  EXPECT_EQ(line.GetSwitchValueASCII("v"), "1");
  EXPECT_FALSE(line.HasSwitch("not-a-switch"));
  EXPECT_THAT(line.GetArgs(), ElementsAre("file", "-", "--=odd", "--not-a-switch"));
}

TEST(CommandLineTest, NonAsciiValuesReadAsEmpty) {
  // The last two bytes are the UTF-8 form of one accented letter, both at or above 0x80, which
  // hides the value but not the switch.
  CommandLine line({"prog", "--name=caf\xc3\xa9"});
  EXPECT_TRUE(line.HasSwitch("name"));
  EXPECT_EQ(line.GetSwitchValueASCII("name"), "");
}

TEST(CommandLineTest, AppendAndRoundTrip) {
  CommandLine line(CommandLine::NO_PROGRAM);
  line.AppendSwitch("a");
  line.AppendSwitchASCII("b", "2");
  // Setting "a" again changes its value but not its place, so it still precedes "b" in the rebuilt
  // vector.
  line.AppendSwitchASCII("a", "3");
  line.AppendArg("x");
  EXPECT_THAT(line.argv(), ElementsAre("", "--a=3", "--b=2", "--", "x"));
  EXPECT_EQ(CommandLine(line.argv()).GetSwitches(), line.GetSwitches());
}

TEST(CommandLineTest, ProcessCommandLineIsSetOnce) {
  CommandLine::Reset();
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  const char* argv[] = {"prog", "--double-buffer-compositing"};
  EXPECT_TRUE(CommandLine::Init(2, argv));
  // The refused call must leave the first line in force, which the next expectation confirms by
  // finding the switch.
  EXPECT_FALSE(CommandLine::Init(1, argv));
  EXPECT_TRUE(CommandLine::ForCurrentProcess()->HasSwitch("double-buffer-compositing"));
  CommandLine::Reset();
  // This lookup creates an empty instance as a side effect, which is why another Reset follows.
  EXPECT_FALSE(CommandLine::ForCurrentProcess()->HasSwitch("double-buffer-compositing"));
  CommandLine::Reset();
}

TEST(CommandLineTest, ScopedCommandLineRestores) {
  const char* argv[] = {"prog", "--keep"};
  CommandLine::Reset();
  CommandLine::Init(2, argv);
  {
    // The switch appended inside this block must vanish when the scope ends, while "keep" from the
    // earlier Init must survive.
    test::ScopedCommandLine scoped;
    scoped.GetProcessCommandLine()->AppendSwitch("double-buffer-compositing");
    EXPECT_TRUE(CommandLine::ForCurrentProcess()->HasSwitch("double-buffer-compositing"));
  }
  EXPECT_FALSE(CommandLine::ForCurrentProcess()->HasSwitch("double-buffer-compositing"));
  EXPECT_TRUE(CommandLine::ForCurrentProcess()->HasSwitch("keep"));
  CommandLine::Reset();
}

}  // namespace
}  // namespace base
