/*
 * Builds, classifies, combines and applies 4x4 transforms on column vectors: the translation sits
 * in column 3 and the perspective terms in row 3. Elements are doubles, and results narrow to
 * float only when points, vectors or rects are returned. Translate3d, Scale3d and the rotations
 * act before the existing transform, the Post variants after it. The predicates compare elements
 * exactly, and the mapping and inversion functions use them to choose short paths, so exact zeros
 * and ones matter.
 */
#include "platform/gfx/geometry/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/gfx/geometry/angle_conversions.h"
#include "platform/gfx/geometry/rect_conversions.h"

namespace gfx {
namespace {

// Exact values at multiples of 90 degrees, so that quarter turns keep zeros exact and
// axis alignment is recognised.
void SinCosDegrees(double degrees, double* sin_out, double* cos_out) {
  // Keeps the sign of the input, so the result lies between -360 and 360, exclusive.
  const double reduced = std::fmod(degrees, 360.0);
  if (std::fmod(reduced, 90.0) == 0) {
    // Adding 4 before the modulo keeps the index non-negative: -90 gives -1 + 4 = 3, hence sine -1
    // and cosine 0.
    const int quarter = static_cast<int>(reduced / 90.0 + 4) % 4;
    static constexpr double kSin[4] = {0, 1, 0, -1};
    static constexpr double kCos[4] = {1, 0, -1, 0};
    *sin_out = kSin[quarter];
    *cos_out = kCos[quarter];
    return;
  }
  const double radians = DegToRad(reduced);
  *sin_out = std::sin(radians);
  *cos_out = std::cos(radians);
}

// The finite check is needed because infinity equals its own floor.
bool IsWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

}  // namespace

Transform Transform::RowMajor(double r0c0, double r0c1, double r0c2, double r0c3, double r1c0,
                              double r1c1, double r1c2, double r1c3, double r2c0, double r2c1,
                              double r2c2, double r2c3, double r3c0, double r3c1, double r3c2,
                              double r3c3) {
  const double rows[4][4] = {{r0c0, r0c1, r0c2, r0c3},
                             {r1c0, r1c1, r1c2, r1c3},
                             {r2c0, r2c1, r2c2, r2c3},
                             {r3c0, r3c1, r3c2, r3c3}};
  Transform result;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) result.set_rc(row, col, rows[row][col]);
  }
  return result;
}

Transform Transform::ColMajorF(const float elements[16]) {
  Transform result;
  result.matrix_.setColMajorf(elements);
  return result;
}

Transform Transform::Affine(double a, double b, double c, double d, double e, double f) {
  // Maps x to a * x + c * y + e and y to b * x + d * y + f, so the arguments run down the columns
  // and not along the rows.
  return RowMajor(a, c, 0, e, b, d, 0, f, 0, 0, 1, 0, 0, 0, 0, 1);
}

Transform Transform::MakeTranslation(float x, float y) {
  Transform result;
  result.Translate(x, y);
  return result;
}

Transform Transform::MakeScale(float x_scale, float y_scale) {
  Transform result;
  result.Scale(x_scale, y_scale);
  return result;
}

bool Transform::IsIdentityOrIntegerTranslation() const {
  // Whole does not mean within int range; MapRect clamps the offsets for that reason.
  return IsIdentityOrTranslation() && IsWhole(rc(0, 3)) && IsWhole(rc(1, 3)) && IsWhole(rc(2, 3));
}

bool Transform::IsScaleOrTranslation() const { return matrix_.IsScaleOrTranslation(); }

bool Transform::IsPositiveScaleOrTranslation() const {
  return IsScaleOrTranslation() && rc(0, 0) > 0 && rc(1, 1) > 0 && rc(2, 2) > 0;
}

bool Transform::Is2dAxisAlignedAffine() const {
  // With this bottom row, w is 1 for every point of the z = 0 plane, so MapRect can skip the
  // division.
  if (rc(3, 0) != 0 || rc(3, 1) != 0 || rc(3, 3) != 1) return false;
  return (rc(0, 1) == 0 && rc(1, 0) == 0) || (rc(0, 0) == 0 && rc(1, 1) == 0);
}

bool Transform::Preserves2dAxisAlignment() const {
  // Perspective in x or y tilts edges; otherwise w is constant over the plane and only the
  // 2x2 linear part decides. Each output axis may depend on at most one input axis.
  if (rc(3, 0) != 0 || rc(3, 1) != 0) return false;
  // The last column is ignored, since a translation cannot tilt an edge.
  const bool x_from_one_axis = rc(0, 0) == 0 || rc(0, 1) == 0;
  const bool y_from_one_axis = rc(1, 0) == 0 || rc(1, 1) == 0;
  if (!x_from_one_axis || !y_from_one_axis) return false;
  // Both outputs from the same (single) input axis collapse onto a line: axis-aligned only when
  // one of them is constant.
  const bool x_from_x = rc(0, 0) != 0;
  const bool x_from_y = rc(0, 1) != 0;
  const bool y_from_x = rc(1, 0) != 0;
  const bool y_from_y = rc(1, 1) != 0;
  // Rows (2, 0) and (0, 0) pass, since y is constant; rows (1, 0) and (1, 0) fail, since x and y
  // then change together along a diagonal.
  return !((x_from_x && y_from_x) || (x_from_y && y_from_y));
}

bool Transform::NonDegeneratePreserves2dAxisAlignment() const {
  // The negated comparison also rejects NaN. A positive constant w neither mirrors the plane nor
  // divides by zero.
  if (rc(3, 0) != 0 || rc(3, 1) != 0 || !(rc(3, 3) > 0)) return false;
  const bool scale = rc(0, 1) == 0 && rc(1, 0) == 0 && rc(0, 0) != 0 && rc(1, 1) != 0;
  const bool swap = rc(0, 0) == 0 && rc(1, 1) == 0 && rc(0, 1) != 0 && rc(1, 0) != 0;
  return scale || swap;
}

bool Transform::HasPerspective() const {
  // A bottom right element other than 1 counts too, even though it only scales uniformly.
  return rc(3, 0) != 0 || rc(3, 1) != 0 || rc(3, 2) != 0 || rc(3, 3) != 1;
}

bool Transform::IsFlat() const {
  // Row 2 and column 2 must be those of the identity, which is the state FlattenTo2d produces.
  return rc(2, 0) == 0 && rc(2, 1) == 0 && rc(2, 2) == 1 && rc(2, 3) == 0 && rc(0, 2) == 0 &&
         rc(1, 2) == 0 && rc(3, 2) == 0;
}

bool Transform::IsInvertible() const {
  // A matrix that only scales and translates is invertible exactly when no diagonal factor is 0,
  // so no full inversion is needed.
  if (IsScaleOrTranslation()) return rc(0, 0) != 0 && rc(1, 1) != 0 && rc(2, 2) != 0;
  Matrix44 unused;
  return matrix_.GetInverse(&unused);
}

void Transform::Translate3d(float x, float y, float z) {
  for (int row = 0; row < 4; ++row) {
    // Column 3 becomes the image of the point (x, y, z) under the old matrix. With a scale of 2 in
    // place, translating by 3 stores 6.
    set_rc(row, 3, rc(row, 0) * x + rc(row, 1) * y + rc(row, 2) * z + rc(row, 3));
  }
}

void Transform::Scale3d(float x_scale, float y_scale, float z_scale) {
  for (int row = 0; row < 4; ++row) {
    // Column 3 is left alone: this scale applies to the input, before the existing translation.
    set_rc(row, 0, rc(row, 0) * x_scale);
    set_rc(row, 1, rc(row, 1) * y_scale);
    set_rc(row, 2, rc(row, 2) * z_scale);
  }
}

void Transform::RotateAboutXAxis(double degrees) {
  double s, c;
  SinCosDegrees(degrees, &s, &c);
  PreConcat(RowMajor(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1));
}

void Transform::RotateAboutYAxis(double degrees) {
  double s, c;
  SinCosDegrees(degrees, &s, &c);
  PreConcat(RowMajor(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1));
}

void Transform::RotateAboutZAxis(double degrees) {
  double s, c;
  SinCosDegrees(degrees, &s, &c);
  // Gives the rows (c, -s) and (s, c), so 90 degrees takes (1, 0) to (0, 1).
  PreConcat(Affine(c, s, -s, c, 0, 0));
}

void Transform::RotateAbout(const Vector3dF& axis, double degrees) {
  Vector3dF unit;
  // An axis that cannot be normalized has no direction, so the transform stays as it was.
  if (!axis.GetNormalized(&unit)) return;
  double s, c;
  SinCosDegrees(degrees, &s, &c);
  const double x = unit.x();
  const double y = unit.y();
  const double z = unit.z();
  const double t = 1 - c;
  // The axis-angle rotation matrix, which holds only for a unit axis. For the axis (0, 0, 1) it
  // reduces to the matrix of RotateAboutZAxis.
  PreConcat(RowMajor(c + x * x * t, x * y * t - z * s, x * z * t + y * s, 0,  //
                     y * x * t + z * s, c + y * y * t, y * z * t - x * s, 0,  //
                     z * x * t - y * s, z * y * t + x * s, c + z * z * t, 0,  //
                     0, 0, 0, 1));
}

void Transform::Skew(double angle_x_degrees, double angle_y_degrees) {
  // The x angle's tangent lands in row 0, column 1, so x shifts in proportion to y; the y angle
  // does the reverse.
  PreConcat(
      Affine(1, std::tan(DegToRad(angle_y_degrees)), std::tan(DegToRad(angle_x_degrees)), 1, 0, 0));
}

void Transform::ApplyPerspectiveDepth(double depth) {
  // Zero depth means no perspective, and it would otherwise divide by zero.
  if (depth == 0) return;
  Transform perspective;
  // Makes w equal 1 - z / depth: at depth 100, a point at z = 50 gets w = 0.5 and appears twice as
  // large.
  perspective.set_rc(3, 2, -1.0 / depth);
  PreConcat(perspective);
}

void Transform::PostTranslate3d(float x, float y, float z) {
  const double offset[3] = {x, y, z};
  for (int row = 0; row < 3; ++row) {
    // The offset is weighted by the bottom row so that it survives the division by w. When that
    // row is (0, 0, 0, 1), only column 3 changes. Row 3 is not written, so every step reads its
    // old values.
    for (int col = 0; col < 4; ++col) set_rc(row, col, rc(row, col) + offset[row] * rc(3, col));
  }
}

void Transform::PostScale3d(float x_scale, float y_scale, float z_scale) {
  const double scale[3] = {x_scale, y_scale, z_scale};
  for (int row = 0; row < 3; ++row) {
    // Whole rows are scaled, so an existing translation is scaled too, unlike in Scale3d.
    for (int col = 0; col < 4; ++col) set_rc(row, col, rc(row, col) * scale[row]);
  }
}

bool Transform::GetInverse(Transform* inverse) const {
  if (IsScaleOrTranslation()) {
    if (rc(0, 0) == 0 || rc(1, 1) == 0 || rc(2, 2) == 0) {
      // On failure the output is still a usable matrix, the identity; the return value alone tells
      // the cases apart.
      inverse->MakeIdentity();
      return false;
    }
    // Only the diagonal and column 3 are filled in, so this relies on a default Transform being
    // the identity.
    Transform result;
    for (int i = 0; i < 3; ++i) {
      result.set_rc(i, i, 1.0 / rc(i, i));
      // Solving y = s * x + t for x gives y / s - t / s: scale 2 with translation 6 inverts to 0.5
      // and -3.
      result.set_rc(i, 3, -rc(i, 3) / rc(i, i));
    }
    *inverse = result;
    return true;
  }
  if (matrix_.GetInverse(&inverse->matrix_)) return true;
  inverse->MakeIdentity();
  return false;
}

void Transform::FlattenTo2d() {
  for (int i = 0; i < 4; ++i) {
    set_rc(2, i, 0);
    set_rc(i, 2, 0);
  }
  // Must follow the loop, which clears this element as well.
  set_rc(2, 2, 1);
}

Vector2dF Transform::To2dTranslation() const {
  return Vector2dF(static_cast<float>(rc(0, 3)), static_cast<float>(rc(1, 3)));
}

Vector2dF Transform::To2dScale() const {
  return Vector2dF(static_cast<float>(rc(0, 0)), static_cast<float>(rc(1, 1)));
}

Point3F Transform::MapPoint(const Point3F& point) const {
  double v[4] = {point.x(), point.y(), point.z(), 1};
  matrix_.MapVector4(v, v);
  // A w of 0 or a non-finite one has no usable quotient, so the coordinates are returned
  // undivided; a w of 1 needs no division.
  if (v[3] != 1 && v[3] != 0 && std::isfinite(v[3])) {
    v[0] /= v[3];
    v[1] /= v[3];
    v[2] /= v[3];
  }
  return Point3F(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

PointF Transform::MapPoint(const PointF& point) const {
  const double x = point.x();
  const double y = point.y();
  // The point lies at z = 0, so column 2 drops out, and the resulting z is not computed.
  double out_x = rc(0, 0) * x + rc(0, 1) * y + rc(0, 3);
  double out_y = rc(1, 0) * x + rc(1, 1) * y + rc(1, 3);
  const double w = rc(3, 0) * x + rc(3, 1) * y + rc(3, 3);
  if (w != 1 && w != 0 && std::isfinite(w)) {
    out_x /= w;
    out_y /= w;
  }
  return PointF(static_cast<float>(out_x), static_cast<float>(out_y));
}

Vector3dF Transform::MapVector(const Vector3dF& vector) const {
  // A fourth component of 0 keeps the translation out: a vector has direction and length but no
  // position.
  double v[4] = {vector.x(), vector.y(), vector.z(), 0};
  matrix_.MapVector4(v, v);
  return Vector3dF(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

RectF Transform::MapRect(const RectF& rect) const {
  if (Is2dAxisAlignedAffine()) {
    // The common case of every frame: two opposite corners decide the result.
    const double left = rect.x();
    const double top = rect.y();
    // Added in double, which avoids the rounding of a float sum of origin and width.
    const double right = left + rect.width();
    const double bottom = top + rect.height();
    const double x1 = rc(0, 0) * left + rc(0, 1) * top + rc(0, 3);
    const double y1 = rc(1, 0) * left + rc(1, 1) * top + rc(1, 3);
    const double x2 = rc(0, 0) * right + rc(0, 1) * bottom + rc(0, 3);
    const double y2 = rc(1, 0) * right + rc(1, 1) * bottom + rc(1, 3);
    RectF result;
    // A negative scale or a quarter turn can swap the corners. With x' = -y and y' = x, a 10x20
    // rect at the origin maps its corners to (0, 0) and (-20, 10), so the result starts at (-20,
    // 0) and measures 20x10.
    result.SetByBounds(static_cast<float>(std::min(x1, x2)), static_cast<float>(std::min(y1, y2)),
                       static_cast<float>(std::max(x1, x2)), static_cast<float>(std::max(y1, y2)));
    return result;
  }
  // Any other matrix can tilt or distort the rect, so all four corners are mapped and their
  // bounding box is returned.
  return MapQuad(QuadF(rect)).BoundingBox();
}

Rect Transform::MapRect(const Rect& rect) const {
  if (IsIdentityOrIntegerTranslation()) {
    // Exact in integers, also where floats could not hold the coordinates.
    return rect + Vector2d(internal::ClampToInt(rc(0, 3)), internal::ClampToInt(rc(1, 3)));
  }
  return ToEnclosingRect(MapRect(RectF(rect)));
}

QuadF Transform::MapQuad(const QuadF& quad) const {
  return QuadF(MapPoint(quad.p1()), MapPoint(quad.p2()), MapPoint(quad.p3()), MapPoint(quad.p4()));
}

std::optional<PointF> Transform::InverseMapPoint(const PointF& point) const {
  Transform inverse;
  // The check matters because a failed inversion leaves the identity, which would return the input
  // point as if it were the answer.
  if (!GetInverse(&inverse)) return std::nullopt;
  return inverse.MapPoint(point);
}

bool Transform::ApproximatelyEqual(const Transform& other, double tolerance) const {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      // Written as a negated <= so that NaN counts as different. Equal infinities also differ,
      // because their difference is NaN.
      if (!(std::abs(rc(row, col) - other.rc(row, col)) <= tolerance)) return false;
    }
  }
  return true;
}

std::string Transform::ToString() const {
  std::string text;
  for (int row = 0; row < 4; ++row) {
    char line[160];
    // Four decimals are for reading only: an element of 0.00001 prints as +0.0000.
    std::snprintf(line, sizeof(line), "[ %+0.4f %+0.4f %+0.4f %+0.4f ]\n", rc(row, 0), rc(row, 1),
                  rc(row, 2), rc(row, 3));
    text += line;
  }
  return text;
}

}  // namespace gfx
