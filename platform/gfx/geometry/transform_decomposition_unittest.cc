/*
 * Checks decomposition, composition and blending mainly through the matrices they produce, and not
 * through the individual parts. A transform is taken apart and rebuilt, or blended with another,
 * and the result is compared with one constructed directly. Singular input is expected to be
 * refused without touching the receiver. Rotation, translation and scale are blended separately
 * before mixed transforms are tried at both ends of the range.
 */
#include <cmath>
#include <string>

#include "gtest/gtest.h"
#include "platform/gfx/geometry/transform.h"

namespace gfx {
namespace {

// Steps run in list order and each multiplies on the right, so the last step listed is the first
// to act on a point. The function-pointer type accepts only lambdas without captures.
Transform Build(std::initializer_list<void (*)(Transform*)> steps) {
  Transform t;
  for (auto step : steps) step(&t);
  return t;
}

// Recomposing the parts of a transform gives back its matrix (scaled so that w is 1).
TEST(TransformDecompositionTest, ComposeOfDecomposeRoundTrips) {
  // The rotations are picked to reach different branches of the quaternion extraction: 30 degrees
  // has a positive trace, while the half turns have trace -1. The mirror becomes scales of -1, -1,
  // -1 with a half turn about x.
  struct Case {
    std::string name;
    Transform transform;
  } cases[] = {
      {"identity", Transform()},
      {"translate scale", Build({[](Transform* t) { t->Translate3d(5, -6, 7); },
                                 [](Transform* t) { t->Scale3d(2, 3, 4); }})},
      {"rotate 30 about z", Build({[](Transform* t) { t->Rotate(30); }})},
      {"rotate 180 about z", Build({[](Transform* t) { t->Rotate(180); }})},
      {"rotate 180 about x=y",
       Build({[](Transform* t) { t->RotateAbout(Vector3dF(1, 1, 0), 180); }})},
      {"mirror", Transform::MakeScale(-1, 1)},
      {"skew", Build({[](Transform* t) { t->Skew(20, 10); }})},
      {"everything",
       Build({[](Transform* t) { t->ApplyPerspectiveDepth(500); },
              [](Transform* t) { t->Translate3d(10, 20, 30); },
              [](Transform* t) { t->RotateAbout(Vector3dF(1, 2, 3), 70); },
              [](Transform* t) { t->Skew(15, 0); }, [](Transform* t) { t->Scale3d(2, 0.5f, 3); }})},
      {"w of 2", Transform::RowMajor(2, 0, 0, 4, 0, 2, 0, 6, 0, 0, 2, 0, 0, 0, 0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DecomposedTransform> parts = c.transform.Decompose();
    ASSERT_TRUE(parts.has_value());
    EXPECT_NEAR(parts->quaternion.Length(), 1, 1e-9);
    Transform expected = c.transform;
    // Decompose divides by w, so the expectation must too: the "w of 2" case turns into a unit
    // scale with translation (2, 3).
    const double w = c.transform.rc(3, 3);
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) expected.set_rc(row, col, c.transform.rc(row, col) / w);
    }
    EXPECT_TRUE(Transform::Compose(*parts).ApproximatelyEqual(expected, 1e-6))
        << Transform::Compose(*parts).ToString() << " vs\n"
        << expected.ToString() << parts->ToString();
  }
}

TEST(TransformDecompositionTest, SingularTransformsDoNotDecompose) {
  EXPECT_FALSE(Transform::MakeScale(0, 1).Decompose().has_value());
  Transform zero_w;
  zero_w.set_rc(3, 3, 0);
  EXPECT_FALSE(zero_w.Decompose().has_value());

  // The receiver decomposes but `from` does not. Exact equality shows that nothing was written
  // before the failure.
  Transform to = Transform::MakeTranslation(1, 2);
  EXPECT_FALSE(to.Blend(Transform::MakeScale(0, 1), 0.5));
  EXPECT_EQ(to, Transform::MakeTranslation(1, 2));
}

TEST(TransformDecompositionTest, BlendInterpolatesEachPart) {
  Transform rotate90;
  rotate90.Rotate(90);
  Transform rotate45;
  rotate45.Rotate(45);
  // The receiver is the end at progress 1, so it starts as the full 90 degrees and is overwritten
  // by the halfway result.
  Transform halfway = rotate90;
  ASSERT_TRUE(halfway.Blend(Transform(), 0.5));
  EXPECT_TRUE(halfway.ApproximatelyEqual(rotate45, 1e-9)) << halfway.ToString();

  Transform moved = Transform::MakeTranslation(10, 20);
  ASSERT_TRUE(moved.Blend(Transform(), 0.25));
  EXPECT_TRUE(moved.ApproximatelyEqual(Transform::MakeTranslation(2.5f, 5), 1e-9));

  Transform scaled = Transform::MakeScale(3);
  ASSERT_TRUE(scaled.Blend(Transform::MakeScale(1), 0.5));
  // Scale is interpolated linearly: 1 + 0.5 * (3 - 1) = 2.
  EXPECT_TRUE(scaled.ApproximatelyEqual(Transform::MakeScale(2), 1e-9));

  // The ends of the interpolation are the two transforms themselves.
  Transform to;
  to.Translate(5, 5);
  to.RotateAbout(Vector3dF(0, 1, 1), 50);
  to.Scale(2, 3);
  Transform from;
  from.Skew(10, 0);
  from.Rotate(-30);
  for (double progress : {0.0, 1.0}) {
    Transform blended = to;
    ASSERT_TRUE(blended.Blend(from, progress));
    EXPECT_TRUE(blended.ApproximatelyEqual(progress == 0 ? from : to, 1e-6)) << progress;
  }
}

TEST(TransformDecompositionTest, SlerpTakesTheShorterArc) {
  // 350 degrees from 0 is closer the other way: halfway is -5 degrees, not 175.
  Transform to;
  // A matrix does not remember 350 degrees: it equals that of -10. Its trace, 1 + 2 cos 350, is
  // about 2.97, so the extracted quaternion has a positive w and already stands for -10 degrees.
  to.Rotate(350);
  ASSERT_TRUE(to.Blend(Transform(), 0.5));
  Transform expected;
  expected.Rotate(-5);
  EXPECT_TRUE(to.ApproximatelyEqual(expected, 1e-9)) << to.ToString();
}

}  // namespace
}  // namespace gfx
