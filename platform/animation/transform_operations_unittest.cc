/*
 * Checks transform lists mainly by where they send a point, which fixes the order of composition
 * without looking into matrix entries. Blending is checked both operation by operation and through
 * whole matrices.
 */
#include "platform/animation/transform_operations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/geometry/point_f.h"

namespace gfx {
namespace {

PointF Map(const TransformOperations& operations, PointF point) {
  return operations.Apply().MapPoint(point);
}

TEST(TransformOperationsTest, TheFirstOperationIsOutermost) {
  TransformOperations operations;
  operations.AppendTranslate(10, 0, 0);
  operations.AppendScale(2, 2, 1);
  // The scale acts first: (1, 1) becomes (2, 2), then the translation adds 10 to x. In the
  // opposite order x would be 22.
  EXPECT_EQ(Map(operations, PointF(1, 1)), PointF(12, 2));
  // Scale about a centre: translate there, scale, translate back.
  TransformOperations about_centre;
  about_centre.AppendTranslate(50, 20, 0);
  about_centre.AppendScale(1.1f, 1.1f, 1);
  about_centre.AppendTranslate(-50, -20, 0);
  // The centre moves to the origin, where scaling leaves it, and back again; 1.1f is inexact,
  // hence the tolerance.
  const PointF centre = Map(about_centre, PointF(50, 20));
  EXPECT_NEAR(centre.x(), 50, 1e-4);
  EXPECT_NEAR(centre.y(), 20, 1e-4);
  EXPECT_TRUE(TransformOperations().IsIdentity());
}

TEST(TransformOperationsTest, MatchingListsBlendOperationByOperation) {
  TransformOperations from;
  from.AppendTranslate(0, -20, 0);
  TransformOperations to;
  to.AppendTranslate(40, 0, 0);
  // A quarter of the way: x = 0 + 40 * 0.25 = 10 and y = -20 + 20 * 0.25 = -15.
  const TransformOperations half = to.Blend(from, 0.25);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_EQ(half.at(0).type, TransformOperation::TRANSFORM_OPERATION_TRANSLATE);
  EXPECT_FLOAT_EQ(half.at(0).translate.x, 10);
  EXPECT_FLOAT_EQ(half.at(0).translate.y, -15);

  // An empty list stands for identities of the other list's shape.
  const TransformOperations toward_identity = TransformOperations().Blend(from, 0.5);
  ASSERT_EQ(toward_identity.size(), 1u);
  // Halfway from -20 to the identity's 0.
  EXPECT_FLOAT_EQ(toward_identity.at(0).translate.y, -10);
  TransformOperations scale;
  scale.AppendScale(3, 3, 1);
  // The identity scale is 1, not 0, so halfway to 3 is 2.
  EXPECT_FLOAT_EQ(scale.Blend(TransformOperations(), 0.5).at(0).scale.x, 2);
}

TEST(TransformOperationsTest, OtherListsBlendThroughTheDecomposedMatrices) {
  // A quarter turn halfway is an eighth of a turn, not a squashed matrix.
  TransformOperations from;
  from.AppendMatrix(Transform());
  Transform quarter;
  quarter.Rotate(90);
  TransformOperations to;
  to.AppendMatrix(quarter);
  // Both lists hold one matrix, so they match in type and reach BlendMatrices through
  // BlendOperation. Turning (1, 0) by 45 degrees gives sqrt(0.5) for both coordinates.
  const PointF rotated = Map(to.Blend(from, 0.5), PointF(1, 0));
  EXPECT_NEAR(rotated.x(), std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(rotated.y(), std::sqrt(0.5), 1e-5);

  // A translation against a scale: translation and scale interpolated apart.
  TransformOperations moved;
  moved.AppendTranslate(10, 0, 0);
  TransformOperations scaled;
  scaled.AppendScale(3, 3, 1);
  const TransformOperations mixed = scaled.Blend(moved, 0.5);
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed.at(0).type, TransformOperation::TRANSFORM_OPERATION_MATRIX);
  // Halfway, the translation is 5 and the scale 2, so x = 1 * 2 + 5 = 7.
  const PointF point = Map(mixed, PointF(1, 0));
  EXPECT_NEAR(point.x(), 7, 1e-5);
  EXPECT_NEAR(point.y(), 0, 1e-5);
}

}  // namespace
}  // namespace gfx
