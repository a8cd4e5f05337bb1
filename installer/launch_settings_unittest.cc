/*
 * Feeds command lines, environment values and resources to a fake platform and checks the settings
 * built from them. Each case gets a fresh platform, so nothing carries over, and each build is
 * followed by a release, even a failed one.
 */
#include "installer/launch_settings.h"

#include <string>

#include "gtest/gtest.h"
#include "installer/testing/fake_platform.h"

namespace tarnbrook {
namespace {

constexpr ModuleHandle kModule = nullptr;

TEST(LaunchSettingsTest, SwitchesAreWholeArgumentsInAnyCase) {
  // An argument must match as a whole: `=1` or a trailing `s` makes it another word, and a single
  // dash is not enough. Quotes do not matter, since splitting removes them.
  struct Case {
    std::u16string arguments;
    bool system_level;
    Operation operation;
    bool unsupported;
  } const kCases[] = {
      {u"", false, Operation::kInstall, false},
      {u"--system-level", true, Operation::kInstall, false},
      {u"--SYSTEM-LEVEL", true, Operation::kInstall, false},
      {u"--system-level=1", false, Operation::kInstall, false},
      {u"\"--system-level\"", true, Operation::kInstall, false},
      {u"--cleanup", false, Operation::kCleanup, false},
      {u"--cleanup --lumiva-frame", false, Operation::kCleanup, true},
      {u"--Lumiva-Frame", false, Operation::kInstall, true},
      {u"--lumiva-frames -cleanup", false, Operation::kInstall, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.arguments.begin(), c.arguments.end()));
    FakePlatform platform;
    platform.command_line = u"\"C:\\Program\\tarnbrook.exe\" " + c.arguments;
    LaunchSettings settings;
    ASSERT_TRUE(BuildLaunchSettings(platform, kModule, &settings));
    EXPECT_EQ(c.system_level, settings.system_level);
    EXPECT_EQ(c.operation, settings.operation);
    EXPECT_EQ(c.unsupported, settings.unsupported_switch);
    EXPECT_EQ(platform.command_line, settings.command_line);
    ReleaseLaunchSettings(platform, &settings);
    EXPECT_EQ(0, platform.live_local_blocks());
  }
}

TEST(LaunchSettingsTest, ProgramNameIsNoSwitch) {
  FakePlatform platform;
  // The only argument is argument 0, which the loop skips.
  platform.command_line = u"--cleanup";
  LaunchSettings settings;
  ASSERT_TRUE(BuildLaunchSettings(platform, kModule, &settings));
  EXPECT_EQ(Operation::kInstall, settings.operation);
  ReleaseLaunchSettings(platform, &settings);
}

TEST(LaunchSettingsTest, MachineLevelVariableMustBeExactlyOne) {
  // Length and digit both count: `11` has the right first unit but length 2, and a null value
  // leaves the variable unset.
  struct Case {
    const char16_t* value;
    bool system_level;
  } const kCases[] = {
      {u"1", true}, {u"11", false}, {u"0", false}, {u"", false}, {u"true", false}, {nullptr, false},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    if (c.value) platform.environment[u"NimbalUpdateIsMachine"] = c.value;
    LaunchSettings settings;
    ASSERT_TRUE(BuildLaunchSettings(platform, kModule, &settings));
    EXPECT_EQ(c.system_level, settings.system_level) << (c.value ? c.value[0] : 0);
    ReleaseLaunchSettings(platform, &settings);
  }
}

TEST(LaunchSettingsTest, SplitFailureIsReported) {
  FakePlatform platform;
  platform.split_fails = true;
  LaunchSettings settings;
  EXPECT_FALSE(BuildLaunchSettings(platform, kModule, &settings));
  // `argv` is null here, so release frees nothing and only resets the struct.
  ReleaseLaunchSettings(platform, &settings);
}

TEST(LaunchSettingsTest, PreviousVersionNeedsATerminatedEvenResource) {
  // The explicit 8 keeps the embedded NULs, the first of which would otherwise end the string. The
  // literal is split so that `\0` and `2` do not join into one octal escape.
  const std::string terminated(
      "1\0.\0"
      "2\0\0\0",
      8);
  // The bytes are little-endian UTF-16: 8 for `1.2` and its NUL, 9 with the odd `x`, 6 once the
  // NUL is cut.
  struct Case {
    const char* name;
    std::string data;
    const char16_t* version;
  } const kCases[] = {
      {"terminated", terminated, u"1.2"},
      {"odd size", terminated + "x", nullptr},
      {"no NUL", terminated.substr(0, 6), nullptr},
      {"empty", "", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddResource(u"#10", 1, c.data);  // RT_RCDATA
    LaunchSettings settings;
    // A malformed resource only leaves the version null; the build still succeeds.
    ASSERT_TRUE(BuildLaunchSettings(platform, kModule, &settings));
    if (c.version) {
      ASSERT_NE(nullptr, settings.previous_version);
      EXPECT_EQ(std::u16string(c.version), settings.previous_version);
    } else {
      EXPECT_EQ(nullptr, settings.previous_version);
    }
    ReleaseLaunchSettings(platform, &settings);
  }
}

}  // namespace
}  // namespace tarnbrook
