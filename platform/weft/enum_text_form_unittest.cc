/*
 * Checks the text an enum value turns into, by ToString and by streaming: its name, the names in
 * braces when two share the value, or the number when none has it.
 */
#include <sstream>

#include "gtest/gtest.h"
#include "platform/weft/test/toy.weft.h"

namespace toy::wire {
namespace {

TEST(EnumTextFormTest, NamesSharedValuesAndUnknownValues) {
  EXPECT_EQ(ToString(Step::kFirst), "kFirst");
  EXPECT_EQ(ToString(Step::kLast), "{kSecond, kLast}");
  EXPECT_EQ(ToString(static_cast<Step>(7)), "Unknown Step value: 7");
  std::ostringstream stream;
  stream << Step::kFirst << " " << static_cast<Step>(-1);
  EXPECT_EQ(stream.str(), "kFirst Unknown Step value: -1");
}

}  // namespace
}  // namespace toy::wire
