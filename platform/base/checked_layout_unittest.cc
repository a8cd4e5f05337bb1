// Compiled without NDEBUG whatever the build type, to stand for a consumer of a release build.
#undef NDEBUG

#include "platform/base/test/checked_layout.h"

#include "gtest/gtest.h"

namespace base::test {
namespace {

TEST(CheckedLayoutTest, IncluderNdebugChangesNeitherLayoutNorChecks) {
  EXPECT_EQ(sizeof(CheckedLayout), SizeOfCheckedLayoutWithNdebug());
  EXPECT_EQ(static_cast<bool>(DCHECK_IS_ON()), DcheckIsOnWithNdebug());
}

}  // namespace
}  // namespace base::test
