/*
 * Declares how transition directives, their enums, timing configs and shared elements cross the
 * wire. The accessors hand each field to the writer, and the Read() and FromWire() functions
 * rebuild the objects, returning false to refuse. The parts nest: a directive holds a root config
 * and a list of shared elements, and each element holds a config of its own, so the same timing
 * check applies in both places.
 */
#ifndef LOOM_PUBLIC_CPP_COMPOSITING_TRANSITION_DIRECTIVE_TRAITS_H_
#define LOOM_PUBLIC_CPP_COMPOSITING_TRANSITION_DIRECTIVE_TRAITS_H_

#include <cstdint>
#include <vector>

#include "loom/public/cpp/compositing/draw_quad_traits.h"
#include "loom/public/cpp/compositing/identifier_traits.h"
#include "loom/public/wire/transition_directive.weft-shared.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/weft/base/time_traits.h"

// Transition directives. Their refusals leave no failure text.
namespace weft {

// Values without a wire form travel as kSave.
template <>
struct EnumTraits<loom::wire::CompositorFrameTransitionDirectiveType,
                  loom::CompositorFrameTransitionDirective::Type> {
  static loom::wire::CompositorFrameTransitionDirectiveType ToWire(
      loom::CompositorFrameTransitionDirective::Type input);
  // Reading does not fall back as writing does: an unknown type is refused, so it cannot silently
  // turn into a save.
  static bool FromWire(loom::wire::CompositorFrameTransitionDirectiveType input,
                       loom::CompositorFrameTransitionDirective::Type* output);
};

// Values without a wire form travel as kNone.
template <>
struct EnumTraits<loom::wire::CompositorFrameTransitionDirectiveEffect,
                  loom::CompositorFrameTransitionDirective::Effect> {
  static loom::wire::CompositorFrameTransitionDirectiveEffect ToWire(
      loom::CompositorFrameTransitionDirective::Effect input);
  // Refuses unknown numbers; kNone is substituted only when writing.
  static bool FromWire(loom::wire::CompositorFrameTransitionDirectiveEffect input,
                       loom::CompositorFrameTransitionDirective::Effect* output);
};

// A config the transition library does not accept is refused.
template <>
struct StructTraits<loom::wire::TransitionConfigDataView,
                    loom::CompositorFrameTransitionDirective::TransitionConfig> {
  using Config = loom::CompositorFrameTransitionDirective::TransitionConfig;
  // The config accessors do no checking, so an invalid config can be written and is then refused
  // by the receiving side.
  static base::TimeDelta duration(const Config& c) { return c.duration; }
  static base::TimeDelta delay(const Config& c) { return c.delay; }
  // May already have stored the duration and delay when it returns false, because the check runs
  // on the filled output.
  static bool Read(loom::wire::TransitionConfigDataView data, Config* output);
};

// Ties a render pass and a shared element resource id to the timing used for that element.
template <>
struct StructTraits<loom::wire::SharedElementDataView,
                    loom::CompositorFrameTransitionDirective::SharedElement> {
  using Element = loom::CompositorFrameTransitionDirective::SharedElement;
  static loom::CompositorRenderPassId render_pass_id(const Element& e) {
    return e.render_pass_id;
  }
  static const loom::CompositorFrameTransitionDirective::TransitionConfig& config(const Element& e) { return e.config; }
  static loom::SharedElementResourceId shared_element_resource_id(const Element& e) {
    return e.shared_element_resource_id;
  }
  static bool Read(loom::wire::SharedElementDataView data, Element* output) {
    // The reads stop at the first failure, so a config that is refused leaves both ids unread. The
    // output is then incomplete and must be dropped.
    return data.ReadConfig(&output->config) && data.ReadRenderPassId(&output->render_pass_id) &&
           data.ReadSharedElementResourceId(&output->shared_element_resource_id);
  }
};

template <>
struct StructTraits<loom::wire::CompositorFrameTransitionDirectiveDataView,
                    loom::CompositorFrameTransitionDirective> {
  using Directive = loom::CompositorFrameTransitionDirective;
  // Any sequence id is accepted; the reader passes it on without a check, as it does the
  // renderer-driven flag.
  static uint32_t sequence_id(const Directive& d) { return d.sequence_id(); }
  static Directive::Type type(const Directive& d) { return d.type(); }
  static bool is_renderer_driven_animation(const Directive& d) {
    return d.is_renderer_driven_animation();
  }
  static Directive::Effect effect(const Directive& d) { return d.effect(); }
  static const Directive::TransitionConfig& root_config(const Directive& d) {
    return d.root_config();
  }
  // Returned by reference, like the root config, so the directive has to outlive the write.
  static const std::vector<Directive::SharedElement>& shared_elements(const Directive& d) {
    return d.shared_elements();
  }
  // Replaces the whole output on success and leaves it alone on failure.
  static bool Read(loom::wire::CompositorFrameTransitionDirectiveDataView data,
                   Directive* output);
};

}  // namespace weft

#endif  // LOOM_PUBLIC_CPP_COMPOSITING_TRANSITION_DIRECTIVE_TRAITS_H_
