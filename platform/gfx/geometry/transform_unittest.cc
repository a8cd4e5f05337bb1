/*
 * Tests the queries, inversion, flattening, products and mapping of a transform. One table of
 * matrices with hand-written answers feeds three of the tests, so a new row is checked for its
 * properties, its inverse and its flattened form at once. Another test sweeps single elements
 * through awkward values and compares the queries with a plain element-by-element check. The rest
 * use small worked numbers, many compared exactly because the inputs are representable in binary.
 */
#include "platform/gfx/geometry/transform.h"

#include <cmath>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace gfx {
namespace {

// Meant for results computed in double, such as a matrix times its inverse. Points mapped there
// and back get a looser 1e-4 below.
constexpr double kTolerance = 1e-9;

Transform Translation(float x, float y) { return Transform::MakeTranslation(x, y); }

Transform Rotation(double degrees) {
  Transform t;
  t.Rotate(degrees);
  return t;
}

// The rotation is multiplied on the right, so a point is turned about y first and projected
// afterwards. That order makes w vary with x across the z = 0 plane when the angle is not 0.
Transform Perspective(double depth, double y_degrees) {
  Transform t;
  t.ApplyPerspectiveDepth(depth);
  t.RotateAboutYAxis(y_degrees);
  return t;
}

Transform RotationAboutX(double degrees) {
  Transform t;
  t.RotateAboutXAxis(degrees);
  return t;
}

// Rows are initialised by position and the six flags share one type, so reordering them would
// still compile while changing what each row claims.
struct MatrixCase {
  std::string name;
  Transform transform;
  bool invertible;
  bool preserves_axis_alignment;
  bool non_degenerate_axis_alignment;
  bool flat;
  bool perspective;
  bool scale_or_translation;
};

// The alignment flags concern only the z = 0 plane. Plain perspective keeps w at 1 there, and a
// turn about x merely shortens y, so both rows pass although neither is flat. A zero x scale still
// maps rectangles to lines, hence aligned but degenerate. In the rank 1 row the determinant is 1 *
// 4 - 2 * 2 = 0 and both outputs mix x and y, so it fails both.
const MatrixCase kMatrixCases[] = {
    {"identity", Transform(), true, true, true, true, false, true},
    {"translate", Translation(3, -4), true, true, true, true, false, true},
    {"scale", Transform::MakeScale(2, -0.5f), true, true, true, true, false, true},
    {"rotate 90", Rotation(90), true, true, true, true, false, false},
    {"rotate -270 translated", Rotation(-270) * Translation(5, 5), true, true, true, true, false,
     false},
    {"rotate 45", Rotation(45), true, false, false, true, false, false},
    {"perspective only", Perspective(100, 0), true, true, true, false, true, false},
    {"perspective tilted", Perspective(100, 30), true, false, false, false, true, false},
    {"rotate about x", RotationAboutX(30), true, true, true, false, false, false},
    {"singular x", Transform::MakeScale(0, 1), false, true, false, true, false, true},
    {"singular rank 1", Transform::Affine(1, 2, 2, 4, 0, 0), false, false, false, true, false,
     false},
};

TEST(TransformTest, PropertiesOfTheMatrixTable) {
  for (const MatrixCase& c : kMatrixCases) {
    SCOPED_TRACE(c.name);
    const Transform& t = c.transform;
    EXPECT_EQ(t.IsInvertible(), c.invertible);
    EXPECT_EQ(t.Preserves2dAxisAlignment(), c.preserves_axis_alignment);
    EXPECT_EQ(t.NonDegeneratePreserves2dAxisAlignment(), c.non_degenerate_axis_alignment);
    EXPECT_EQ(t.IsFlat(), c.flat);
    EXPECT_EQ(t.HasPerspective(), c.perspective);
    EXPECT_EQ(t.IsScaleOrTranslation(), c.scale_or_translation);
  }
}

// Each element in turn takes each value, the others those of the identity or of a
// translation: every answer is that of comparing element by element with ==, so that -0
// counts as 0 and NaN as nothing.
TEST(TransformTest, IdentityAndScaleOrTranslationLookAtEveryElement) {
  // Each value defeats a different shortcut: -0.0 a bitwise comparison, 1e-300 a tolerance or a
  // conversion to float, where it becomes 0, and NaN a test written as "not different".
  const double kValues[] = {0,
                            -0.0,
                            1,
                            -1,
                            2,
                            1e-300,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  const Transform kBases[] = {Transform(), Translation(3, -4)};
  for (const Transform& base : kBases) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) {
        for (double value : kValues) {
          SCOPED_TRACE(testing::Message() << row << "," << col << " = " << value);
          Transform t = base;
          t.set_rc(row, col, value);
          bool identity = true;
          // Column 3 holds the translation, so the loop skips it and only its bottom element is
          // checked, here. Even a NaN offset therefore still counts as a translation, and likewise
          // any diagonal value counts as a scale.
          bool scale_or_translation = t.rc(3, 3) == 1;
          bool translation = t.rc(3, 3) == 1;
          for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
              identity &= t.rc(r, c) == (r == c ? 1 : 0);
              if (c < 3 && r != c) scale_or_translation &= t.rc(r, c) == 0;
              if (c < 3) translation &= t.rc(r, c) == (r == c ? 1 : 0);
            }
          }
          EXPECT_EQ(t.IsIdentity(), identity);
          EXPECT_EQ(t.IsScaleOrTranslation(), scale_or_translation);
          EXPECT_EQ(t.IsIdentityOrTranslation(), translation);
        }
      }
    }
  }
}

TEST(TransformTest, InverseOfTheMatrixTable) {
  for (const MatrixCase& c : kMatrixCases) {
    SCOPED_TRACE(c.name);
    // Starts as something other than the identity, so the singular rows prove that GetInverse
    // wrote its output.
    Transform inverse = Translation(7, 7);
    EXPECT_EQ(c.transform.GetInverse(&inverse), c.invertible);
    if (!c.invertible) {
      EXPECT_TRUE(inverse.IsIdentity());
      EXPECT_EQ(c.transform.InverseMapPoint(PointF(1, 2)), std::nullopt);
      continue;
    }
    EXPECT_TRUE((c.transform * inverse).ApproximatelyEqual(Transform(), kTolerance));
    EXPECT_TRUE((inverse * c.transform).ApproximatelyEqual(Transform(), kTolerance));
    const Point3F point(3.25f, -8.5f, 2);
    // The division by w between the two mappings does no harm: homogeneous points differing by a
    // factor are the same point, so the inverse restores perspective rows as well.
    const Point3F back = inverse.MapPoint(c.transform.MapPoint(point));
    EXPECT_NEAR(back.x(), point.x(), 1e-4);
    EXPECT_NEAR(back.y(), point.y(), 1e-4);
    EXPECT_NEAR(back.z(), point.z(), 1e-4);
  }
}

TEST(TransformTest, FlatteningTheMatrixTable) {
  for (const MatrixCase& c : kMatrixCases) {
    SCOPED_TRACE(c.name);
    Transform flat = c.transform;
    flat.FlattenTo2d();
    EXPECT_TRUE(flat.IsFlat());
    // Points of the z = 0 plane land where they did; only z is dropped.
    for (const PointF& p : {PointF(0, 0), PointF(10, -3), PointF(-7.5f, 40)}) {
      EXPECT_EQ(flat.MapPoint(p), c.transform.MapPoint(p)) << p.ToString();
      EXPECT_EQ(flat.MapPoint(Point3F(p)).z(), 0);
    }
    // Flattening keeps the image of the z = 0 plane, on which this answer depends, so the flag
    // from the table must hold unchanged.
    EXPECT_EQ(flat.Preserves2dAxisAlignment(), c.preserves_axis_alignment);
  }
}

TEST(TransformTest, ProductAppliesTheRightFactorFirst) {
  const Transform translate = Translation(10, 0);
  const Transform scale = Transform::MakeScale(2);
  // Scaling first gives (2, 2) and then (12, 2). In the other order the offset is scaled too: (11,
  // 1) becomes (22, 2).
  EXPECT_EQ((translate * scale).MapPoint(PointF(1, 1)), PointF(12, 2));
  EXPECT_EQ((scale * translate).MapPoint(PointF(1, 1)), PointF(22, 2));

  Transform pre = translate;
  pre.PreConcat(scale);
  EXPECT_EQ(pre, translate * scale);
  Transform post = translate;
  post.PostConcat(scale);
  EXPECT_EQ(post, scale * translate);

  Transform local = translate;
  local.Scale(2, 2);
  EXPECT_EQ(local, translate * scale);
  Transform after = translate;
  after.PostScale(2, 2);
  EXPECT_EQ(after, scale * translate);
  Transform moved = scale;
  // An offset added afterwards is not scaled, so this matches translating first and then scaling
  // in local space.
  moved.PostTranslate(10, 0);
  EXPECT_EQ(moved, translate * scale);
}

TEST(TransformTest, RotateAndSkewDirections) {
  EXPECT_EQ(Rotation(90).MapPoint(PointF(1, 0)), PointF(0, 1));
  Transform skew;
  // Only y changes: y' = tan(45) * 2 + 0 = 2. The computed tangent may miss 1 by a rounding step,
  // hence the approximate comparisons, while tan(0) is exactly 0.
  skew.Skew(0, 45);
  const PointF skewed = skew.MapPoint(PointF(2, 0));
  EXPECT_FLOAT_EQ(skewed.x(), 2);
  EXPECT_FLOAT_EQ(skewed.y(), 2);
  EXPECT_NEAR(skew.rc(1, 0), 1, kTolerance);
  EXPECT_EQ(skew.rc(0, 1), 0);
}

TEST(TransformTest, MapRectFastPathAgreesWithTheGeneralPath) {
  const RectF rect(1.5f, -2, 10, 4);
  Transform scaled = Translation(3, 4);
  scaled.Scale(-2, 0.5f);
  // The negative factor swaps the edges: x from 1.5 to 11.5 becomes 0 down to -20, so the left
  // edge comes from the old right one. y from -2 to 2 becomes 3 to 5.
  EXPECT_EQ(scaled.MapRect(rect), RectF(-20, 3, 20, 2));
  EXPECT_EQ(Rotation(90).MapRect(rect), RectF(-2, 1.5f, 4, 10));
  Transform turned = Rotation(270) * Transform::MakeScale(3, -2);
  turned.PostTranslate(-7, 9);
  for (const Transform& t : {scaled, Rotation(90), turned}) {
    EXPECT_EQ(t.MapRect(rect), t.MapQuad(QuadF(rect)).BoundingBox()) << t.ToString();
  }
}

TEST(TransformTest, MapRectOfIntRectsStaysExactAtTheIntLimits) {
  constexpr int kMaxValue = std::numeric_limits<int>::max();
  const Rect rect(kMaxValue - 10, 0, 10, 10);
  // The right edge starts at the largest int and would move 5 past it, so the width shrinks to 5.
  // Floats near 2^31 are 128 apart and could not hold this left edge.
  EXPECT_EQ(Translation(5, 1).MapRect(rect), Rect(kMaxValue - 5, 1, 5, 10));
  // The span 1 to 4 maps to 0.5 to 2, which is enclosed by 0 to 2.
  EXPECT_EQ(Transform::MakeScale(0.5f).MapRect(Rect(1, 1, 3, 3)), Rect(0, 0, 2, 2));
}

TEST(TransformTest, MapPointDividesByW) {
  Transform t;
  t.set_rc(3, 3, 2);
  EXPECT_EQ(t.MapPoint(PointF(4, 6)), PointF(2, 3));
  EXPECT_EQ(t.MapPoint(Point3F(4, 6, 8)), Point3F(2, 3, 4));
  // Directions ignore translation and perspective.
  Transform moved = Translation(5, 5);
  moved.set_rc(3, 0, 1);
  EXPECT_EQ(moved.MapVector(Vector3dF(0, 0, 1)), Vector3dF(0, 0, 1));
}

TEST(TransformTest, ColumnMajorFloatsRoundTrip) {
  float in[16];
  // Sixteen distinct values, all exact in float, so any swapped pair of elements shows up. The
  // index is col * 4 + row: row 1, column 2 is in[9].
  for (int i = 0; i < 16; ++i) in[i] = 0.5f * i - 3;
  const Transform t = Transform::ColMajorF(in);
  EXPECT_EQ(t.rc(0, 3), in[12]);
  EXPECT_EQ(t.rc(3, 0), in[3]);
  EXPECT_EQ(t.rc(1, 2), in[9]);
  float out[16];
  t.GetColMajorF(out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], in[i]) << i;
}

TEST(TransformTest, TranslationQueries) {
  EXPECT_TRUE(Translation(3, 4).IsIdentityOrIntegerTranslation());
  // A fractional offset fails the integer query but remains a translation in the next check.
  EXPECT_FALSE(Translation(3.5f, 4).IsIdentityOrIntegerTranslation());
  EXPECT_TRUE(Translation(3.5f, 4).IsIdentityOrTranslation());
  EXPECT_FALSE(Transform::MakeScale(2).IsIdentityOrTranslation());
  EXPECT_EQ(Translation(3.5f, 4).To2dTranslation(), Vector2dF(3.5f, 4));
  EXPECT_TRUE(Transform::MakeScale(2, 3).IsPositiveScaleOrTranslation());
  EXPECT_FALSE(Transform::MakeScale(-2, 3).IsPositiveScaleOrTranslation());
}

}  // namespace
}  // namespace gfx
