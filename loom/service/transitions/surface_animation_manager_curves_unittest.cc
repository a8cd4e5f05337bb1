/*
 * Checks the curves by running whole transitions through the manager and reading back the values
 * and keyframe times they produce. A test saves a frame, answers its copies, sends an animate
 * directive and then steps time with BeginFrame. The root tests compare layer opacities and the
 * place where a transform puts the origin, while the element tests look at the keyframes of single
 * models. The last two tests cover the slow-down factor, including its limits.
 */
#include <limits>
#include <optional>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "loom/service/transitions/surface_animation_manager_test_base.h"
#include "platform/animation/keyframed_animation_curve.h"

namespace loom::test {
namespace {

using Property = SharedElementAnimation::TargetProperty;

// As a duration, this makes keyframe times in milliseconds read as thousandths of the movement:
// 240 is 24 %.
constexpr base::TimeDelta kSecond = base::Milliseconds(1000);

// Following one point makes slides and scalings comparable: a slide of 4 gives (4, 0), and a scale
// of 1.1 about (50, 40) gives (-5, -4).
gfx::PointF Origin(const gfx::TransformOperations& operations) {
  return operations.Apply().MapPoint(gfx::PointF());
}

void ExpectNear(const gfx::PointF& actual, const gfx::PointF& expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-4);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-4);
}

class SurfaceAnimationCurvesTest : public SurfaceAnimationManagerTestBase {
 protected:
  const RootAnimation& root() const { return animations_.root_animation_for_testing(); }
  // The reference lasts until the next transition starts, which clears the records.
  const SharedElementAnimation& element(size_t i) const {
    return *animations_.shared_element_animations_for_testing()[i];
  }
  // The times of the keyframes of the element's model of `property`; none without one.
  std::optional<std::vector<int64_t>> KeyframeTimes(size_t i, Property property) const {
    // A missing model gives nullopt, not an empty list, so a test can tell that a property is not
    // animated.
    const gfx::KeyframeModel* model = element(i).keyframe_effect.GetKeyframeModel(property);
    if (!model) return std::nullopt;
    std::vector<int64_t> times;
    auto add = [&](const auto& keyframes) {
      for (const auto& keyframe : keyframes) times.push_back(keyframe->Time().InMilliseconds());
    };
    // The base curve type has no common access to keyframes, so its type tag picks the cast; the
    // generic lambda then takes any of the three keyframe types.
    switch (model->curve()->Type()) {
      case gfx::AnimationCurve::FLOAT:
        add(static_cast<gfx::KeyframedFloatAnimationCurve*>(model->curve())->keyframes());
        break;
      case gfx::AnimationCurve::SIZE:
        add(static_cast<gfx::KeyframedSizeAnimationCurve*>(model->curve())->keyframes());
        break;
      case gfx::AnimationCurve::TRANSFORM:
        add(static_cast<gfx::KeyframedTransformAnimationCurve*>(model->curve())->keyframes());
        break;
    }
    return times;
  }
};

TEST_F(SurfaceAnimationCurvesTest, RootEffectValuesOverTime) {
  using Point = std::optional<gfx::PointF>;
  // At 600 ms a fade-out that waited 200 ms is 400 of its 800 ms in, hence 0.5. A cover's fade-in
  // has no such wait and reaches 0.5 at 400 ms.
  struct Sample {
    int64_t at_ms;
    float old_opacity;
    float new_opacity;
    // Where each layer's transform puts the origin, when checked.
    Point old_origin;
    Point new_origin;
  };
  struct Case {
    Effect effect;
    // Moves the whole effect: with 500 ms, a sample at 400 ms still shows the start values and the
    // movement ends at 1500 ms.
    base::TimeDelta delay;
    std::vector<Sample> samples;
  };
  // A 100 x 80 root: the offset is 4, the centre (50, 40).
  const Case cases[] = {
      {Effect::kFade, {},
       {{0, 1, 1, gfx::PointF(), gfx::PointF()}, {200, 1, 1, {}, {}}, {600, 0.5f, 1, {}, {}},
        {1000, 0, 1, gfx::PointF(), gfx::PointF()}}},
      {Effect::kCoverLeft, {},
       {{0, 1, 0, gfx::PointF(), gfx::PointF(4, 0)}, {400, 1, 0.5f, {}, {}},
        {800, 1, 1, {}, {}}, {1000, 1, 1, gfx::PointF(), gfx::PointF()}}},
      {Effect::kNone, {}, {{0, 0, 1, gfx::PointF(), gfx::PointF()}, {1000, 0, 1, {}, {}}}},
      {Effect::kExplode, {},
       {{0, 1, 1, gfx::PointF(), gfx::PointF()}, {1000, 0, 1, gfx::PointF(-5, -4), {}}}},
      {Effect::kImplode, {},
       {{0, 1, 0, {}, gfx::PointF(-5, -4)}, {1000, 1, 1, {}, gfx::PointF()}}},
      {Effect::kRevealDown, {}, {{1000, 0, 1, gfx::PointF(0, 4), gfx::PointF()}}},
      {Effect::kRevealLeft, base::Milliseconds(500),
       {{400, 1, 1, gfx::PointF(), {}}, {1500, 0, 1, gfx::PointF(-4, 0), {}}}},
  };
  // The cases share one manager, so a case also starts from the values its predecessor left. The
  // state must be back at kIdle by the end of a case, or the next animate directive would be
  // refused.
  for (const Case& test_case : cases) {
    SCOPED_TRACE(static_cast<int>(test_case.effect));
    StartTransition({}, test_case.effect, Config(kSecond, test_case.delay), {});
    base::TimeDelta elapsed;
    for (const Sample& sample : test_case.samples) {
      SCOPED_TRACE(sample.at_ms);
      // BeginFrame takes a step, while the samples give times since the start: 0, 200, 600 and
      // 1000 become steps of 0, 200, 400 and 400.
      BeginFrame(base::Milliseconds(sample.at_ms) - elapsed);
      elapsed = base::Milliseconds(sample.at_ms);
      EXPECT_NEAR(root().old_opacity, sample.old_opacity, 1e-4);
      EXPECT_NEAR(root().new_opacity, sample.new_opacity, 1e-4);
      if (sample.old_origin) ExpectNear(Origin(root().old_transform), *sample.old_origin);
      if (sample.new_origin) ExpectNear(Origin(root().new_transform), *sample.new_origin);
    }
    // Past the end: the last frame, then idle.
    BeginFrame(kSecond);
    BeginFrame();
    EXPECT_EQ(animations_.state_for_testing(), State::kIdle);
  }
}

TEST_F(SurfaceAnimationCurvesTest, CoverDownStartsFivePercentOfTheShorterSideAbove) {
  // The sides differ widely so that a mix-up shows: 5 % of 400 is 20, while the longer side would
  // give 50.
  const gfx::Size size(1000, 400);
  surface_ = manager_.CreateSurface(
      client_b_.GetWeakPtr(),
      SurfaceInfo(MakeId(kSinkB, 1, 1, base::UnguessableToken::Create()), 1.f, size)).surface;
  CompositorFrame frame = MakeFrame();
  frame.render_pass_list.clear();
  AppendPass(frame, kRootId, gfx::Rect(size));
  Activate(std::move(frame), {Directive(1, Directive::Type::kSave, false, Effect::kCoverDown,
                                        Config(kSecond, {}))});
  // The copies are answered between the two directives, because an animate directive refuses a
  // saved frame that is not valid.
  AnswerCopies();
  frame = MakeFrame();
  frame.render_pass_list.clear();
  AppendPass(frame, kRootId, gfx::Rect(size));
  Activate(std::move(frame), {Directive(2, Directive::Type::kAnimate)});
  // No frame has advanced since the animate directive, so these are the start values: above the
  // final place and fully transparent.
  ExpectNear(Origin(root().new_transform), gfx::PointF(0, -20));
  EXPECT_EQ(root().new_opacity, 0.0f);
}

TEST_F(SurfaceAnimationCurvesTest, ZeroRootDurationKeepsTheValuesOfTheLastTransition) {
  StartTransition({}, Effect::kFade, Config(kSecond, {}), {});
  // Jumps past the end, which leads to kLastFrame; the next frame leads to kIdle, where a new save
  // is accepted.
  BeginFrame(2 * kSecond);
  BeginFrame();
  // The fade has to leave a 0 here, since a reset would write 1 and the check after the second
  // transition could not tell the two apart.
  ASSERT_EQ(root().old_opacity, 0.0f);

  StartTransition({}, Effect::kCoverUp, Config(base::TimeDelta(), {}), {});
  EXPECT_FALSE(root().keyframe_effect.IsAnimating());
  EXPECT_EQ(root().old_opacity, 0.0f);
  // Neither the root nor an element animates, so kAnimating is passed over while the directive is
  // still being handled.
  EXPECT_EQ(animations_.state_for_testing(), State::kLastFrame);
}

TEST_F(SurfaceAnimationCurvesTest, ElementModels) {
  // Element 1 is saved with a pass, element 2 without one, element 3 with a zero duration.
  Elements saved = {Element(1, 1, kSecond), Element(0, 2, kSecond),
                    Element(3, 3, base::TimeDelta())};
  Activate(SceneFrame({gfx::Rect(0, 0, 20, 10), gfx::Rect(0, 0, 8, 8), gfx::Rect(0, 0, 6, 4)}),
           {Directive(next_sequence_id_++, Directive::Type::kSave, false, Effect::kNone,
                      Config(kSecond, {}), saved)});
  AnswerCopies();
  // The animate directive names a pass for element 2 as well, so that element is live now although
  // it was saved without a picture.
  Activate(SceneFrame({gfx::Rect(0, 0, 20, 10), gfx::Rect(0, 0, 8, 8), gfx::Rect(0, 0, 6, 4)}),
           {Animate({Element(1, 1), Element(2, 2), Element(3, 3)})});
  ASSERT_EQ(animations_.state_for_testing(), State::kAnimating);

  using Times = std::optional<std::vector<int64_t>>;
  // The fade runs from 24 % to 48 % of the movement.
  EXPECT_EQ(KeyframeTimes(0, Property::kElementOpacity), Times({0, 240, 480}));
  EXPECT_EQ(KeyframeTimes(0, Property::kCrossFade), Times({0, 240, 480}));
  // There is no delay and so no holding keyframe. The fades have three because they wait for 240
  // ms.
  EXPECT_EQ(KeyframeTimes(0, Property::kElementSize), Times({0, 1000}));
  EXPECT_EQ(KeyframeTimes(0, Property::kElementTransform), Times({0, 1000}));
  // Without a picture only the opacity animates, from 0.
  EXPECT_EQ(KeyframeTimes(1, Property::kElementOpacity), Times({0, 240, 480}));
  EXPECT_EQ(KeyframeTimes(1, Property::kCrossFade), std::nullopt);
  EXPECT_EQ(KeyframeTimes(1, Property::kElementSize), std::nullopt);
  EXPECT_EQ(element(1).opacity, 0.0f);
  // A zero duration animates nothing: the live values apply at once.
  EXPECT_FALSE(element(2).keyframe_effect.IsAnimating());
  EXPECT_EQ(element(2).cross_fade, 1.0f);
  EXPECT_EQ(element(2).opacity, 1.0f);
  // No size model exists for this element, so the value can only have come from the direct write
  // in the retarget.
  EXPECT_EQ(element(2).size, gfx::SizeF(6, 4));

  // The live element's size is retargeted to its live pass.
  EXPECT_EQ(element(0).size, gfx::SizeF(20, 10));
  EXPECT_EQ(element(0).cross_fade, 0.0f);
  EXPECT_FLOAT_EQ(element(0).opacity, 0.5f);
}

TEST_F(SurfaceAnimationCurvesTest, SlowDownEntersTheFadeTwice) {
  animations_.set_slowdown_factor_for_testing(2);
  StartTransition({gfx::Rect(0, 0, 20, 10)}, Effect::kNone, Config(kSecond, {}),
                  {Element(1, 1)});
  using Times = std::optional<std::vector<int64_t>>;
  EXPECT_EQ(KeyframeTimes(0, Property::kElementSize), Times({0, 2000}));
  EXPECT_EQ(KeyframeTimes(0, Property::kElementTransform), Times({0, 2000}));
  // The movement is 2000 ms long and 24 % of it is 480, which the factor doubles again to 960 for
  // both the wait and the fade. Scaling once would give 480 and 960.
  EXPECT_EQ(KeyframeTimes(0, Property::kCrossFade), Times({0, 960, 1920}));
}

TEST_F(SurfaceAnimationCurvesTest, SlowDownSaturates) {
  animations_.set_slowdown_factor_for_testing(std::numeric_limits<int32_t>::max());
  // Half the range times a factor this large overflows, so the product must stop at the end of the
  // range that matches its sign.
  EXPECT_EQ(animations_.ApplySlowdownFactor(base::TimeDelta::Max() / 2), base::TimeDelta::Max());
  EXPECT_EQ(animations_.ApplySlowdownFactor(-base::TimeDelta::Max() / 2), base::TimeDelta::Min());
  // About 2.1 billion seconds still fits, so here the product has to be exact and not clamped.
  EXPECT_EQ(animations_.ApplySlowdownFactor(kSecond), kSecond * std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace loom::test
