/*
 * Checks the timing limits of a transition config against a table of cases, then checks that a
 * directive returns the values it was built with.
 */
#include "platform/frame/frame/compositor_frame_transition_directive.h"

#include <gtest/gtest.h>

#include <string>

namespace loom {
namespace {

using TransitionConfig = CompositorFrameTransitionDirective::TransitionConfig;

TEST(CompositorFrameTransitionDirectiveTest, TransitionConfigValidity) {
  // The cases sit on each limit and one microsecond past it, with the extreme TimeDelta values
  // added, so a changed comparison such as >= for > would fail here.
  struct Case {
    base::TimeDelta duration;
    base::TimeDelta delay;
    bool valid;
  } cases[] = {
      {base::Milliseconds(300), base::TimeDelta(), true},
      {base::TimeDelta(), base::TimeDelta(), true},
      {base::Seconds(5), base::Seconds(5), true},
      {base::Microseconds(-1), base::TimeDelta(), false},
      {base::TimeDelta(), base::Microseconds(-1), false},
      {base::Seconds(5) + base::Microseconds(1), base::TimeDelta(), false},
      {base::TimeDelta(), base::Seconds(5) + base::Microseconds(1), false},
      {base::TimeDelta::Max(), base::TimeDelta(), false},
      {base::TimeDelta::Min(), base::TimeDelta(), false},
  };
  for (const Case& c : cases) {
    const TransitionConfig config(c.duration, c.delay);
    // Declared inside the loop because a successful IsValid leaves the string alone; text from an
    // earlier refusal would break the emptiness check.
    std::string error;
    EXPECT_EQ(config.IsValid(&error), c.valid) << c.duration << " " << c.delay;
    EXPECT_EQ(error.empty(), c.valid) << error;
    // Repeats the check without a string to cover the null `error` path.
    EXPECT_EQ(config.IsValid(), c.valid);
  }
  EXPECT_TRUE(TransitionConfig().IsValid());
}

TEST(CompositorFrameTransitionDirectiveTest, KeepsWhatItIsGiven) {
  CompositorFrameTransitionDirective::SharedElement element;
  element.render_pass_id = CompositorRenderPassId::FromUnsafeValue(7);
  element.shared_element_resource_id = SharedElementResourceId(3);
  const CompositorFrameTransitionDirective directive(
      4, CompositorFrameTransitionDirective::Type::kRelease, true,
      CompositorFrameTransitionDirective::Effect::kRevealUp,
      TransitionConfig(base::Milliseconds(10), base::Milliseconds(20)), {element});
  EXPECT_EQ(directive.sequence_id(), 4u);
  // Comparing as integers pins the numeric values: 3 and 11 are the last entries of their enums,
  // so inserting or reordering entries before them fails the test.
  EXPECT_EQ(static_cast<int>(directive.type()), 3);
  EXPECT_TRUE(directive.is_renderer_driven_animation());
  EXPECT_EQ(static_cast<int>(directive.effect()), 11);
  EXPECT_EQ(directive.root_config().delay, base::Milliseconds(20));
  ASSERT_EQ(directive.shared_elements().size(), 1u);
  // Compares the pass id, the resource id and the default timing together.
  EXPECT_EQ(directive.shared_elements()[0], element);
}

}  // namespace
}  // namespace loom
