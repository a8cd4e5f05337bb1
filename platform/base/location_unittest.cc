/*
 * Checks that a Location captured as a default argument reports the calling line, file and
 * function, and how ToString joins those parts.
 */
#include "platform/base/location.h"

#include <cstring>

#include "gtest/gtest.h"

namespace base {
namespace {

// The default argument is evaluated at the call site, so Current() yields the caller's position.
Location WhereCalled(Location location = Location::Current()) { return location; }

TEST(LocationTest, CurrentNamesTheCaller) {
  const int line = __LINE__ + 1;
  const Location here = WhereCalled();
  EXPECT_EQ(here.line_number(), line);
  EXPECT_NE(std::strstr(here.file_name(), "location_unittest.cc"), nullptr);
  EXPECT_NE(std::strstr(here.function_name(), "TestBody"), nullptr);
  EXPECT_EQ(FROM_HERE.line_number(), __LINE__);
}

TEST(LocationTest, ToString) {
  EXPECT_EQ(Location("OnBeginFrame", "a/b.cc", 12).ToString(), "OnBeginFrame@a/b.cc:12");
  EXPECT_EQ(Location("DestroyOnThread", nullptr, -1).ToString(), "DestroyOnThread");
}

}  // namespace
}  // namespace base
