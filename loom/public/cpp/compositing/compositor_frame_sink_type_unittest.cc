/*
 * Checks the text of enumerators and of numbers outside the enum, through ToString and through the
 * stream operator.
 */
#include "loom/public/cpp/compositing/compositor_frame_sink_type.h"

#include <sstream>

#include "gtest/gtest.h"

namespace loom::wire {
namespace {

TEST(CompositorFrameSinkTypeTest, TextFormIsTheNameOrTheUnknownValue) {
  EXPECT_EQ(ToString(CompositorFrameSinkType::kUnspecified), "kUnspecified");
  EXPECT_EQ(ToString(CompositorFrameSinkType::kLayerTree), "kLayerTree");
  EXPECT_EQ(ToString(static_cast<CompositorFrameSinkType>(7)),
            "Unknown CompositorFrameSinkType value: 7");
  std::ostringstream stream;
  // A negative value shows that the number is printed signed: -1 must not come out as 4294967295.
  stream << CompositorFrameSinkType::kVideo << ' ' << static_cast<CompositorFrameSinkType>(-1);
  EXPECT_EQ(stream.str(), "kVideo Unknown CompositorFrameSinkType value: -1");
}

}  // namespace
}  // namespace loom::wire
