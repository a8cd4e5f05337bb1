/*
 * Tests sweeping, deleting and creating work directories against an in-memory FakePlatform, so no
 * real disk is touched. Each test sets up directories and failure switches on the fake, calls the
 * function and then checks the remaining entries, the exit code or the number of directory
 * creations. That number shows how many attempts were made and in which cases none was. The
 * fixture also checks after each test that local blocks were released and searches closed.
 */
#include "installer/work_directory.h"

#include <optional>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "installer/exit_codes.h"
#include "installer/testing/fake_platform.h"

namespace tarnbrook {
namespace {

using testing::UnorderedElementsAre;

constexpr char16_t kSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr ModuleHandle kWorkModule = nullptr;

// Written out in full rather than built from the production constant, so a change to the access
// list there makes a test fail.
std::u16string ExpectedSecurity() {
  return std::u16string(
             u"D:PAI(A;;FA;;;BA)(A;OIIOCI;GA;;;BA)(A;;FA;;;SY)(A;OIIOCI;GA;;;SY)"
             u"(A;OIIOCI;GA;;;CO)(A;;FA;;;") +
         kSid + u")";
}

class WorkDirectoryTest : public testing::Test {
 protected:
  // Runs after every test in the fixture, so a missing FreeLocal or FindEnd on any path fails the
  // test that took it, early returns included.
  ~WorkDirectoryTest() override {
    EXPECT_EQ(0, platform_.live_local_blocks());
    EXPECT_EQ(0, platform_.open_searches());
  }

  FakePlatform platform_;
};

TEST_F(WorkDirectoryTest, SweepRemovesPrefixedDirectoriesOnly) {
  platform_.AddDirectory(u"C:\\Temp\\TV_1A2B3.tmp");
  platform_.AddFile(u"C:\\Temp\\TV_1A2B3.tmp\\setup.exe", "MZ");
  platform_.AddDirectory(u"C:\\Temp\\TV_1A2B3.tmp\\sub");
  platform_.AddFile(u"C:\\Temp\\TV_1A2B3.tmp\\sub\\lib.dll");
  // Lower case against the prefix TV_, and LUMIVA_UPPER against lumiva_ below: both must go, since
  // file names match without regard to case.
  platform_.AddDirectory(u"C:\\Temp\\tv_lower");
  platform_.AddDirectory(u"C:\\Temp\\lumiva_unpack");
  platform_.AddFile(u"C:\\Temp\\lumiva_unpack\\lumiva.packed.7z");
  platform_.AddDirectory(u"C:\\Temp\\LUMIVA_UPPER");
  // Plain files that carry a prefix stay, because the sweep takes directories only.
  platform_.AddFile(u"C:\\Temp\\TV_plain.tmp");
  platform_.AddFile(u"C:\\Temp\\lumiva_plain");
  platform_.AddDirectory(u"C:\\Temp\\other");
  // Holds the prefix, but not at its start.
  platform_.AddDirectory(u"C:\\Temp\\xTV_");

  SweepStaleWorkDirectories(platform_);

  EXPECT_THAT(platform_.Children(u"C:\\Temp"),
              UnorderedElementsAre(u"TV_plain.tmp", u"lumiva_plain", u"other", u"xTV_"));
}

TEST_F(WorkDirectoryTest, SweepLeavesWhatCannotBeDeleted) {
  platform_.AddDirectory(u"C:\\Temp\\TV_AAAAA.tmp");
  platform_.AddFile(u"C:\\Temp\\TV_AAAAA.tmp\\held.exe");
  platform_.AddFile(u"C:\\Temp\\TV_AAAAA.tmp\\free.dll");
  // The locked file must not end the sweep: its neighbour still goes, while the directory survives
  // because it is not empty.
  platform_.Lock(u"C:\\Temp\\TV_AAAAA.tmp\\held.exe");

  SweepStaleWorkDirectories(platform_);

  EXPECT_THAT(platform_.Children(u"C:\\Temp\\TV_AAAAA.tmp"), UnorderedElementsAre(u"held.exe"));
}

// A link planted in a stale directory must not lead the sweep out of the temporary folder.
TEST_F(WorkDirectoryTest, SweepRemovesLinksWithoutFollowingThem) {
  platform_.AddDirectory(u"C:\\Outside");
  platform_.AddFile(u"C:\\Outside\\keep.txt");
  platform_.AddDirectory(u"C:\\Outside\\nested");
  platform_.AddFile(u"C:\\Outside\\nested\\keep2.txt");
  platform_.AddDirectory(u"C:\\Temp\\TV_BBBBB.tmp");
  // This link lies inside a swept directory and is met by DeleteTree; the next one matches a
  // prefix itself and is met by DeleteTreesByPrefix.
  platform_.AddLink(u"C:\\Temp\\TV_BBBBB.tmp\\link", u"C:\\Outside");
  platform_.AddLink(u"C:\\Temp\\lumiva_link", u"C:\\Outside\\nested");
  // Proves that the link really leads outside before the sweep, so the files surviving there show
  // that it was not followed.
  ASSERT_TRUE(platform_.Exists(u"C:\\Temp\\TV_BBBBB.tmp\\link\\keep.txt"));

  SweepStaleWorkDirectories(platform_);

  EXPECT_TRUE(platform_.Children(u"C:\\Temp").empty());
  EXPECT_THAT(platform_.Children(u"C:\\Outside"), UnorderedElementsAre(u"keep.txt", u"nested"));
  EXPECT_THAT(platform_.Children(u"C:\\Outside\\nested"), UnorderedElementsAre(u"keep2.txt"));
}

// Entries are addressed by their 8.3 names, which keep paths short enough to reach.
TEST_F(WorkDirectoryTest, SweepUsesShortNames) {
  // The parent takes 228 units and the full directory name 272, past the 260-unit buffer. By short
  // names the directory is 237 units and the file inside it 250, so both can be reached.
  const std::u16string deep = u"C:\\Temp\\" + std::u16string(220, u'd');
  const std::u16string directory = deep + u"\\TV_" + std::u16string(40, u'n');
  platform_.temp_path = deep + u"\\";
  platform_.AddDirectory(deep);
  platform_.AddDirectory(directory, u"TV_NNN~1");
  platform_.AddFile(directory + u"\\long-file-name.dll", "", u"LONG-F~1.DLL");
  ASSERT_GT(directory.size(), 260u);

  SweepStaleWorkDirectories(platform_);

  EXPECT_TRUE(platform_.Children(deep).empty());
}

TEST_F(WorkDirectoryTest, SweepNeedsAUsableTemporaryFolder) {
  platform_.AddDirectory(u"C:\\Temp\\TV_CCCCC.tmp");
  // 0 is a failed call, 260 is a length that leaves no room for the NUL, and 400 is a size the
  // buffer cannot hold. None may lead to a sweep.
  for (const uint32_t result : {0u, 260u, 400u}) {
    platform_.temp_path_result = result;
    SweepStaleWorkDirectories(platform_);
    EXPECT_TRUE(platform_.Exists(u"C:\\Temp\\TV_CCCCC.tmp"));
  }
}

TEST_F(WorkDirectoryTest, DeleteTreeSkipsEntriesWhosePathDoesNotFit) {
  // The directory has 208 units. With a backslash the 60-unit name makes 269 and does not fit,
  // while "short" makes 214 and does. The skipped file then keeps the directory in place.
  const std::u16string directory = u"C:\\Temp\\" + std::u16string(200, u'd');
  const std::u16string long_name(60, u'f');
  platform_.AddDirectory(directory);
  platform_.AddFile(directory + u"\\" + long_name);
  platform_.AddFile(directory + u"\\short");

  DeleteTree(platform_, directory.c_str());

  EXPECT_THAT(platform_.Children(directory), UnorderedElementsAre(long_name));
}

TEST_F(WorkDirectoryTest, CreatesARandomNameWithTheOwnersSecurity) {
  // Eight digits come from this value, and the name uses the first five.
  platform_.random_values = {0x1A2B3C4D};
  PathBuffer path;
  uint32_t code = 1;
  ASSERT_TRUE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
  EXPECT_EQ(kExitSuccess, code);
  EXPECT_EQ(u"C:\\Temp\\TV_1A2B3.tmp\\", std::u16string(path));
  EXPECT_EQ(ExpectedSecurity(), platform_.Find(u"C:\\Temp\\TV_1A2B3.tmp")->security);
}

TEST_F(WorkDirectoryTest, TakenNamesAreRetried) {
  platform_.AddDirectory(u"C:\\Temp\\TV_00000.tmp");
  // The first value gives 00000, which is taken, and the second gives ABCDE; two creation calls
  // show that there was exactly one retry.
  platform_.random_values = {0x00000FFF, 0xABCDEF01};
  PathBuffer path;
  uint32_t code;
  ASSERT_TRUE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
  EXPECT_EQ(u"C:\\Temp\\TV_ABCDE.tmp\\", std::u16string(path));
  EXPECT_EQ(2, platform_.make_directory_calls());
}

TEST_F(WorkDirectoryTest, VolumesWithoutAclsGetDefaultSecurity) {
  platform_.volumes_without_acls = {u"C:\\"};
  PathBuffer path;
  uint32_t code;
  ASSERT_TRUE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
  EXPECT_EQ(u"", platform_.Find(path)->security);
  // With no access lists on the volume the owner is never asked for, so a failing SID lookup does
  // no harm.
  platform_.owner_sid_fails = true;
  EXPECT_TRUE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
}

TEST_F(WorkDirectoryTest, MissingSecurityGives117) {
  // Each pass breaks one step: first the SID lookup, then the conversion of the text, with the SID
  // available.
  for (const bool sid_fails : {true, false}) {
    platform_.owner_sid_fails = sid_fails;
    platform_.security_conversion_fails = !sid_fails;
    PathBuffer path;
    uint32_t code;
    EXPECT_FALSE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
    EXPECT_EQ(kExitWorkDirectorySecurityFailed, code);
  }
  // Without its security the directory is not even attempted.
  EXPECT_EQ(0, platform_.make_directory_calls());
}

TEST_F(WorkDirectoryTest, NeedsElevenFreeUnitsBehindThePrefix) {
  // Base plus "TV_" of 249 units leaves 11 free; one more leaves 10.
  for (const size_t base_units : {246u, 247u}) {
    SCOPED_TRACE(base_units);
    const std::u16string directory = u"C:\\Temp\\" + std::u16string(base_units - 9, u'b');
    platform_.AddDirectory(directory);
    const std::u16string base = directory + u"\\";
    ASSERT_EQ(base_units, base.size());
    PathBuffer path;
    uint32_t code;
    const bool fits = base_units == 246;
    EXPECT_EQ(fits, CreateRandomWorkDirectory(platform_, base.c_str(), path, &code));
    EXPECT_EQ(fits ? kExitSuccess : kExitPathTooLong, code);
    // 249 units plus five digits, ".tmp" and a backslash make 259, which with the NUL fill the
    // buffer exactly. The other case compares 0 with 0, as its path has no meaning.
    EXPECT_EQ(fits ? 259u : 0u, fits ? std::u16string(path).size() : 0u);
  }
  EXPECT_EQ(1, platform_.make_directory_calls());
  PathBuffer path;
  uint32_t code;
  // Too long to copy at all, so this fails before the prefix is added.
  const std::u16string too_long(300, u'x');
  EXPECT_FALSE(CreateRandomWorkDirectory(platform_, too_long.c_str(), path, &code));
  EXPECT_EQ(kExitPathTooLong, code);
}

TEST_F(WorkDirectoryTest, FallsBackToTheProgramFolderAfterTenFailures) {
  platform_.unwritable_directories = {u"C:\\Temp"};
  PathBuffer path;
  uint32_t code;
  ASSERT_TRUE(ChooseWorkDirectory(platform_, kWorkModule, path, &code));
  EXPECT_EQ(kExitSuccess, code);
  EXPECT_TRUE(std::u16string(path).starts_with(u"C:\\Program\\TV_"));
  // Ten failed attempts in the temporary folder and one that succeeds beside the program.
  EXPECT_EQ(11, platform_.make_directory_calls());
}

TEST_F(WorkDirectoryTest, FailingBothPlacesGives109) {
  platform_.unwritable_directories = {u"C:\\Temp", u"C:\\Program"};
  PathBuffer path;
  uint32_t code;
  EXPECT_FALSE(ChooseWorkDirectory(platform_, kWorkModule, path, &code));
  EXPECT_EQ(kExitNoWorkDirectory, code);
  // Ten attempts in each of the two folders.
  EXPECT_EQ(20, platform_.make_directory_calls());
}

// Without random bytes there is no name to try, so the attempts run out with no creation call.
TEST_F(WorkDirectoryTest, FailingRandomSourceFailsEveryAttempt) {
  platform_.random_fails = true;
  PathBuffer path;
  uint32_t code;
  EXPECT_FALSE(CreateRandomWorkDirectory(platform_, u"C:\\Temp\\", path, &code));
  EXPECT_EQ(kExitNoWorkDirectory, code);
  EXPECT_EQ(0, platform_.make_directory_calls());
}

// Covers which code survives when the two locations fail for different reasons. Case by case, the
// temporary folder is unusable or lacks its security, and the program's path is usable, has no
// folder part or is too long.
TEST_F(WorkDirectoryTest, ChoiceCodes) {
  struct Case {
    const char* name;
    std::optional<uint32_t> temp_result;
    bool temp_security_fails;
    std::u16string module_path;
    bool created;
    uint32_t code;
  } const kCases[] = {
      {"temp unusable, program folder used", 260, false, u"C:\\Program\\t.exe", true, 0},
      // Nothing could even be tried: a failure all the same, never success.
      {"nothing to try", 260, false, u"tarnbrook.exe", false, kExitNoWorkDirectory},
      {"temp code stands", std::nullopt, true, u"tarnbrook.exe", false,
       kExitWorkDirectorySecurityFailed},
      {"module path too long", std::nullopt, true, u"C:\\" + std::u16string(300, u'p'), false,
       kExitWorkDirectorySecurityFailed},
      {"program folder replaces the temp code", std::nullopt, true, u"C:\\Program\\t.exe", true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new fake for every case, so no setting or directory carries over.
    FakePlatform platform;
    platform.temp_path_result = c.temp_result;
    platform.module_path = c.module_path;
    // The program's folder needs no descriptor then, so the failing conversion below stops the
    // temporary folder alone and the second location can still succeed.
    if (c.temp_security_fails) platform.volumes_without_acls = {u"C:\\Program"};
    platform.security_conversion_fails = c.temp_security_fails;
    PathBuffer path;
    // A value that none of the cases expects, so a path that forgets to set the code shows up.
    uint32_t code = 12345;
    EXPECT_EQ(c.created, ChooseWorkDirectory(platform, kWorkModule, path, &code));
    EXPECT_EQ(c.code, code);
  }
}

}  // namespace
}  // namespace tarnbrook
