/*
 * Implements a transition directive as a plain value with a separate validity check for its
 * timings. Constructors store what they are given, so a config with times out of range can exist
 * until someone calls IsValid.
 */
#include "platform/frame/frame/compositor_frame_transition_directive.h"

#include <utility>

namespace loom {
namespace {

// Lets IsValid set the reason and return false in one statement; a null `error` just drops the
// reason.
bool Refuse(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

CompositorFrameTransitionDirective::TransitionConfig::TransitionConfig()
    : duration(base::Milliseconds(300)) {}

CompositorFrameTransitionDirective::TransitionConfig::TransitionConfig(base::TimeDelta duration,
                                                                       base::TimeDelta delay)
    : duration(duration), delay(delay) {}

// Reports the first failure only: a duration of -1 us with a delay of 6 s blames the duration.
// Both bounds are inclusive, so exactly 0 and exactly 5 s pass. On success `error` is not touched,
// so old text in it remains.
bool CompositorFrameTransitionDirective::TransitionConfig::IsValid(std::string* error) const {
  if (duration.is_negative()) return Refuse(error, "Duration must be non-negative");
  if (duration > kMaxDuration) return Refuse(error, "Duration must be at most 5 seconds");
  if (delay.is_negative()) return Refuse(error, "Delay must be non-negative");
  if (delay > kMaxDelay) return Refuse(error, "Delay must be at most 5 seconds");
  return true;
}

CompositorFrameTransitionDirective::CompositorFrameTransitionDirective() = default;

// Does not call IsValid on the root config or on those of the elements. The element list is taken
// by value and moved in, so a caller passing a temporary avoids a copy of the vector.
CompositorFrameTransitionDirective::CompositorFrameTransitionDirective(
    uint32_t sequence_id, Type type, bool is_renderer_driven_animation, Effect effect,
    const TransitionConfig& root_config, std::vector<SharedElement> shared_elements)
    : sequence_id_(sequence_id),
      type_(type),
      is_renderer_driven_animation_(is_renderer_driven_animation),
      effect_(effect),
      root_config_(root_config),
      shared_elements_(std::move(shared_elements)) {}

CompositorFrameTransitionDirective::CompositorFrameTransitionDirective(
    const CompositorFrameTransitionDirective& other) = default;
CompositorFrameTransitionDirective::CompositorFrameTransitionDirective(
    CompositorFrameTransitionDirective&& other) = default;
CompositorFrameTransitionDirective& CompositorFrameTransitionDirective::operator=(
    const CompositorFrameTransitionDirective& other) = default;
CompositorFrameTransitionDirective& CompositorFrameTransitionDirective::operator=(
    CompositorFrameTransitionDirective&& other) = default;
CompositorFrameTransitionDirective::~CompositorFrameTransitionDirective() = default;

}  // namespace loom
