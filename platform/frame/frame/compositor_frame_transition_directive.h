#ifndef PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_TRANSITION_DIRECTIVE_H_
#define PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_TRANSITION_DIRECTIVE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/ids/shared_element_resource_id.h"

namespace loom {

// A client's instruction for a shared-element transition, carried in a frame's metadata.
class LOOM_PLATFORM_EXPORT CompositorFrameTransitionDirective {
 public:
  enum class Type {
    kSave = 0,
    kAnimate = 1,
    kAnimateRenderer = 2,
    kRelease = 3,
    kMaxValue = kRelease,
  };

  enum class Effect {
    kNone = 0,
    kCoverDown = 1,
    kCoverLeft = 2,
    kCoverRight = 3,
    kCoverUp = 4,
    kExplode = 5,
    kFade = 6,
    kImplode = 7,
    kRevealDown = 8,
    kRevealLeft = 9,
    kRevealRight = 10,
    kRevealUp = 11,
    kMaxValue = kRevealUp,
  };

  // Timing of one animation.
  struct TransitionConfig {
    // Longest duration and longest delay a client may ask for.
    static constexpr base::TimeDelta kMaxDuration = base::Seconds(5);
    static constexpr base::TimeDelta kMaxDelay = base::Seconds(5);

    // 300 ms, no delay.
    TransitionConfig();
    TransitionConfig(base::TimeDelta duration, base::TimeDelta delay);

    // Refuses negative times and times above the maxima; says why in `error` when given.
    bool IsValid(std::string* error = nullptr) const;

    friend bool operator==(const TransitionConfig&, const TransitionConfig&) = default;

    base::TimeDelta duration;
    base::TimeDelta delay;
  };

  // One element that moves on its own: the pass that draws it live, the resource that
  // stands for it in the new frame, and its timing.
  struct SharedElement {
    friend bool operator==(const SharedElement&, const SharedElement&) = default;

    CompositorRenderPassId render_pass_id;
    TransitionConfig config;
    SharedElementResourceId shared_element_resource_id;
  };

  CompositorFrameTransitionDirective();
  CompositorFrameTransitionDirective(uint32_t sequence_id, Type type,
                                     bool is_renderer_driven_animation = false,
                                     Effect effect = Effect::kNone,
                                     const TransitionConfig& root_config = TransitionConfig(),
                                     std::vector<SharedElement> shared_elements = {});
  CompositorFrameTransitionDirective(const CompositorFrameTransitionDirective& other);
  CompositorFrameTransitionDirective(CompositorFrameTransitionDirective&& other);
  CompositorFrameTransitionDirective& operator=(const CompositorFrameTransitionDirective& other);
  CompositorFrameTransitionDirective& operator=(CompositorFrameTransitionDirective&& other);
  ~CompositorFrameTransitionDirective();

  // Orders directives of one client; it chooses the numbers.
  uint32_t sequence_id() const { return sequence_id_; }
  Type type() const { return type_; }
  bool is_renderer_driven_animation() const { return is_renderer_driven_animation_; }
  Effect effect() const { return effect_; }
  const TransitionConfig& root_config() const { return root_config_; }
  const std::vector<SharedElement>& shared_elements() const { return shared_elements_; }

  friend bool operator==(const CompositorFrameTransitionDirective&,
                         const CompositorFrameTransitionDirective&) = default;

 private:
  uint32_t sequence_id_ = 0;
  Type type_ = Type::kSave;
  bool is_renderer_driven_animation_ = false;
  Effect effect_ = Effect::kNone;
  TransitionConfig root_config_;
  std::vector<SharedElement> shared_elements_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_FRAME_COMPOSITOR_FRAME_TRANSITION_DIRECTIVE_H_
