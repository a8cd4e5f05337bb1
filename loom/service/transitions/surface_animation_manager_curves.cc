/*
 * Builds the keyframe models of a transition and later bends the element models towards live
 * content. The save directive supplies the effect, durations and delays, and the imported frame
 * supplies the size, transform and opacity an element starts from. The root gets one transform and
 * one opacity model for whichever layer its effect moves; an element gets up to four models, whose
 * end values are provisional until RetargetSharedElementCurves replaces them. The curves write
 * into root_animation_ and the element records, so those targets must outlive them.
 */
#include <algorithm>
#include <utility>

#include "loom/service/transitions/surface_animation_manager.h"
#include "platform/animation/keyframed_animation_curve.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

namespace {

using Effect = CompositorFrameTransitionDirective::Effect;
using EaseType = gfx::CubicBezierTimingFunction::EaseType;

// How the root effect moves one layer: which layer, its start and end, and the easing.
struct RootEffectPlan {
  // Selects which of the two root layers the plan drives; the other one rests at opacity 1 with no
  // transform.
  bool animates_old_layer = false;
  gfx::TransformOperations start_transform;
  gfx::TransformOperations end_transform;
  float start_opacity = 0.0f;
  float end_opacity = 1.0f;
  EaseType ease = EaseType::EASE_OUT;
};

gfx::TransformOperations Translation(float x, float y) {
  gfx::TransformOperations operations;
  operations.AppendTranslate(x, y, 0);
  return operations;
}

// A point goes through the last appended operation first: centre to origin, scale, then back. For
// scale 1.1 and a size of 100 x 80 the origin goes to (-50, -40), then (-55, -44), and ends at
// (-5, -4). Scale 1.0 builds the same three operations, so the two ends of an effect pair up when
// blended.
gfx::TransformOperations ScaleAboutCentre(float scale, const gfx::Size& size) {
  const float half_width = size.width() * 0.5f;
  const float half_height = size.height() * 0.5f;
  gfx::TransformOperations operations;
  operations.AppendTranslate(half_width, half_height, 0);
  operations.AppendScale(scale, scale, 1);
  operations.AppendTranslate(-half_width, -half_height, 0);
  return operations;
}

gfx::TransformOperations Matrix(const gfx::Transform& transform) {
  gfx::TransformOperations operations;
  operations.AppendMatrix(transform);
  return operations;
}

RootEffectPlan OldLayer(gfx::TransformOperations start, gfx::TransformOperations end,
                        float start_opacity, float end_opacity) {
  return {true, std::move(start), std::move(end), start_opacity, end_opacity, EaseType::EASE_IN};
}

RootEffectPlan NewLayer(gfx::TransformOperations start, gfx::TransformOperations end) {
  return {false, std::move(start), std::move(end), 0.0f, 1.0f, EaseType::EASE_OUT};
}

RootEffectPlan PlanRootEffect(Effect effect, const gfx::Size& size) {
  // Slides cover 5 % of the shorter side, so a 100 x 80 root moves by 0.05 * 80 = 4 whichever way
  // it goes.
  const float offset = 0.05f * static_cast<float>(std::min(size.width(), size.height()));
  const gfx::TransformOperations identity;
  switch (effect) {
    // Opacity 0 at both ends hides the old layer from the start, yet the models still run for the
    // whole configured duration.
    case Effect::kNone: return OldLayer(identity, identity, 0.0f, 0.0f);
    // A cover starts displaced against its direction and comes to rest in place, so moving down
    // starts at a negative y. The reveals below do the reverse: the old layer starts in place and
    // leaves in the named direction.
    case Effect::kCoverDown: return NewLayer(Translation(0, -offset), identity);
    case Effect::kCoverLeft: return NewLayer(Translation(offset, 0), identity);
    case Effect::kCoverRight: return NewLayer(Translation(-offset, 0), identity);
    case Effect::kCoverUp: return NewLayer(Translation(0, offset), identity);
    case Effect::kExplode:
      return OldLayer(ScaleAboutCentre(1.0f, size), ScaleAboutCentre(1.1f, size), 1.0f, 0.0f);
    case Effect::kFade: return OldLayer(identity, identity, 1.0f, 0.0f);
    case Effect::kImplode:
      return NewLayer(ScaleAboutCentre(1.1f, size), ScaleAboutCentre(1.0f, size));
    case Effect::kRevealDown: return OldLayer(identity, Translation(0, offset), 1.0f, 0.0f);
    case Effect::kRevealLeft: return OldLayer(identity, Translation(-offset, 0), 1.0f, 0.0f);
    case Effect::kRevealRight: return OldLayer(identity, Translation(offset, 0), 1.0f, 0.0f);
    case Effect::kRevealUp: return OldLayer(identity, Translation(0, -offset), 1.0f, 0.0f);
  }
  // An effect without a case above fades the new layer in without moving it.
  return NewLayer(identity, identity);
}

}  // namespace

void SurfaceAnimationManager::CreateRootAnimationCurves(const gfx::Size& output_size) {
  const CompositorFrameTransitionDirective::TransitionConfig& config =
      current_save_directive_->root_config();
  // The layers keep the values they hold.
  if (config.duration.is_zero()) return;

  const RootEffectPlan plan = PlanRootEffect(current_save_directive_->effect(), output_size);
  gfx::KeyframeEffect& effect = root_animation_.keyframe_effect;
  // Models of the previous transition are dropped, or they would stay beside the new ones for the
  // same properties.
  effect.RemoveAllKeyframeModels();
  const base::TimeDelta duration = ApplySlowdownFactor(config.duration);
  const base::TimeDelta delay = ApplySlowdownFactor(config.delay);

  AddKeyframeModel(effect,
                   MakeTransformCurve(plan.start_transform, plan.end_transform, duration, delay,
                                      gfx::CubicBezierTimingFunction::CreatePreset(plan.ease),
                                      &root_animation_),
                   plan.animates_old_layer ? RootAnimation::kOldRootTransform
                                           : RootAnimation::kNewRootTransform);

  // A fade-in runs with the first 80 % of the movement, a fade-out with the last 80 %.
  const base::TimeDelta fade_duration = ScaleInSinglePrecision(duration, 0.8f);
  // For a duration of 1000 ms and a delay of 500 ms the fade lasts 800 ms. A fade-in starts at 500
  // ms; a fade-out starts at 500 + (1000 - 800) = 700 ms and so ends with the movement at 1500 ms.
  const base::TimeDelta fade_delay =
      plan.start_opacity == 0.0f ? delay : delay + (duration - fade_duration);
  AddKeyframeModel(effect,
                   MakeFloatCurve(plan.start_opacity, plan.end_opacity, fade_duration, fade_delay,
                                  &root_animation_),
                   plan.animates_old_layer ? RootAnimation::kOldRootOpacity
                                           : RootAnimation::kNewRootOpacity);

  // Both layers are reset before the start values are written, because the last transition's end
  // values are still here. After a fade the old layer is at opacity 0, and a cover that followed
  // would otherwise have nothing to cover.
  root_animation_.old_opacity = 1.0f;
  root_animation_.new_opacity = 1.0f;
  root_animation_.old_transform = gfx::TransformOperations();
  root_animation_.new_transform = gfx::TransformOperations();
  (plan.animates_old_layer ? root_animation_.old_transform : root_animation_.new_transform) =
      plan.start_transform;
  (plan.animates_old_layer ? root_animation_.old_opacity : root_animation_.new_opacity) =
      plan.start_opacity;
}

void SurfaceAnimationManager::CreateSharedElementCurves() {
  // Unlike the root, elements begin with fresh records, so no value carries over from the last
  // transition. An element that gets no models still needs its record, as records are found by
  // index.
  shared_element_animations_.clear();
  for (size_t i = 0; i < current_animate_directive_->shared_elements().size(); ++i)
    shared_element_animations_.push_back(std::make_unique<SharedElementAnimation>());

  const auto& saved_elements = current_save_directive_->shared_elements();
  const auto& element_resources = imported_frame_->element_resources;
  // The animate directive was checked to list as many elements as the save.
  for (size_t i = 0; i < element_resources.size(); ++i) {
    CreateSharedElementModels(saved_elements[i].config, element_resources[i],
                              *shared_element_animations_[i]);
  }
}

void SurfaceAnimationManager::CreateSharedElementModels(
    const CompositorFrameTransitionDirective::TransitionConfig& config,
    const std::optional<TransferableResourceTracker::PositionedResource>& element_resource,
    SharedElementAnimation& animation) {
  if (config.duration.is_zero()) return;
  const base::TimeDelta duration = ApplySlowdownFactor(config.duration);
  const base::TimeDelta delay = ApplySlowdownFactor(config.delay);
  // The cross-fade runs from 24 % to 48 % of the movement; the slow-down applies once more.
  const base::TimeDelta fade_start = ScaleInSinglePrecision(duration, 0.24f);
  // At factor 2, a configured 1000 ms with a 100 ms delay gives a duration of 2000 and a delay of
  // 200. fade_start is then 480, the fade lasts 960 and it begins at 2 * (480 + 200) = 1360 ms.
  const base::TimeDelta fade_duration = ApplySlowdownFactor(fade_start);
  const base::TimeDelta fade_delay = ApplySlowdownFactor(fade_start + delay);
  gfx::KeyframeEffect& effect = animation.keyframe_effect;

  // An element without a picture fades in from 0; one with a picture starts at the opacity it was
  // saved with.
  const float start_opacity = element_resource ? element_resource->draw_data.opacity : 0.0f;
  AddKeyframeModel(effect, MakeFloatCurve(start_opacity, 1.0f, fade_duration, fade_delay, &animation),
                   SharedElementAnimation::kElementOpacity);
  // Without a picture there is no size or transform to start from, and nothing to cross-fade with.
  if (!element_resource) return;

  auto timing_function = gfx::CubicBezierTimingFunction::Create(0.4, 0, 0.2, 1);
  const gfx::Size& saved_size = element_resource->draw_data.size;
  const gfx::SizeF size(std::max(0, saved_size.width()), std::max(0, saved_size.height()));
  auto size_curve = gfx::KeyframedSizeAnimationCurve::Create();
  size_curve->AddKeyframe(
      gfx::SizeKeyframe::Create(base::TimeDelta(), size, timing_function->Clone()));
  // A second keyframe of the same size holds the element still during the delay. With a delay of
  // 200 ms and a duration of 1000 ms the keyframes lie at 0, 200 and 1200; without a delay this
  // one would double the keyframe at 0.
  if (!delay.is_zero())
    size_curve->AddKeyframe(gfx::SizeKeyframe::Create(delay, size, timing_function->Clone()));
  size_curve->AddKeyframe(gfx::SizeKeyframe::Create(delay + duration, size, timing_function->Clone()));
  size_curve->set_target(&animation);
  AddKeyframeModel(effect, std::move(size_curve), SharedElementAnimation::kElementSize);

  AddKeyframeModel(effect, MakeFloatCurve(0.0f, 1.0f, fade_duration, fade_delay, &animation),
                   SharedElementAnimation::kCrossFade);

  // Start and end are equal, so the element stays where it was saved until a retarget moves the
  // end.
  const gfx::TransformOperations transform = Matrix(element_resource->draw_data.target_transform);
  AddKeyframeModel(effect,
                   MakeTransformCurve(transform, transform, duration, delay,
                                      timing_function->Clone(), &animation),
                   SharedElementAnimation::kElementTransform);
}

// The index must name an existing record, and element.render_pass is read, and so must be set,
// when `live` is true.
void SurfaceAnimationManager::RetargetSharedElementCurves(size_t index,
                                                          const RenderPassDrawData& element,
                                                          bool live) {
  SharedElementAnimation& animation = *shared_element_animations_[index];
  gfx::KeyframeEffect& effect = animation.keyframe_effect;

  // An element with neither a live pass nor a pass id in the animate directive is leaving and
  // heads for 0. One whose pass is named but not live now holds its current opacity.
  float opacity = 0.0f;
  if (live) {
    opacity = element.opacity;
  } else if (!current_animate_directive_->shared_elements()[index].render_pass_id.is_null()) {
    opacity = animation.opacity;
  }
  if (gfx::KeyframeModel* model = effect.GetKeyframeModel(SharedElementAnimation::kElementOpacity))
    RetargetFloatModel(*model, frame_time_, opacity);

  // Without a live pass the targets are the present values, so the element stops where it is.
  gfx::SizeF size = animation.size;
  gfx::TransformOperations transform = Matrix(animation.transform.Apply());
  if (live) {
    const gfx::Rect& output_rect = element.render_pass->output_rect;
    size = gfx::SizeF(std::max(0, output_rect.width()), std::max(0, output_rect.height()));
    // The size curve carries no position, so the pass's origin goes into the transform. It is
    // applied first, in the pass's own space, before the mapping to the root.
    transform = Matrix(element.render_pass->transform_to_root_target *
                       gfx::Transform::MakeTranslation(output_rect.x(), output_rect.y()));
  }
  if (gfx::KeyframeModel* model = effect.GetKeyframeModel(SharedElementAnimation::kElementSize)) {
    RetargetSizeModel(*model, frame_time_, size);
  } else {
    // With no model to bend, because of a zero duration or a missing picture, the value is written
    // straight to the record and applies at once.
    animation.OnSizeAnimated(size, SharedElementAnimation::kElementSize, nullptr);
  }
  if (gfx::KeyframeModel* model =
          effect.GetKeyframeModel(SharedElementAnimation::kElementTransform)) {
    RetargetTransformModel(*model, frame_time_, transform);
  } else {
    animation.OnTransformAnimated(transform, SharedElementAnimation::kElementTransform, nullptr);
  }
}

}  // namespace loom
