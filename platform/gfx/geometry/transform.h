#ifndef PLATFORM_GFX_GEOMETRY_TRANSFORM_H_
#define PLATFORM_GFX_GEOMETRY_TRANSFORM_H_

#include <optional>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/decomposed_transform.h"
#include "platform/gfx/geometry/matrix44.h"
#include "platform/gfx/geometry/point3_f.h"
#include "platform/gfx/geometry/point_f.h"
#include "platform/gfx/geometry/quad_f.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/geometry/rect_f.h"
#include "platform/gfx/geometry/vector2d_f.h"
#include "platform/gfx/geometry/vector3d_f.h"

namespace gfx {

// A 4x4 transform of column vectors. The product first * second maps through second, then
// first. Translate, Scale, Rotate*, Skew and ApplyPerspectiveDepth act in the local space
// (they multiply on the right); the Post* operations act after the existing transform.
class LOOM_PLATFORM_EXPORT Transform {
 public:
  constexpr Transform() = default;

  // The 16 elements given row by row, as they read on paper.
  static Transform RowMajor(double r0c0, double r0c1, double r0c2, double r0c3, double r1c0,
                            double r1c1, double r1c2, double r1c3, double r2c0, double r2c1,
                            double r2c2, double r2c3, double r3c0, double r3c1, double r3c2,
                            double r3c3);
  // The 16 elements as floats, column by column (the wire and GL layout).
  static Transform ColMajorF(const float elements[16]);
  // The 2-D affine map x' = a x + c y + e, y' = b x + d y + f.
  static Transform Affine(double a, double b, double c, double d, double e, double f);
  static Transform MakeTranslation(float x, float y);
  static Transform MakeScale(float x_scale, float y_scale);
  static Transform MakeScale(float scale) { return MakeScale(scale, scale); }
  static Transform Compose(const DecomposedTransform& decomposed);

  const Matrix44& matrix() const { return matrix_; }
  double rc(int row, int col) const { return matrix_.rc(row, col); }
  void set_rc(int row, int col, double value) { matrix_.set_rc(row, col, value); }
  void GetColMajorF(float elements[16]) const { matrix_.asColMajorf(elements); }

  void MakeIdentity() { matrix_ = Matrix44(); }
  bool IsIdentity() const { return matrix_.IsIdentity(); }
  bool IsIdentityOrTranslation() const { return matrix_.IsIdentityOrTranslation(); }
  bool IsIdentityOrIntegerTranslation() const;
  // Whether the transform only scales the axes (by any factor) and translates.
  bool IsScaleOrTranslation() const;
  bool IsPositiveScaleOrTranslation() const;
  // Whether rectangles in the z = 0 plane map to axis-aligned rectangles (possibly
  // collapsed to a line or a point).
  bool Preserves2dAxisAlignment() const;
  // As Preserves2dAxisAlignment, and rectangles keep a non-zero area in front of the viewer.
  bool NonDegeneratePreserves2dAxisAlignment() const;
  bool HasPerspective() const;
  // Whether z neither influences x, y nor is changed: the third row and column are 0 0 1 0.
  bool IsFlat() const;
  bool IsInvertible() const;
  double Determinant() const { return matrix_.Determinant(); }

  void Translate(float x, float y) { Translate3d(x, y, 0); }
  void Translate(const Vector2dF& offset) { Translate3d(offset.x(), offset.y(), 0); }
  void Translate3d(float x, float y, float z);
  void Translate3d(const Vector3dF& offset) { Translate3d(offset.x(), offset.y(), offset.z()); }
  void Scale(float x_scale, float y_scale) { Scale3d(x_scale, y_scale, 1); }
  void Scale3d(float x_scale, float y_scale, float z_scale);
  // Rotation about the z axis, from x toward y.
  void Rotate(double degrees) { RotateAboutZAxis(degrees); }
  void RotateAboutXAxis(double degrees);
  void RotateAboutYAxis(double degrees);
  void RotateAboutZAxis(double degrees);
  // Rotation about `axis` (right-handed); a zero axis leaves the transform unchanged.
  void RotateAbout(const Vector3dF& axis, double degrees);
  // x' = x + tan(angle_x) y, y' = tan(angle_y) x + y.
  void Skew(double angle_x_degrees, double angle_y_degrees);
  // A viewer at distance `depth` in front of the z = 0 plane; 0 means none.
  void ApplyPerspectiveDepth(double depth);

  void PostTranslate(float x, float y) { PostTranslate3d(x, y, 0); }
  void PostTranslate(const Vector2dF& offset) { PostTranslate3d(offset.x(), offset.y(), 0); }
  void PostTranslate3d(float x, float y, float z);
  void PostScale(float x_scale, float y_scale) { PostScale3d(x_scale, y_scale, 1); }
  void PostScale3d(float x_scale, float y_scale, float z_scale);

  // this = this * other.
  void PreConcat(const Transform& other) { matrix_.PreConcat(other.matrix_); }
  // this = other * this.
  void PostConcat(const Transform& other) { matrix_.PostConcat(other.matrix_); }
  Transform& operator*=(const Transform& other) {
    PreConcat(other);
    return *this;
  }
  friend Transform operator*(Transform lhs, const Transform& rhs) {
    lhs.PreConcat(rhs);
    return lhs;
  }

  // Writes the inverse and returns true; when there is none, writes the identity and returns
  // false.
  bool GetInverse(Transform* inverse) const;
  void Transpose() { matrix_.Transpose(); }
  // Drops everything z contributes or receives, giving a flat transform.
  void FlattenTo2d();

  Vector2dF To2dTranslation() const;
  Vector2dF To2dScale() const;

  // Mapping divides by w when w is neither 0 nor 1; points behind the viewer are not clipped.
  PointF MapPoint(const PointF& point) const;
  Point3F MapPoint(const Point3F& point) const;
  // A direction: translation and perspective do not apply.
  Vector3dF MapVector(const Vector3dF& vector) const;
  // The bounding box of the mapped corners.
  RectF MapRect(const RectF& rect) const;
  // The enclosing integer rectangle of the mapped rectangle.
  Rect MapRect(const Rect& rect) const;
  QuadF MapQuad(const QuadF& quad) const;
  std::optional<PointF> InverseMapPoint(const PointF& point) const;

  // In-place forms of the mapping above.
  void TransformPoint(PointF* point) const { *point = MapPoint(*point); }
  void TransformPoint(Point3F* point) const { *point = MapPoint(*point); }
  void TransformVector(Vector3dF* vector) const { *vector = MapVector(*vector); }
  void TransformRect(RectF* rect) const { *rect = MapRect(*rect); }

  // Parts that interpolate well; none when the matrix is singular or w of the origin is 0.
  std::optional<DecomposedTransform> Decompose() const;
  // Becomes the interpolation from `from` (progress 0) to this transform (progress 1). Returns
  // false and leaves this unchanged when either transform cannot be decomposed.
  bool Blend(const Transform& from, double progress);

  bool ApproximatelyEqual(const Transform& other, double tolerance) const;

  // Four lines "[ a b c d ]", one per row.
  std::string ToString() const;

  friend bool operator==(const Transform&, const Transform&) = default;

 private:
  // Whether points of the z = 0 plane map without perspective by scale or quarter turn and
  // translation.
  bool Is2dAxisAlignedAffine() const;

  Matrix44 matrix_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_TRANSFORM_H_
