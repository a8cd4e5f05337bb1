/*
 * Checks that a function defined in another source file links and returns 42.
 */
#include "gtest/gtest.h"

int ParentFirstFileValue();

TEST(ParentTest, SeesTheFirstFile) {
  EXPECT_EQ(ParentFirstFileValue(), 42);
}
