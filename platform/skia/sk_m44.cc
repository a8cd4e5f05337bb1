/*
 * Implements 4x4 matrix construction, products, inversion and point mapping. Values live in one
 * column-major array, and rc and setRC turn a row and column into an index, so most code here does
 * not depend on that layout; the bulk copies and the product's result buffer do. Products,
 * elimination and mapping compute in double and round to float at the end.
 */
#include "platform/skia/sk_m44.h"

#include <algorithm>
#include <cmath>

SkM44::SkM44(const SkMatrix& m)
    : SkM44(m[SkMatrix::kMScaleX], m[SkMatrix::kMSkewX], 0, m[SkMatrix::kMTransX],
            m[SkMatrix::kMSkewY], m[SkMatrix::kMScaleY], 0, m[SkMatrix::kMTransY], 0, 0, 1, 0,
            m[SkMatrix::kMPersp0], m[SkMatrix::kMPersp1], 0, m[SkMatrix::kMPersp2]) {}

SkM44 SkM44::ColMajor(const float c[16]) {
  SkM44 m;
  std::copy(c, c + 16, m.m_);
  return m;
}

SkM44 SkM44::RowMajor(const float r[16]) {
  SkM44 m;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) m.setRC(row, col, r[row * 4 + col]);
  }
  return m;
}

SkM44 SkM44::Translate(float x, float y, float z) {
  return SkM44(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1);
}

SkM44 SkM44::Scale(float x, float y, float z) {
  return SkM44(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
}

void SkM44::getColMajor(float out[16]) const { std::copy(m_, m_ + 16, out); }

void SkM44::getRowMajor(float out[16]) const {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) out[row * 4 + col] = rc(row, col);
  }
}

bool SkM44::isFinite() const {
  return std::all_of(m_, m_ + 16, [](float v) { return std::isfinite(v); });
}

SkM44& SkM44::setConcat(const SkM44& a, const SkM44& b) {
  // A separate buffer, since preConcat and postConcat pass *this as an operand that must stay
  // intact until the last sum.
  float r[16];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double{a.rc(row, k)} * b.rc(k, col);
      r[col * 4 + row] = static_cast<float>(sum);
    }
  }
  std::copy(r, r + 16, m_);
  return *this;
}

bool SkM44::invert(SkM44* inverse) const {
  // Gauss-Jordan elimination with partial pivoting, in double.
  double a[4][8];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      a[row][col] = rc(row, col);
      a[row][col + 4] = row == col ? 1 : 0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row) {
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    }
    // Written as a negated comparison so that a NaN pivot is refused along with one near zero.
    if (!(std::abs(a[pivot][col]) > 1e-30)) return false;
    std::swap(a[pivot], a[col]);
    double scale = 1 / a[col][col];
    for (double& v : a[col]) v *= scale;
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      // Copied before the loop, which turns a[row][col] itself into zero.
      double factor = a[row][col];
      for (int k = 0; k < 8; ++k) a[row][k] -= factor * a[col][k];
    }
  }
  // The left half is now the identity and the right half the inverse.
  SkM44 result;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) result.setRC(row, col, static_cast<float>(a[row][col + 4]));
  }
  // A value can be finite in double yet too large for float. `inverse` is written only after this
  // check, and may be null when just the answer matters.
  if (!result.isFinite()) return false;
  if (inverse) *inverse = result;
  return true;
}

// The result is not divided by w; that is left to the caller.
SkV4 SkM44::map(float x, float y, float z, float w) const {
  float out[4];
  for (int row = 0; row < 4; ++row) {
    out[row] = static_cast<float>(double{rc(row, 0)} * x + double{rc(row, 1)} * y +
                                  double{rc(row, 2)} * z + double{rc(row, 3)} * w);
  }
  return {out[0], out[1], out[2], out[3]};
}

// Undoes the constructor from SkMatrix: index 3 here is the third row or column there.
SkMatrix SkM44::asM33() const {
  return SkMatrix::MakeAll(rc(0, 0), rc(0, 1), rc(0, 3), rc(1, 0), rc(1, 1), rc(1, 3), rc(3, 0),
                           rc(3, 1), rc(3, 3));
}
