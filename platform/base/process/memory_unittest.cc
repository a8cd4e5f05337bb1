/*
 * Checks in a death test that the process ends and its error output names the size.
 */
#include "platform/base/process/memory.h"

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(TerminateBecauseOutOfMemoryDeathTest, LogsTheSizeAndEnds) {
  EXPECT_DEATH(TerminateBecauseOutOfMemory(123456), "Out of memory. size=123456");
}

}  // namespace
}  // namespace base
