/*
 * Checks the text of named and unnamed directions, both through ToString() and through the stream
 * operator.
 */
#include "loom/public/cpp/compositing/vertical_scroll_direction.h"

#include <sstream>

#include "gtest/gtest.h"

namespace loom::wire {
namespace {

TEST(VerticalScrollDirectionTest, TextFormIsTheNameOrTheUnknownValue) {
  EXPECT_EQ(ToString(VerticalScrollDirection::kNull), "kNull");
  EXPECT_EQ(ToString(VerticalScrollDirection::kDown), "kDown");
  EXPECT_EQ(ToString(static_cast<VerticalScrollDirection>(3)),
            "Unknown VerticalScrollDirection value: 3");
  std::ostringstream stream;
  // The -2 shows that the number is printed as signed; an unsigned conversion would give
  // 4294967294.
  stream << VerticalScrollDirection::kUp << ' ' << static_cast<VerticalScrollDirection>(-2);
  EXPECT_EQ(stream.str(), "kUp Unknown VerticalScrollDirection value: -2");
}

}  // namespace
}  // namespace loom::wire
