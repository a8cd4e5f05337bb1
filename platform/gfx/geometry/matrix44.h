#ifndef PLATFORM_GFX_GEOMETRY_MATRIX44_H_
#define PLATFORM_GFX_GEOMETRY_MATRIX44_H_

#include <cstring>

#include "platform/base/platform_export.h"

namespace gfx {

// A 4x4 matrix of doubles stored column by column. Points are column vectors: the matrix
// product A * B maps through B first.
class LOOM_PLATFORM_EXPORT Matrix44 {
 public:
  constexpr Matrix44() = default;

  // Element at `row`, `col` (both 0 to 3).
  constexpr double rc(int row, int col) const { return m_[col * 4 + row]; }
  constexpr void set_rc(int row, int col, double value) { m_[col * 4 + row] = value; }

  bool IsIdentity() const;
  // Nothing but scales on the diagonal and a translation: no rotation, skew or perspective.
  bool IsScaleOrTranslation() const;
  // Nothing but a translation, if any. Inline: asked for every state a frame copies.
  bool IsIdentityOrTranslation() const {
    // The first three columns are the identity's; the last may hold anything above its 1.
    const Pair one_zero = {1, 0};
    const Pair zero_one = {0, 1};
    const Pair zeros = {0, 0};
    const PairMask equal = (PairAt(m_, 0) == one_zero) & (PairAt(m_, 2) == zeros) &
                           (PairAt(m_, 4) == zero_one) & (PairAt(m_, 6) == zeros) &
                           (PairAt(m_, 8) == zeros) & (PairAt(m_, 10) == one_zero);
    return AllOf(equal) && m_[15] == 1;
  }

  // The 16 elements as floats, column by column (the layout of GL uniforms and of the wire).
  void asColMajorf(float out[16]) const;
  void setColMajorf(const float in[16]);

  // This becomes a * b; either argument may be this matrix.
  void SetConcat(const Matrix44& a, const Matrix44& b);
  void PreConcat(const Matrix44& m) { SetConcat(*this, m); }
  void PostConcat(const Matrix44& m) { SetConcat(m, *this); }

  double Determinant() const;
  // Writes the inverse and returns true when the matrix is invertible and the inverse finite;
  // otherwise leaves `out` alone and returns false.
  bool GetInverse(Matrix44* out) const;
  void Transpose();

  // out = this * in, for a homogeneous column vector; `out` may alias `in`.
  void MapVector4(const double in[4], double out[4]) const;

  friend bool operator==(const Matrix44&, const Matrix44&) = default;

 private:
  // Two elements compared at once; each lane of a comparison is all ones where it holds. The
  // compiler left the element-by-element loops scalar, and these run for every transform drawn.
  using Pair = double __attribute__((vector_size(16)));
  using PairMask = decltype(Pair() == Pair());

  static Pair PairAt(const double* m, int i) {
    Pair pair;
    std::memcpy(&pair, m + i, sizeof(pair));
    return pair;
  }
  static bool AllOf(PairMask mask) { return mask[0] && mask[1]; }

  double m_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_MATRIX44_H_
