/*
 * Holds one test that passes whenever it is compiled and run.
 */
#include "gtest/gtest.h"

TEST(ParentOneFileTest, IsBuilt) {
  SUCCEED();
}
