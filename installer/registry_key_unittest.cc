/*
 * Checks key ownership and string reading against a fake platform that counts the open keys and
 * records each open. Values are stored as raw bytes with a type, so the tests can set up data that
 * a well-behaved writer would not leave behind. The last test covers the one-call helper,
 * including that it leaves no key open after a failure.
 */
#include "installer/registry_key.h"

#include <string>

#include "gtest/gtest.h"
#include "installer/testing/fake_platform.h"
#include "installer/text.h"

namespace tarnbrook {
namespace {

constexpr char16_t kKey[] = u"Software\\Talvenor";

// Gives the text's bytes without adding a NUL; a case that wants one stored puts it in the text,
// with an explicit length so that the literal is not cut at it.
std::string Units(std::u16string text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

TEST(RegistryKeyTest, OpenClosesTheKeyHeldAndReportsErrors) {
  FakePlatform platform;
  platform.SetRegistryString(RegistryRoot::kCurrentUser, kKey, u"v", u"x");
  {
    RegistryKey key(platform);
    EXPECT_EQ(kErrorFileNotFound, key.Open(RegistryRoot::kLocalMachine, kKey, kKeyQueryValue));
    EXPECT_FALSE(key.is_open());
    EXPECT_EQ(kErrorSuccess, key.Open(RegistryRoot::kCurrentUser, kKey, kKeyQueryValue));
    // Opened again while still held: the count of 1 below shows that the first handle was closed.
    EXPECT_EQ(kErrorSuccess, key.Open(RegistryRoot::kCurrentUser, kKey, kKeyQueryValue));
    EXPECT_EQ(1, platform.open_keys());
    key.Close();
    EXPECT_FALSE(key.is_open());
    char16_t buffer[4];
    EXPECT_EQ(kErrorInvalidHandle, key.ReadString(u"v", buffer, 4));
    // Left open on purpose, so that the count of 0 after the block comes from the destructor.
    EXPECT_EQ(kErrorSuccess, key.Open(RegistryRoot::kCurrentUser, kKey, kKeyQueryValue));
  }
  EXPECT_EQ(0, platform.open_keys());
}

// Values as the registry may hold them: any type, with or without a NUL, of any size.
TEST(RegistryKeyTest, ReadStringFollowsTheStringRules) {
  // The size is in units, while the data is in bytes. The text is compared only on success, so the
  // failing cases leave it empty.
  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
    uint32_t size;
    uint32_t error;
    std::u16string text;
  } const kCases[] = {
      {"terminated", kRegistryString, Units(std::u16string(u"0\0", 2)), 2, 0, u"0"},
      {"unterminated fits", kRegistryString, Units(u"0"), 2, 0, u"0"},
      {"unterminated full", kRegistryString, Units(u"00"), 2, kErrorMoreData, u""},
      {"too long", kRegistryString, Units(std::u16string(u"00\0", 3)), 2, kErrorMoreData, u""},
      {"empty", kRegistryString, "", 2, 0, u""},
      {"one byte", kRegistryString, "7", 2, 0, u""},
      {"odd bytes", kRegistryString, Units(u"ab") + "c", 4, 0, u"ab"},
      {"expand string", 2, Units(std::u16string(u"0\0", 2)), 2, kErrorNotSupported, u""},
      {"dword", 4, std::string(4, '\0'), 2, kErrorNotSupported, u""},
      {"binary too big", 3, std::string(100, 'x'), 2, kErrorMoreData, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.SetRegistryValue(RegistryRoot::kCurrentUser, kKey, u"value", c.type, c.data);
    RegistryKey key(platform);
    ASSERT_EQ(kErrorSuccess, key.Open(RegistryRoot::kCurrentUser, kKey, kKeyQueryValue));
    // Filled beforehand so that a missing terminator shows: reading an unterminated 0 without
    // adding the NUL would give 0unk. It is also larger than each size passed in, so the limit
    // comes from the argument and not from the array.
    char16_t buffer[8] = u"junk";
    EXPECT_EQ(c.error, key.ReadString(u"value", buffer, c.size));
    if (c.error == kErrorSuccess) {
      EXPECT_EQ(c.text, std::u16string(buffer));
    }
  }
}

TEST(ReadRegistryStringTest, OpensForQueryInTheNativeViewAndCloses) {
  FakePlatform platform;
  platform.SetRegistryString(RegistryRoot::kCurrentUser, kKey, u"LumivaInstallerCleanup", u"0");
  char16_t buffer[kSwitchUnits];
  EXPECT_TRUE(ReadRegistryString(platform, RegistryRoot::kCurrentUser, kKey,
                                 u"LumivaInstallerCleanup", buffer, kSwitchUnits));
  EXPECT_EQ(u"0", std::u16string(buffer));
  // Here the key opens and the value is missing; in the next call the key itself is missing.
  EXPECT_FALSE(ReadRegistryString(platform, RegistryRoot::kCurrentUser, kKey, u"missing", buffer,
                                  kSwitchUnits));
  EXPECT_FALSE(ReadRegistryString(platform, RegistryRoot::kLocalMachine, kKey,
                                  u"LumivaInstallerCleanup", buffer, kSwitchUnits));
  // The failed open under the local machine root is recorded too, hence three.
  ASSERT_EQ(3u, platform.key_opens().size());
  // Exact equality also rules out kKeyWow64_32Key, which would select the 32-bit view.
  EXPECT_EQ(kKeyQueryValue, platform.key_opens()[0].access);
  EXPECT_EQ(0, platform.open_keys());
}

}  // namespace
}  // namespace tarnbrook
