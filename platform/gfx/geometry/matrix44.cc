#include "platform/gfx/geometry/matrix44.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace gfx {

bool Matrix44::IsIdentity() const {
  // Every element is compared, with no early exit: most matrices asked are the identity, which
  // an early exit would not shorten. As with ==, -0 equals 0 and NaN equals nothing.
  const Pair one_zero = {1, 0};
  const Pair zero_one = {0, 1};
  const Pair zeros = {0, 0};
  const PairMask equal = (PairAt(m_, 0) == one_zero) & (PairAt(m_, 2) == zeros) &
                         (PairAt(m_, 4) == zero_one) & (PairAt(m_, 6) == zeros) &
                         (PairAt(m_, 8) == zeros) & (PairAt(m_, 10) == one_zero) &
                         (PairAt(m_, 12) == zeros) & (PairAt(m_, 14) == zero_one);
  return AllOf(equal);
}

bool Matrix44::IsScaleOrTranslation() const {
  // Off the diagonal of the first three columns, every element is 0; the diagonal (elements 0,
  // 5 and 10) and the translation column may hold anything.
  const Pair zeros = {0, 0};
  const PairMask first = {-1, 0};
  const PairMask second = {0, -1};
  const PairMask zero_off_diagonal = ((PairAt(m_, 0) == zeros) | first) & (PairAt(m_, 2) == zeros) &
                                     ((PairAt(m_, 4) == zeros) | second) &
                                     (PairAt(m_, 6) == zeros) & (PairAt(m_, 8) == zeros) &
                                     ((PairAt(m_, 10) == zeros) | first);
  return AllOf(zero_off_diagonal) && m_[15] == 1;
}

void Matrix44::asColMajorf(float out[16]) const {
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(m_[i]);
}

void Matrix44::setColMajorf(const float in[16]) {
  for (int i = 0; i < 16; ++i) m_[i] = in[i];
}

void Matrix44::SetConcat(const Matrix44& a, const Matrix44& b) {
  // Each column of the result is a's columns scaled by that column of b and summed: whole
  // columns at a time, which vectorises. Every element still sums its four products in the
  // order k = 0 to 3, so the result is the same as element by element.
  double result[16];
  for (int col = 0; col < 4; ++col) {
    double sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const double scale = b.m_[col * 4 + k];
      for (int row = 0; row < 4; ++row) sum[row] += a.m_[k * 4 + row] * scale;
    }
    for (int row = 0; row < 4; ++row) result[col * 4 + row] = sum[row];
  }
  for (int i = 0; i < 16; ++i) m_[i] = result[i];
}

// Inverse by cofactors, sharing the 2x2 minors of the top and bottom row pairs.
namespace {

struct Minors {
  double s[6];  // 2x2 minors of rows 0 and 1
  double c[6];  // 2x2 minors of rows 2 and 3
};

Minors ComputeMinors(const Matrix44& m) {
  auto minor = [&m](int r0, int r1, int c0, int c1) {
    return m.rc(r0, c0) * m.rc(r1, c1) - m.rc(r0, c1) * m.rc(r1, c0);
  };
  return {{minor(0, 1, 0, 1), minor(0, 1, 0, 2), minor(0, 1, 0, 3), minor(0, 1, 1, 2),
           minor(0, 1, 1, 3), minor(0, 1, 2, 3)},
          {minor(2, 3, 0, 1), minor(2, 3, 0, 2), minor(2, 3, 0, 3), minor(2, 3, 1, 2),
           minor(2, 3, 1, 3), minor(2, 3, 2, 3)}};
}

double DeterminantFromMinors(const Minors& n) {
  return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
         n.s[5] * n.c[0];
}

}  // namespace

double Matrix44::Determinant() const { return DeterminantFromMinors(ComputeMinors(*this)); }

bool Matrix44::GetInverse(Matrix44* out) const {
  const Minors n = ComputeMinors(*this);
  const double det = DeterminantFromMinors(n);
  if (det == 0 || !std::isfinite(det)) return false;
  const double inv = 1.0 / det;
  const auto& s = n.s;
  const auto& c = n.c;
  auto a = [this](int row, int col) { return rc(row, col); };
  Matrix44 result;
  result.set_rc(0, 0, (a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3]) * inv);
  result.set_rc(0, 1, (-a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3]) * inv);
  result.set_rc(0, 2, (a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3]) * inv);
  result.set_rc(0, 3, (-a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3]) * inv);
  result.set_rc(1, 0, (-a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1]) * inv);
  result.set_rc(1, 1, (a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1]) * inv);
  result.set_rc(1, 2, (-a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1]) * inv);
  result.set_rc(1, 3, (a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1]) * inv);
  result.set_rc(2, 0, (a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0]) * inv);
  result.set_rc(2, 1, (-a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0]) * inv);
  result.set_rc(2, 2, (a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0]) * inv);
  result.set_rc(2, 3, (-a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0]) * inv);
  result.set_rc(3, 0, (-a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0]) * inv);
  result.set_rc(3, 1, (a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0]) * inv);
  result.set_rc(3, 2, (-a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0]) * inv);
  result.set_rc(3, 3, (a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0]) * inv);
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(result.m_[i])) return false;
  }
  *out = result;
  return true;
}

void Matrix44::Transpose() {
  for (int row = 0; row < 4; ++row) {
    for (int col = row + 1; col < 4; ++col) std::swap(m_[col * 4 + row], m_[row * 4 + col]);
  }
}

void Matrix44::MapVector4(const double in[4], double out[4]) const {
  double result[4];
  for (int row = 0; row < 4; ++row) {
    result[row] = rc(row, 0) * in[0] + rc(row, 1) * in[1] + rc(row, 2) * in[2] + rc(row, 3) * in[3];
  }
  for (int i = 0; i < 4; ++i) out[i] = result[i];
}

}  // namespace gfx
