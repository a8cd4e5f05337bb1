/*
 * Converts transition directives between their library and wire forms. Writing replaces an enum
 * value beyond the known range with 0, while reading refuses it. The directive reader collects its
 * parts in locals and builds the result at the end, relying on the config reader to reject bad
 * timings.
 */
#include "loom/public/cpp/compositing/transition_directive_traits.h"

#include <utility>

namespace weft {
namespace {

using Directive = loom::CompositorFrameTransitionDirective;

}  // namespace

loom::wire::CompositorFrameTransitionDirectiveType
EnumTraits<loom::wire::CompositorFrameTransitionDirectiveType, Directive::Type>::ToWire(
    Directive::Type input) {
  // The unsigned cast turns a negative value into a large one, so a single comparison catches both
  // ends. A type of 7 goes out as 0, kSave.
  const auto value = static_cast<uint32_t>(input);
  return static_cast<loom::wire::CompositorFrameTransitionDirectiveType>(
      value <= static_cast<uint32_t>(Directive::Type::kMaxValue) ? value : 0);
}

bool EnumTraits<loom::wire::CompositorFrameTransitionDirectiveType, Directive::Type>::FromWire(
    loom::wire::CompositorFrameTransitionDirectiveType input, Directive::Type* output) {
  const auto value = static_cast<uint32_t>(input);
  // Tested before the cast, so the output is not touched when the number is unknown.
  if (value > static_cast<uint32_t>(Directive::Type::kMaxValue)) return false;
  *output = static_cast<Directive::Type>(value);
  return true;
}

loom::wire::CompositorFrameTransitionDirectiveEffect
EnumTraits<loom::wire::CompositorFrameTransitionDirectiveEffect, Directive::Effect>::ToWire(
    Directive::Effect input) {
  // Same scheme as for the type, with 0 standing for kNone.
  const auto value = static_cast<uint32_t>(input);
  return static_cast<loom::wire::CompositorFrameTransitionDirectiveEffect>(
      value <= static_cast<uint32_t>(Directive::Effect::kMaxValue) ? value : 0);
}

bool EnumTraits<loom::wire::CompositorFrameTransitionDirectiveEffect, Directive::Effect>::
    FromWire(loom::wire::CompositorFrameTransitionDirectiveEffect input,
             Directive::Effect* output) {
  const auto value = static_cast<uint32_t>(input);
  if (value > static_cast<uint32_t>(Directive::Effect::kMaxValue)) return false;
  *output = static_cast<Directive::Effect>(value);
  return true;
}

bool StructTraits<loom::wire::TransitionConfigDataView, Directive::TransitionConfig>::Read(
    loom::wire::TransitionConfigDataView data, Directive::TransitionConfig* output) {
  // IsValid() has to come last, since it judges the two values just read. A duration of 6 seconds
  // is well formed on the wire but is refused here.
  return data.ReadDuration(&output->duration) && data.ReadDelay(&output->delay) &&
         output->IsValid();
}

bool StructTraits<loom::wire::CompositorFrameTransitionDirectiveDataView, Directive>::Read(
    loom::wire::CompositorFrameTransitionDirectiveDataView data, Directive* output) {
  Directive::Type type;
  Directive::Effect effect;
  Directive::TransitionConfig root_config;
  std::vector<Directive::SharedElement> shared_elements;
  // The type and effect have no initial value and may be used only once all four reads have
  // succeeded. A failed read leaves the output as it was.
  if (!data.ReadType(&type) || !data.ReadEffect(&effect) ||
      !data.ReadRootConfig(&root_config) || !data.ReadSharedElements(&shared_elements)) {
    return false;
  }
  *output = Directive(data.sequence_id(), type, data.is_renderer_driven_animation(), effect,
                      root_config, std::move(shared_elements));
  return true;
}

}  // namespace weft
