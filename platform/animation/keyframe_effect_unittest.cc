/*
 * Checks keyframed curves alone and then driven through models and an effect. A shared helper
 * builds each curve from a start, an end, a duration and a delay, and a recording target captures
 * what ticks deliver. The curve tests ask for values at chosen local times. The effect tests tick
 * with absolute times and so also cover start times, finishing and replacing a curve midway.
 */
#include "platform/animation/keyframe_effect.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/animation/keyframed_animation_curve.h"

namespace gfx {
namespace {

using base::Milliseconds;

base::TimeTicks At(int64_t milliseconds) { return base::TimeTicks() + Milliseconds(milliseconds); }

// Records what the curves hand it, like a transition's animation record.
class Record : public FloatAnimationTarget,
               public SizeAnimationTarget,
               public TransformAnimationTarget {
 public:
  void OnFloatAnimated(const float& value, int property, KeyframeModel*) override {
    floats.emplace_back(property, value);
  }
  void OnSizeAnimated(const SizeF& value, int, KeyframeModel*) override { size = value; }
  void OnTransformAnimated(const TransformOperations& value, int, KeyframeModel*) override {
    transform = value;
  }

  // Floats are kept as a history, so a test can tell whether another tick delivered anything; size
  // and transform hold just the latest value.
  std::vector<std::pair<int, float>> floats;
  SizeF size;
  TransformOperations transform;
};

// Keyframes at 0 and, when there is a delay, at the delay holding the start; the end at
// delay + duration.
template <typename Curve, typename Value>
std::unique_ptr<Curve> MakeCurve(Value start, Value end, base::TimeDelta duration,
                                 base::TimeDelta delay, const TimingFunction* timing) {
  // Each keyframe owns its timing function, so the caller's is cloned for each one. A null timing
  // gives linear progress.
  auto clone = [timing] { return timing ? timing->Clone() : nullptr; };
  std::unique_ptr<Curve> curve = Curve::Create();
  curve->AddKeyframe(Curve::KeyframeType::Create(base::TimeDelta(), start, clone()));
  // Skipped without a delay, as it would put a second keyframe at time 0.
  if (!delay.is_zero()) curve->AddKeyframe(Curve::KeyframeType::Create(delay, start, clone()));
  curve->AddKeyframe(Curve::KeyframeType::Create(delay + duration, end, clone()));
  return curve;
}

double EaseOut(double x) {
  return CubicBezierTimingFunction::CreatePreset(CubicBezierTimingFunction::EaseType::EASE_OUT)
      ->GetValue(x);
}

TEST(KeyframedCurveTest, FadeHoldsUntilItsDelayThenRunsLinearly) {
  // A fade-out over 1000 ms: the opacity runs for 800 ms after a 200 ms delay.
  auto fade = MakeCurve<KeyframedFloatAnimationCurve>(1.f, 0.f, Milliseconds(800),
                                                      Milliseconds(200), nullptr);
  // The keyframes lie at 0, 200 and 1000 ms. At 600 ms the fade is (600 - 200) / 800 = half done,
  // giving 0.5; 1400 ms is past the end and holds 0.
  const std::pair<int, float> expected[] = {{0, 1.f},   {100, 1.f},  {200, 1.f},
                                            {600, .5f}, {1000, 0.f}, {1400, 0.f}};
  for (const auto& [ms, value] : expected) {
    EXPECT_FLOAT_EQ(fade->GetValue(Milliseconds(ms)), value) << ms;
  }
  EXPECT_EQ(fade->Duration(), Milliseconds(1000));
}

TEST(KeyframedCurveTest, CoverLeftFadesInByEightyPercentAndSlidesToTheEnd) {
  // A saved root of 1000 x 400: the offset is 0.05 x 400 = 20.
  auto opacity = MakeCurve<KeyframedFloatAnimationCurve>(0.f, 1.f, Milliseconds(800),
                                                         base::TimeDelta(), nullptr);
  EXPECT_FLOAT_EQ(opacity->GetValue(Milliseconds(400)), 0.5f);
  EXPECT_FLOAT_EQ(opacity->GetValue(Milliseconds(800)), 1.f);

  TransformOperations start;
  start.AppendTranslate(20, 0, 0);
  const auto ease_out =
      CubicBezierTimingFunction::CreatePreset(CubicBezierTimingFunction::EaseType::EASE_OUT);
  auto slide = MakeCurve<KeyframedTransformAnimationCurve>(
      start, TransformOperations(), Milliseconds(1000), base::TimeDelta(), ease_out.get());
  // The end is an empty operation list, yet partway values still hold one translate: the missing
  // operation counts as identity, so x shrinks from 20 towards 0 by the eased fraction.
  for (int ms : {0, 250, 500, 800}) {
    const TransformOperations value = slide->GetValue(Milliseconds(ms));
    ASSERT_EQ(value.size(), 1u);
    EXPECT_NEAR(value.at(0).translate.x, 20 * (1 - EaseOut(ms / 1000.0)), 1e-4) << ms;
  }
  EXPECT_TRUE(slide->GetValue(Milliseconds(1000)).IsIdentity());
}

TEST(KeyframeEffectTest, TicksValuesIntoTargetsUntilTheLastKeyframe) {
  // Declared before the effect so that it is destroyed after it: the curves keep a raw pointer to
  // their target.
  Record record;
  KeyframeEffect effect;
  auto opacity = MakeCurve<KeyframedFloatAnimationCurve>(0.f, 1.f, Milliseconds(1000),
                                                         base::TimeDelta(), nullptr);
  opacity->set_target(&record);
  // Its keyframes lie at 0, 500 and 1500 ms, so it outlasts the opacity curve by 500 ms and the
  // two models finish on different ticks.
  auto size = MakeCurve<KeyframedSizeAnimationCurve>(
      SizeF(10, 10), SizeF(30, 50), Milliseconds(1000), Milliseconds(500), nullptr);
  size->set_target(&record);
  const int opacity_id = KeyframeEffect::GetNextKeyframeModelId();
  const int size_id = KeyframeEffect::GetNextKeyframeModelId();
  // The id counter is shared by the whole process, so the test compares the ids and assumes no
  // particular values.
  EXPECT_NE(opacity_id, size_id);
  effect.AddKeyframeModel(KeyframeModel::Create(std::move(opacity), opacity_id, 3));
  effect.AddKeyframeModel(KeyframeModel::Create(std::move(size), size_id, 2));
  // A model that has not been ticked yet already counts as animating.
  EXPECT_TRUE(effect.IsAnimating());
  EXPECT_EQ(effect.GetKeyframeModel(2)->id(), size_id);
  EXPECT_EQ(effect.GetKeyframeModel(7), nullptr);

  // Local time starts at the first tick.
  effect.Tick(At(5000));
  // Local time is 250 ms: opacity is at a quarter, while size is still inside its 500 ms delay.
  effect.Tick(At(5250));
  EXPECT_EQ(record.floats.back(), std::make_pair(3, 0.25f));
  EXPECT_EQ(record.size, SizeF(10, 10));
  // Local time is 1000 ms: opacity reaches its end and finishes, while size is (1000 - 500) / 1000
  // = half way, so 10 to 30 gives 20 and 10 to 50 gives 30.
  effect.Tick(At(6000));
  EXPECT_EQ(record.floats.back(), std::make_pair(3, 1.f));
  EXPECT_EQ(record.size, SizeF(20, 30));
  EXPECT_TRUE(effect.IsAnimating());
  // Taken after opacity has finished, so an unchanged count after the next tick shows that its
  // curve was left alone.
  const size_t float_count = record.floats.size();
  // Local time 1600 ms is clamped to the size curve's 1500 ms, so the exact end value is delivered
  // before the model finishes.
  effect.Tick(At(6600));
  EXPECT_EQ(record.size, SizeF(30, 50));
  EXPECT_FALSE(effect.IsAnimating());
  // Finished models are not ticked again, and keep telling their local time.
  EXPECT_EQ(record.floats.size(), float_count);
  // The 4000 ms since the start are clamped to the curve's 1000 ms.
  EXPECT_EQ(effect.GetKeyframeModel(3)->TrimTimeToCurrentIteration(At(9000)), Milliseconds(1000));
  effect.RemoveAllKeyframeModels();
  EXPECT_FALSE(effect.IsAnimating());
}

TEST(KeyframedCurveTest, RetargetedCurveContinuesFromItsCurrentValue) {
  const auto timing = CubicBezierTimingFunction::Create(0.4, 0, 0.2, 1);
  // A size curve that starts constant, as a shared element's does, retargeted at 300 ms.
  auto size = MakeCurve<KeyframedSizeAnimationCurve>(
      SizeF(100, 50), SizeF(100, 50), Milliseconds(1000), base::TimeDelta(), timing.get());
  std::unique_ptr<KeyframedSizeAnimationCurve> retargeted =
      size->Retarget(Milliseconds(300), SizeF(200, 150));
  ASSERT_TRUE(retargeted);
  EXPECT_EQ(retargeted->GetValue(Milliseconds(300)), SizeF(100, 50));
  EXPECT_EQ(retargeted->GetValue(Milliseconds(1000)), SizeF(200, 150));
  // The new run spans the 700 ms left, from 300 to 1000, and its easing starts over there: 650 ms
  // is half of it, so the timing function is asked for 0.5.
  const double eased = timing->GetValue((650 - 300) / 700.0);
  EXPECT_NEAR(retargeted->GetValue(Milliseconds(650)).width(), 100 + 100 * eased, 1e-3);
  EXPECT_EQ(retargeted->Duration(), size->Duration());

  // Retargeted while moving: it goes on from where it was.
  auto moving = MakeCurve<KeyframedFloatAnimationCurve>(0.f, 10.f, Milliseconds(1000),
                                                        Milliseconds(200), nullptr);
  // The move runs from 200 to 1200 ms, so at 600 ms it is 0.4 done and the value is 4.
  const float now = moving->GetValue(Milliseconds(600));
  auto turned = moving->Retarget(Milliseconds(600), -10.f);
  ASSERT_TRUE(turned);
  EXPECT_FLOAT_EQ(turned->GetValue(Milliseconds(600)), now);
  EXPECT_FLOAT_EQ(turned->GetValue(Milliseconds(1200)), -10.f);
  // 900 ms is midway between 600 and 1200, so the value is 4 + (-10 - 4) / 2 = -3.
  EXPECT_FLOAT_EQ(turned->GetValue(Milliseconds(900)), now + (-10.f - now) / 2);

  // Retargeted during its delay: it still waits, then runs to the new end.
  auto waiting = moving->Retarget(Milliseconds(100), 20.f);
  ASSERT_TRUE(waiting);
  EXPECT_FLOAT_EQ(waiting->GetValue(Milliseconds(150)), 0.f);
  EXPECT_FLOAT_EQ(waiting->GetValue(Milliseconds(200)), 0.f);
  // Half of the 1000 ms run after the delay has passed, so the value is half of the new end, 20.
  EXPECT_FLOAT_EQ(waiting->GetValue(Milliseconds(700)), 10.f);

  // Nothing to do once ended, or when already heading there.
  EXPECT_FALSE(moving->Retarget(Milliseconds(1200), 3.f));
  EXPECT_FALSE(moving->Retarget(Milliseconds(500), 10.f));
}

TEST(KeyframeEffectTest, ARetargetedModelKeepsItsLocalTime) {
  Record record;
  auto transform = MakeCurve<KeyframedTransformAnimationCurve>(
      TransformOperations(), TransformOperations(), Milliseconds(1000), base::TimeDelta(), nullptr);
  transform->set_target(&record);
  KeyframeEffect effect;
  effect.AddKeyframeModel(
      KeyframeModel::Create(std::move(transform), KeyframeEffect::GetNextKeyframeModelId(), 4));
  // Starts the model at time zero, so local times below equal the tick times.
  effect.Tick(At(0));
  KeyframeModel* model = effect.GetKeyframeModel(4);
  TransformOperations live;
  live.AppendTranslate(0, 40, 0);
  const base::TimeDelta local = model->TrimTimeToCurrentIteration(At(500));
  EXPECT_EQ(local, Milliseconds(500));
  // The model hands back the base type; the cast holds because this test put a transform curve in.
  auto* curve = static_cast<KeyframedTransformAnimationCurve*>(model->curve());
  // No target is set on the new curve, so the checks below also show that retargeting carries the
  // target over.
  model->set_curve(curve->Retarget(local, live));
  // The new run lasts from 500 to 1000 ms, so 750 is half way: 40 / 2 = 20.
  effect.Tick(At(750));
  ASSERT_EQ(record.transform.size(), 1u);
  EXPECT_FLOAT_EQ(record.transform.at(0).translate.y, 20);
  effect.Tick(At(1000));
  EXPECT_EQ(record.transform, live);
  EXPECT_FALSE(effect.IsAnimating());
}

}  // namespace
}  // namespace gfx
