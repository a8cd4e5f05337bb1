/*
 * Tests one crash key through its life: allocated, set, cut to size, cleared and read by name.
 */
#include "platform/base/debug/crash_logging.h"

#include <string>

#include "gtest/gtest.h"

namespace base::debug {
namespace {

TEST(CrashLoggingTest, SetCutsToSizeAndClearEmpties) {
  ClearCrashKeysForTesting();
  CrashKeyString* key = AllocateCrashKeyString("sk_flush_failed", CrashKeySize::Size64);
  // Asking for 256 returns the existing key, whose size stays 64, which is why the 100 characters
  // set below come back as 64.
  EXPECT_EQ(AllocateCrashKeyString("sk_flush_failed", CrashKeySize::Size256), key);
  EXPECT_EQ(GetCrashKeyValue("sk_flush_failed"), std::nullopt);

  SetCrashKeyString(key, "surface->flush() failed.");
  EXPECT_EQ(GetCrashKeyValue("sk_flush_failed"), "surface->flush() failed.");

  SetCrashKeyString(key, std::string(100, 'x'));
  EXPECT_EQ(GetCrashKeyValue("sk_flush_failed"), std::string(64, 'x'));

  ClearCrashKeyString(key);
  EXPECT_EQ(GetCrashKeyValue("sk_flush_failed"), std::nullopt);
  EXPECT_EQ(GetCrashKeyValue("never_allocated"), std::nullopt);
  SetCrashKeyString(nullptr, "ignored");
}

}  // namespace
}  // namespace base::debug
