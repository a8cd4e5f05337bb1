/*
 * Runs `UnpackPayload` against a fake platform with scripted resources, registry values, cabinet
 * steps and processes. `PayloadTest` covers the cabinet route and `PatchTest` the route through
 * the installed setup, which a "SETUP.PATCH" resource selects. The table tests build a fresh
 * platform for each case, because files and resources of one case would change the next. Where
 * cleanup matters, the files left in the work directory are checked along with the exit code.
 */
#include "installer/payload.h"

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "installer/exit_codes.h"
#include "installer/testing/fake_platform.h"
#include "installer/testing/payload_fixture.h"

namespace tarnbrook {
namespace {

using testing::UnorderedElementsAre;
using Step = FakePlatform::CabinetStep;
using Notification = CabinetNotification;

constexpr ModuleHandle kPayloadModule = nullptr;
constexpr char16_t kProductKey[] = u"Software\\Talvenor";

// Shared state for both routes. The destructor makes each test also a leak check for memory, files
// and registry keys, but only of `platform_`.
class PayloadTest : public testing::Test {
 protected:
  PayloadTest() { platform_.AddDirectory(u"C:\\Temp\\TV_00000.tmp"); }
  ~PayloadTest() override {
    EXPECT_EQ(0, platform_.live_allocations());
    EXPECT_EQ(0, platform_.open_files());
    EXPECT_EQ(0, platform_.open_keys());
  }

  uint32_t Unpack() {
    // The two buffers start unset, since `UnpackPayload` clears them before use.
    return UnpackPayload(platform_, settings_, kPayloadModule, kWorkDirectory, archive_, setup_);
  }
  std::vector<std::u16string> WorkFiles() { return platform_.Children(kWorkDirectory); }

  FakePlatform platform_;
  LaunchSettings settings_;
  PathBuffer archive_;
  PathBuffer setup_;
};

TEST_F(PayloadTest, WritesArchiveExpandsSetupAndWritesLibraries) {
  AddNormalPayload(platform_);
  ASSERT_EQ(kExitSuccess, Unpack());
  EXPECT_EQ(InWork(u"LUMIVA.PACKED.7Z"), std::u16string(archive_));
  // The path must name the expanded program, not the cabinet it came from.
  EXPECT_EQ(InWork(u"setup.exe"), std::u16string(setup_));
  // No `SETUP.EX_` here: the cabinet is removed after expansion.
  EXPECT_THAT(WorkFiles(),
              UnorderedElementsAre(u"LUMIVA.PACKED.7Z", u"setup.exe", u"first.dll", u"second.dll"));
  EXPECT_EQ("MZ setup", platform_.Find(setup_)->contents);
  EXPECT_EQ("library two", platform_.Find(InWork(u"second.dll"))->contents);
  ASSERT_EQ(1u, platform_.cabinet_copies().size());
  EXPECT_EQ("SETUP.EX_", platform_.cabinet_copies()[0].name);
  // The directory keeps its final backslash, as the path is split just after it.
  EXPECT_EQ("C:\\Temp\\TV_00000.tmp\\", platform_.cabinet_copies()[0].directory);
}

TEST_F(PayloadTest, ExpandedFileKeepsTimeAndSomeAttributes) {
  AddNormalPayload(platform_);
  // Both entries are written to `setup.exe`. Of the second's 0xFF, the mask 0x27 keeps 0x27 and
  // drops the bits 0xD8.
  platform_.cabinet_steps = {Step{.data = "first"}, Step{.data = "last", .attributes = 0xFF}};
  ASSERT_EQ(kExitSuccess, Unpack());
  const FakePlatform::Node* setup = platform_.Find(setup_);
  EXPECT_EQ("last", setup->contents);  // every entry lands on the same file
  EXPECT_EQ(0x27u, setup->attributes);
  EXPECT_EQ(0x5A216000u, setup->creation_dos);
}

// Each "BL" resource is written and overwrites the recorded path, so only the last is expanded and
// removed; the first cabinet stays as a file.
TEST_F(PayloadTest, TheLaterSetupCabinetWins) {
  AddNormalPayload(platform_);
  platform_.AddResource(u"BL", u"SETUP2.EX_", "second cabinet");
  ASSERT_EQ(kExitSuccess, Unpack());
  EXPECT_EQ("SETUP2.EX_", platform_.cabinet_copies().at(0).name);
  EXPECT_TRUE(platform_.Exists(InWork(u"SETUP.EX_")));
  EXPECT_FALSE(platform_.Exists(InWork(u"SETUP2.EX_")));
}

TEST_F(PayloadTest, CabinetFailuresGive115AndRemoveTheCabinet) {
  // The first three make the callback answer -1, the value 6 by matching no case; the second does
  // so after one entry has been handled. The last fails before the copy starts.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool library_fails;
  } const kCases[] = {
      {"partial file", {Step{.type = Notification::kPartialFile}}, false},
      {"next cabinet", {Step{}, Step{.type = Notification::kNextCabinet}}, false},
      {"unknown notification", {Step{.type = static_cast<Notification>(6)}}, false},
      {"no library", {Step{}}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddDirectory(u"C:\\Temp\\TV_00000.tmp");
    AddNormalPayload(platform);
    platform.cabinet_steps = c.steps;
    platform.cabinet_library_fails = c.library_fails;
    LaunchSettings settings;
    PathBuffer archive;
    PathBuffer setup;
    EXPECT_EQ(kExitSetupExpandFailed,
              UnpackPayload(platform, settings, kPayloadModule, kWorkDirectory, archive, setup));
    EXPECT_FALSE(platform.Exists(InWork(u"SETUP.EX_")));
    // Libraries come after expansion, so none are written.
    EXPECT_FALSE(platform.Exists(InWork(u"first.dll")));
    // The fixture's destructor does not see this local platform, so leaks are checked here.
    EXPECT_EQ(0, platform.live_allocations());
    EXPECT_EQ(0, platform.open_files());
  }
}

TEST_F(PayloadTest, ResourceTableFailures) {
  // An empty archive and a numeric id are refused by the callback, while a lone patch is accepted
  // but leaves the archive path empty; all three give 112.
  struct Case {
    const char* name;
    void (*add)(FakePlatform&);
    uint32_t code;
  } const kCases[] = {
      {"no archive type", [](FakePlatform&) {}, kExitNoArchive},
      {"wrong archive name", [](FakePlatform& p) { p.AddResource(u"B7", u"PAYLOAD.7Z", "x"); },
       kExitNoArchive},
      {"numeric archive id", [](FakePlatform& p) { p.AddResource(u"B7", 1, "x"); }, kExitNoArchive},
      {"empty archive", [](FakePlatform& p) { p.AddResource(u"B7", u"lumiva.7z", ""); },
       kExitNoArchive},
      {"only a patch", [](FakePlatform& p) { p.AddResource(u"B7", u"setup.patch", "x"); },
       kExitNoArchive},
      {"no setup cabinet type", [](FakePlatform& p) { p.AddResource(u"B7", u"lumiva.7z", "x"); },
       kExitSetupCabinetEnumFailed},
      {"wrong cabinet name",
       [](FakePlatform& p) {
         // The cabinet's name fits neither prefix, so the callback stops the enumeration: 113.
         p.AddResource(u"B7", u"lumiva.7z", "x");
         p.AddResource(u"BL", u"installer.ex_", "x");
       },
       kExitSetupCabinetEnumFailed},
      {"cabinet names no setup",
       [](FakePlatform& p) {
         // The callback takes `lumiva.ex_` for an archive, so the enumeration succeeds with no
         // setup path: 116, not 113.
         p.AddResource(u"B7", u"lumiva.7z", "x");
         p.AddResource(u"BL", u"lumiva.ex_", "x");
       },
       kExitNoSetup},
      {"no libraries",
       [](FakePlatform& p) {
         // Expansion succeeds, but there is no "BN" type to enumerate, which shares the code 116.
         p.AddResource(u"B7", u"lumiva.7z", "x");
         p.AddResource(u"BL", u"setup.ex_", "x");
       },
       kExitNoSetup},
      {"numeric library id",
       [](FakePlatform& p) {
         AddNormalPayload(p);
         p.AddResource(u"BN", 5, "x");
       },
       kExitNoSetup},
      {"empty library is fine",
       [](FakePlatform& p) {
         // Only libraries may be empty; an empty archive fails above.
         AddNormalPayload(p);
         p.AddResource(u"BN", u"empty.dll", "");
       },
       kExitSuccess},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddDirectory(u"C:\\Temp\\TV_00000.tmp");
    c.add(platform);
    LaunchSettings settings;
    PathBuffer archive;
    PathBuffer setup;
    EXPECT_EQ(c.code,
              UnpackPayload(platform, settings, kPayloadModule, kWorkDirectory, archive, setup));
  }
}

// The file is written before its name is judged, and the failure does not delete it.
TEST_F(PayloadTest, WronglyNamedArchiveStaysWritten) {
  platform_.AddResource(u"B7", u"PAYLOAD.BIN", "x");
  EXPECT_EQ(kExitNoArchive, Unpack());
  EXPECT_THAT(WorkFiles(), UnorderedElementsAre(u"PAYLOAD.BIN"));
}

TEST_F(PayloadTest, TooLongWorkDirectoryGives108) {
  // 3 + 248 + 1 = 252 units, and `setup.exe` brings it to 261, too many for a path buffer. This is
  // found before the archive is written; a failed write there would give 112 instead.
  const std::u16string work = u"C:\\" + std::u16string(248, u'w') + u"\\";
  AddNormalPayload(platform_);
  EXPECT_EQ(kExitPathTooLong,
            UnpackPayload(platform_, settings_, kPayloadModule, work.c_str(), archive_, setup_));
}

// A payload with an archive and a patch. `settings_` points into the platform's command line, so a
// test that changes that string must set the pointer again.
class PatchTest : public PayloadTest {
 protected:
  PatchTest() {
    platform_.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "7z archive");
    platform_.AddResource(u"B7", u"SETUP.PATCH", "patch");
    platform_.command_line = u"\"C:\\Program\\tarnbrook.exe\" --verbose";
    settings_.command_line = platform_.command_line.c_str();
  }

  void SetUninstallString(RegistryRoot root, const std::u16string& value) {
    platform_.SetRegistryString(root, kProductKey, u"UninstallString", value);
  }
};

TEST_F(PatchTest, InstalledSetupMakesTheNewSetup) {
  // Quoted in the registry, unquoted as the program to run, and quoted again in the command line.
  SetUninstallString(RegistryRoot::kCurrentUser, u"\"C:\\Installed\\setup.exe\"");
  ASSERT_EQ(kExitSuccess, Unpack());
  ASSERT_EQ(1u, platform_.runs().size());
  EXPECT_EQ(u"C:\\Installed\\setup.exe", platform_.runs()[0].program);
  EXPECT_EQ(
      u"\"C:\\Installed\\setup.exe\" --update-setup-exe=\"C:\\Temp\\TV_00000.tmp\\SETUP.PATCH\" "
      u"--new-setup-exe=\"C:\\Temp\\TV_00000.tmp\\setup.exe\" --verbose",
      platform_.runs()[0].command_line);
  EXPECT_EQ(InWork(u"setup.exe"), std::u16string(setup_));
  // A successful run leaves the patch; the failure tests below expect it gone.
  EXPECT_TRUE(platform_.Exists(InWork(u"SETUP.PATCH")));
  EXPECT_TRUE(platform_.cabinet_copies().empty());
  ASSERT_EQ(1u, platform_.key_opens().size());
  EXPECT_EQ(RegistryRoot::kCurrentUser, platform_.key_opens()[0].root);
  // The 32-bit registry view is asked for, so a 64-bit build would look in the same place.
  EXPECT_EQ(kKeyQueryValue | kKeyWow64_32Key, platform_.key_opens()[0].access);
}

TEST_F(PatchTest, MachineLevelLooksInTheMachineKey) {
  settings_.system_level = true;
  // A value in the user hive must not serve as a fallback for a machine-level run.
  SetUninstallString(RegistryRoot::kCurrentUser, u"C:\\Installed\\setup.exe");
  EXPECT_EQ(kExitNoInstalledSetup, Unpack());
  SetUninstallString(RegistryRoot::kLocalMachine, u"C:\\Installed\\setup.exe");
  // The failed run removed its patch but left the archive, so the second run gets an empty
  // directory.
  platform_.AddDirectory(u"C:\\Temp\\TV_00001.tmp");
  EXPECT_EQ(kExitSuccess, UnpackPayload(platform_, settings_, kPayloadModule,
                                        u"C:\\Temp\\TV_00001.tmp\\", archive_, setup_));
  EXPECT_EQ(RegistryRoot::kLocalMachine, platform_.key_opens().back().root);
  EXPECT_EQ(kKeyQueryValue | kKeyWow64_32Key, platform_.key_opens().back().access);
}

TEST_F(PatchTest, InstalledSetupPathRules) {
  // Quotes are stripped only when both ends have one, and a lone quote is too short to be a pair.
  // The 300 units fail already while reading, hence `kExitNoInstalledSetup` rather than
  // `kExitPathTooLong`.
  struct Case {
    const char* name;
    std::u16string value;
    const char16_t* previous_version;
    uint32_t code;
    std::u16string program;
  } const kCases[] = {
      {"quoted", u"\"C:\\I\\1.2.3\\setup.exe\"", u"1.2.3", 0, u"C:\\I\\1.2.3\\setup.exe"},
      {"unquoted", u"C:\\I\\setup.exe", nullptr, 0, u"C:\\I\\setup.exe"},
      {"version in other case", u"C:\\I\\V1.2.3B\\setup.exe", u"v1.2.3b", 0,
       u"C:\\I\\V1.2.3B\\setup.exe"},
      {"one quote is used as it is", u"\"", nullptr, 0, u"\""},
      {"opening quote only", u"\"C:\\I\\setup.exe", nullptr, 0, u"\"C:\\I\\setup.exe"},
      {"other version", u"C:\\I\\1.2.4\\setup.exe", u"1.2.3", kExitInstalledVersionMismatch, u""},
      {"too long", std::u16string(300, u'x'), nullptr, kExitNoInstalledSetup, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.AddDirectory(u"C:\\Temp\\TV_00000.tmp");
    platform.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "7z archive");
    platform.AddResource(u"B7", u"SETUP.PATCH", "patch");
    platform.SetRegistryString(RegistryRoot::kCurrentUser, kProductKey, u"UninstallString",
                               c.value);
    LaunchSettings settings;
    settings.previous_version = c.previous_version;
    PathBuffer archive;
    PathBuffer setup;
    EXPECT_EQ(c.code,
              UnpackPayload(platform, settings, kPayloadModule, kWorkDirectory, archive, setup));
    if (c.code == kExitSuccess) {
      ASSERT_EQ(1u, platform.runs().size());
      EXPECT_EQ(c.program, platform.runs()[0].program);
    } else {
      EXPECT_TRUE(platform.runs().empty());
      EXPECT_FALSE(platform.Exists(InWork(u"SETUP.PATCH")));
    }
  }
}

TEST_F(PatchTest, InstalledSetupFailuresRemoveThePatch) {
  // The two known start errors have their own codes and 1314 stands for any other; a nonzero exit
  // code, here 7, is passed on unchanged.
  struct Case {
    FakePlatform::ProcessScript script;
    uint32_t code;
  } const kCases[] = {
      {{.start_error = kErrorFileNotFound}, kExitPatchSetupFileNotFound},
      {{.start_error = kErrorPathNotFound}, kExitPatchSetupPathNotFound},
      {{.start_error = 1314}, kExitPatchSetupStartFailed},
      {{.wait_fails = true}, kExitWaitFailed},
      {{.exit_code = 7}, 7},
  };
  for (const Case& c : kCases) {
    FakePlatform platform;
    platform.AddDirectory(u"C:\\Temp\\TV_00000.tmp");
    platform.AddResource(u"B7", u"LUMIVA.PACKED.7Z", "7z archive");
    platform.AddResource(u"B7", u"SETUP.PATCH", "patch");
    platform.SetRegistryString(RegistryRoot::kCurrentUser, kProductKey, u"UninstallString",
                               u"C:\\I\\setup.exe");
    platform.process_scripts.push_back(c.script);
    LaunchSettings settings;
    PathBuffer archive;
    PathBuffer setup;
    EXPECT_EQ(c.code,
              UnpackPayload(platform, settings, kPayloadModule, kWorkDirectory, archive, setup));
    EXPECT_FALSE(platform.Exists(InWork(u"SETUP.PATCH")));
  }
}

TEST_F(PatchTest, ForwardedArgumentsThatDoNotFitGive105) {
  SetUninstallString(RegistryRoot::kCurrentUser, u"C:\\I\\setup.exe");
  // Too long together with the options before it; the command is refused rather than cut.
  platform_.command_line = u"t.exe " + std::u16string(1000, u'a');
  settings_.command_line = platform_.command_line.c_str();
  EXPECT_EQ(kExitCommandLineTooLong, Unpack());
  EXPECT_TRUE(platform_.runs().empty());
  EXPECT_FALSE(platform_.Exists(InWork(u"SETUP.PATCH")));
}

}  // namespace
}  // namespace tarnbrook
