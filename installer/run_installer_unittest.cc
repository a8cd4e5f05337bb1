/*
 * Runs the whole installer against an in-memory platform and checks its exit code, the command
 * line setup receives and what stays on the fake disk. A test arranges files, resources, registry
 * values or failures first, then calls RunInstaller and inspects the fake's records. The fixture
 * serves tests that need the normal payload; tests that loop over cases or need another payload
 * build their own FakePlatform, so no state carries over between cases.
 */
#include "installer/run_installer.h"

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "installer/exit_codes.h"
#include "installer/testing/fake_platform.h"
#include "installer/testing/payload_fixture.h"

namespace tarnbrook {
namespace {

using testing::UnorderedElementsAre;

constexpr ModuleHandle kRunModule = nullptr;
constexpr char16_t kRunProductKey[] = u"Software\\Talvenor";
constexpr char16_t kCleanupValue[] = u"LumivaInstallerCleanup";
// The directory name can be written out here because the fake's random source yields predictable
// values.
constexpr char16_t kSetupCommand[] =
    u"\"C:\\Temp\\TV_00000.tmp\\setup.exe\" "
    u"--install-archive=\"C:\\Temp\\TV_00000.tmp\\LUMIVA.PACKED.7Z\"";

class RunInstallerTest : public testing::Test {
 protected:
  RunInstallerTest() { AddNormalPayload(platform_); }
  // These checks run after the test body, so a test on the fixture's platform also proves that
  // memory, file, registry and search handles were given back, on failure paths as well.
  ~RunInstallerTest() override {
    EXPECT_EQ(0, platform_.live_allocations());
    EXPECT_EQ(0, platform_.live_local_blocks());
    EXPECT_EQ(0, platform_.open_files());
    EXPECT_EQ(0, platform_.open_keys());
    EXPECT_EQ(0, platform_.open_searches());
  }

  // Arguments are appended straight after the quoted program name, so a caller must start them
  // with a blank.
  uint32_t Run(const std::u16string& arguments = u"") {
    platform_.command_line = u"\"C:\\Program\\tarnbrook.exe\"" + arguments;
    return RunInstaller(platform_, kRunModule);
  }

  FakePlatform platform_;
};

TEST_F(RunInstallerTest, RunsSetupWithTheArchiveAndForwardedArguments) {
  // Setup's exit code 3 must come back unchanged as the installer's own.
  platform_.process_scripts.push_back({.exit_code = 3});
  EXPECT_EQ(3u, Run(u" --system-level  \"a b\"\tc"));
  ASSERT_EQ(1u, platform_.runs().size());
  EXPECT_EQ(u"C:\\Temp\\TV_00000.tmp\\setup.exe", platform_.runs()[0].program);
  // The double blank, the quotes and the tab must survive: arguments are forwarded as raw text,
  // not split and joined again.
  EXPECT_EQ(std::u16string(kSetupCommand) + u" --system-level  \"a b\"\tc",
            platform_.runs()[0].command_line);
  EXPECT_EQ(1, platform_.trims());
}

TEST_F(RunInstallerTest, PassesThePreviousVersion) {
  // The 8 bytes are the UTF-16 units of "9.1" and a terminating zero. The length is explicit
  // because of the embedded zeros, and the literal is split so that "\0" and "1" do not merge into
  // one octal escape.
  platform_.AddResource(u"#10", 1,
                        std::string("9\0.\0"
                                    "1\0\0\0",
                                    8));
  EXPECT_EQ(0u, Run());
  EXPECT_EQ(std::u16string(kSetupCommand) + u" --previous-version=\"9.1\"",
            platform_.runs().at(0).command_line);
}

// Setup must not run without the user's arguments while the installer reports success.
TEST_F(RunInstallerTest, ArgumentsThatDoNotFitGive105) {
  // A thousand units of arguments overflow the command line buffer, and the run must then end
  // before a process is started.
  EXPECT_EQ(kExitCommandLineTooLong, Run(u" " + std::u16string(1000, u'a')));
  EXPECT_TRUE(platform_.runs().empty());
}

TEST_F(RunInstallerTest, LongPreviousVersionGives105) {
  // Overflows the same buffer through the version resource instead of the user's arguments.
  const std::u16string version(1000, u'9');
  std::string data(reinterpret_cast<const char*>(version.c_str()), (version.size() + 1) * 2);
  platform_.AddResource(u"#10", 1, data);
  EXPECT_EQ(kExitCommandLineTooLong, Run());
  EXPECT_TRUE(platform_.runs().empty());
}

TEST_F(RunInstallerTest, SetupStartAndWaitFailures) {
  // The first two start errors have exit codes of their own, a different error falls to the
  // general start code, and a failed wait after a good start is reported separately.
  struct Case {
    FakePlatform::ProcessScript script;
    uint32_t code;
  } const kCases[] = {
      {{.start_error = kErrorFileNotFound}, kExitSetupFileNotFound},
      {{.start_error = kErrorPathNotFound}, kExitSetupPathNotFound},
      {{.start_error = 193}, kExitSetupStartFailed},
      {{.wait_fails = true}, kExitWaitFailed},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    AddNormalPayload(platform);
    platform.process_scripts.push_back(c.script);
    EXPECT_EQ(c.code, RunInstaller(platform, kRunModule));
  }
}

TEST_F(RunInstallerTest, SweepsFirstAndCleanupOnlyCreatesNothing) {
  // The old directory must be gone although the cleanup operation returns before a work directory
  // is chosen.
  platform_.AddDirectory(u"C:\\Temp\\TV_OLD00.tmp");
  EXPECT_EQ(kExitSuccess, Run(u" --CLEANUP"));
  EXPECT_FALSE(platform_.Exists(u"C:\\Temp\\TV_OLD00.tmp"));
  EXPECT_EQ(0, platform_.make_directory_calls());
  EXPECT_TRUE(platform_.runs().empty());
}

TEST_F(RunInstallerTest, UnsupportedSwitchWinsOverCleanup) {
  // The sweep comes before the switches are examined, so this directory goes even though the run
  // is refused.
  platform_.AddDirectory(u"C:\\Temp\\lumiva_old");
  EXPECT_EQ(kExitUnsupportedSwitch, Run(u" --cleanup --lumiva-frame"));
  EXPECT_FALSE(platform_.Exists(u"C:\\Temp\\lumiva_old"));
  EXPECT_EQ(kExitUnsupportedSwitch, Run(u" --lumiva-frame"));
  EXPECT_EQ(0, platform_.make_directory_calls());
}

TEST_F(RunInstallerTest, SplitFailureGives101) {
  platform_.split_fails = true;
  EXPECT_EQ(kExitSplitCommandLineFailed, Run());
}

TEST_F(RunInstallerTest, NoWorkDirectoryIsAFailure) {
  // Both candidate parents exist but refuse new directories.
  platform_.unwritable_directories = {u"C:\\Temp", u"C:\\Program"};
  EXPECT_EQ(kExitNoWorkDirectory, Run());
  // Neither folder usable at all: still a failure, never success.
  platform_.temp_path_result = 0;
  // Without a backslash the module path names no folder, and the zero temp path result rules out
  // the other candidate.
  platform_.module_path = u"tarnbrook.exe";
  EXPECT_EQ(kExitNoWorkDirectory, Run());
  EXPECT_TRUE(platform_.runs().empty());
}

TEST_F(RunInstallerTest, WorkDirectorySecurityFailureGives117) {
  platform_.security_conversion_fails = true;
  // The module's volume has no ACLs and its folder refuses new directories, which gives the
  // general code although the conversion fails too. Once the module path has no folder, the
  // security failure is what gets reported.
  platform_.volumes_without_acls = {u"C:\\Program"};
  platform_.unwritable_directories = {u"C:\\Program"};
  EXPECT_EQ(kExitNoWorkDirectory, Run());
  platform_.module_path = u"tarnbrook.exe";
  EXPECT_EQ(kExitWorkDirectorySecurityFailed, Run());
}

TEST_F(RunInstallerTest, CleanupFollowsTheRegistrySwitch) {
  struct Case {
    const char* name;
    uint32_t type;
    std::u16string value;
    bool kept;
  } const kCases[] = {
      {"zero keeps", kRegistryString, u"0", true},
      {"longer string", kRegistryString, u"00", false},
      {"other character", kRegistryString, u"1", false},
      {"empty", kRegistryString, u"", false},
      {"not a string", 4, u"0", false},
      {"missing", 0, u"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    AddNormalPayload(platform);
    // Type 0 marks the case in which no value is stored at all.
    if (c.type != 0) {
      // The stored bytes include the terminating zero, so "0" takes 4 bytes and "00" takes 6.
      std::string data(reinterpret_cast<const char*>(c.value.c_str()), (c.value.size() + 1) * 2);
      platform.SetRegistryValue(RegistryRoot::kCurrentUser, kRunProductKey, kCleanupValue, c.type,
                                data);
    }
    EXPECT_EQ(0u, RunInstaller(platform, kRunModule));
    if (c.kept) {
      EXPECT_THAT(
          platform.Children(kWorkDirectory),
          UnorderedElementsAre(u"LUMIVA.PACKED.7Z", u"setup.exe", u"first.dll", u"second.dll"));
    } else {
      // The libraries keep the directory until the next run's sweep.
      EXPECT_THAT(platform.Children(kWorkDirectory),
                  UnorderedElementsAre(u"first.dll", u"second.dll"));
    }
  }
}

TEST_F(RunInstallerTest, EmptyWorkDirectoryIsRemoved) {
  FakePlatform platform;
  // No payload is registered, so nothing is written and cleanup can remove the directory. The
  // working set is trimmed even so, because that step comes before the unpack code is tested.
  EXPECT_EQ(kExitNoArchive, RunInstaller(platform, kRunModule));
  EXPECT_FALSE(platform.Exists(kWorkDirectory));
  EXPECT_EQ(1, platform.trims());
}

TEST_F(RunInstallerTest, FailedUnpackingSkipsSetupAndStillCleansUp) {
  FakePlatform platform;
  platform.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "7z archive");
  platform.AddResource(u"BL", u"SETUP.EX_", "cabinet");
  // The only scripted step announces a further cabinet, which must make the expansion fail.
  platform.cabinet_steps = {FakePlatform::CabinetStep{.type = CabinetNotification::kNextCabinet}};
  EXPECT_EQ(kExitSetupExpandFailed, RunInstaller(platform, kRunModule));
  EXPECT_TRUE(platform.runs().empty());
  // The fake refuses to remove a directory with entries, so this also shows that the archive
  // unpacked earlier was deleted.
  EXPECT_FALSE(platform.Exists(kWorkDirectory));
}

}  // namespace
}  // namespace tarnbrook
