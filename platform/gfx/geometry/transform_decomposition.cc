// Decomposition into perspective * translate * rotate * skew * scale, its inverse and blending.
#include <cmath>

#include "platform/gfx/geometry/transform.h"

namespace gfx {
namespace {

// Holds doubles, the type rc() returns, so the Gram-Schmidt steps in Decompose never round through
// float.
struct Vec3 {
  double v[3];
};

double Dot(const Vec3& a, const Vec3& b) {
  return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// Right-handed: x cross y gives z. Decompose relies on that sign, because r0 . (r1 x r2) is the
// determinant of the three columns and is negative for a mirrored basis.
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
           a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

// a - scale * b.
Vec3 SubtractScaled(const Vec3& a, const Vec3& b, double scale) {
  return {{a.v[0] - scale * b.v[0], a.v[1] - scale * b.v[1], a.v[2] - scale * b.v[2]}};
}

Vec3 Scaled(const Vec3& a, double scale) {
  return {{a.v[0] * scale, a.v[1] * scale, a.v[2] * scale}};
}

// The unit quaternion of a rotation matrix whose columns are `r`; the branch on the largest
// diagonal term keeps the division away from zero.
Quaternion QuaternionFromRotation(const Vec3 (&r)[3]) {
  auto m = [&r](int row, int col) { return r[col].v[row]; };
  const double trace = m(0, 0) + m(1, 1) + m(2, 2);
  // For a rotation, trace + 1 equals 4 w^2, so w is above one half here and s stays bounded. The
  // identity has trace 3, which gives s = 0.25 and w = 0.25 / 0.25 = 1.
  if (trace > 0) {
    const double s = 0.5 / std::sqrt(trace + 1);
    return Quaternion((m(2, 1) - m(1, 2)) * s, (m(0, 2) - m(2, 0)) * s, (m(1, 0) - m(0, 1)) * s,
                      0.25 / s);
  }
  // With the trace at or below 0, w^2 is at most 1/4, so the largest of x^2, y^2 and z^2 is at
  // least 1/4 and s, four times that component, is at least 2. A half turn about z has the
  // diagonal -1, -1, 1 and reaches the last case with s = 4 and z = 1.
  if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    const double s = 2 * std::sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
    return Quaternion(0.25 * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s,
                      (m(2, 1) - m(1, 2)) / s);
  }
  if (m(1, 1) > m(2, 2)) {
    const double s = 2 * std::sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
    return Quaternion((m(0, 1) + m(1, 0)) / s, 0.25 * s, (m(1, 2) + m(2, 1)) / s,
                      (m(0, 2) - m(2, 0)) / s);
  }
  const double s = 2 * std::sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
  return Quaternion((m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25 * s,
                    (m(1, 0) - m(0, 1)) / s);
}

// Expects a unit quaternion, as nothing is normalised here. Every term is a product of two
// components, so q and -q give the same matrix.
Transform RotationFromQuaternion(const Quaternion& q) {
  const double x = q.x();
  const double y = q.y();
  const double z = q.z();
  const double w = q.w();
  return Transform::RowMajor(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0,
                             2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0,
                             2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0,
                             0, 0, 0, 1);
}

}  // namespace

std::optional<DecomposedTransform> Transform::Decompose() const {
  const double w = rc(3, 3);
  // The division by w below needs a finite, non-zero value. It also means a matrix comes back from
  // Compose scaled to w = 1, not with its original w.
  if (w == 0 || !std::isfinite(w)) return std::nullopt;
  Transform normalized;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) normalized.set_rc(row, col, rc(row, col) / w);
  }

  // The affine part: the normalised matrix with its bottom row made 0 0 0 1.
  Transform affine = normalized;
  for (int col = 0; col < 3; ++col) affine.set_rc(3, col, 0);
  affine.set_rc(3, 3, 1);
  Transform affine_inverse;
  // Failure here means the linear part is singular. Returning early keeps zero-length columns away
  // from the divisions by scale below.
  if (!affine.GetInverse(&affine_inverse)) return std::nullopt;

  DecomposedTransform out;
  // perspective * affine == normalized, so the perspective row is the bottom row of
  // normalized * affine^-1.
  for (int col = 0; col < 4; ++col) {
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += normalized.rc(3, k) * affine_inverse.rc(k, col);
    out.perspective[col] = sum;
  }
  for (int i = 0; i < 3; ++i) out.translate[i] = normalized.rc(i, 3);

  // Gram-Schmidt on the columns of the linear part: columns = rotation * skew * scale.
  Vec3 c[3];
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) c[col].v[row] = normalized.rc(row, col);
  }
  Vec3 r[3];
  out.scale[0] = std::sqrt(Dot(c[0], c[0]));
  r[0] = Scaled(c[0], 1 / out.scale[0]);
  // Column 1 equals scale[1] * (skew[0] * r[0] + r[1]), so the projection must still be divided by
  // scale[1], known only after the subtraction. For columns (2, 0, 0) and (3, 4, 0), the
  // projection is 3, the rest is (0, 4, 0), scale[1] is 4 and skew[0] ends as 0.75.
  out.skew[0] = Dot(r[0], c[1]);
  Vec3 c1 = SubtractScaled(c[1], r[0], out.skew[0]);
  out.scale[1] = std::sqrt(Dot(c1, c1));
  r[1] = Scaled(c1, 1 / out.scale[1]);
  out.skew[0] /= out.scale[1];
  out.skew[1] = Dot(r[0], c[2]);
  Vec3 c2 = SubtractScaled(c[2], r[0], out.skew[1]);
  out.skew[2] = Dot(r[1], c2);
  c2 = SubtractScaled(c2, r[1], out.skew[2]);
  out.scale[2] = std::sqrt(Dot(c2, c2));
  r[2] = Scaled(c2, 1 / out.scale[2]);
  out.skew[1] /= out.scale[2];
  out.skew[2] /= out.scale[2];

  // A reflection: negating every column and every scale keeps the product and leaves a proper
  // rotation.
  if (Dot(r[0], Cross(r[1], r[2])) < 0) {
    for (int i = 0; i < 3; ++i) {
      out.scale[i] = -out.scale[i];
      r[i] = Scaled(r[i], -1);
    }
  }
  out.quaternion = QuaternionFromRotation(r);
  return out;
}

// Each PreConcat multiplies on the right, so a point is scaled first and meets the perspective row
// last. This order has to mirror the factorisation in Decompose, or the parts no longer describe
// the same matrix.
Transform Transform::Compose(const DecomposedTransform& decomposed) {
  Transform result;
  for (int col = 0; col < 4; ++col) result.set_rc(3, col, decomposed.perspective[col]);
  // The translation in double: Translate3d takes floats and would round what Decompose found.
  result.PreConcat(RowMajor(1, 0, 0, decomposed.translate[0],  //
                            0, 1, 0, decomposed.translate[1],  //
                            0, 0, 1, decomposed.translate[2],  //
                            0, 0, 0, 1));
  result.PreConcat(RotationFromQuaternion(decomposed.quaternion));
  result.PreConcat(RowMajor(1, decomposed.skew[0], decomposed.skew[1], 0,  //
                            0, 1, decomposed.skew[2], 0,                   //
                            0, 0, 1, 0,                                    //
                            0, 0, 0, 1));
  result.PreConcat(RowMajor(decomposed.scale[0], 0, 0, 0,  //
                            0, decomposed.scale[1], 0, 0,  //
                            0, 0, decomposed.scale[2], 0,  //
                            0, 0, 0, 1));
  return result;
}

bool Transform::Blend(const Transform& from, double progress) {
  // Both sets of parts are taken before anything is written, so a failure leaves this transform
  // intact and `from` may even be this same object.
  const std::optional<DecomposedTransform> to_parts = Decompose();
  const std::optional<DecomposedTransform> from_parts = from.Decompose();
  if (!to_parts || !from_parts) return false;
  *this = Compose(BlendDecomposedTransforms(*to_parts, *from_parts, progress));
  return true;
}

}  // namespace gfx
