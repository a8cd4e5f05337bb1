/*
 * Implements the 3x3 matrix: setting, classifying, combining, inverting and mapping. No type is
 * cached, so getType and hasPerspective read the current values on each call and direct writes
 * through set cannot leave them stale. The pre and post operations meet in setConcat, which
 * differs only in operand order for them. Points go through mapXY, and rectangles through their
 * four mapped corners. Products, inverses and mapped points are computed in double and rounded to
 * float at the end.
 */
#include "platform/skia/sk_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const SkMatrix& SkMatrix::I() {
  // Static storage keeps the returned reference valid after the call.
  static constexpr SkMatrix kIdentity;
  return kIdentity;
}

SkMatrix SkMatrix::Translate(float dx, float dy) { return SkMatrix().setTranslate(dx, dy); }

SkMatrix SkMatrix::Scale(float sx, float sy) { return SkMatrix().setScale(sx, sy); }

SkMatrix SkMatrix::MakeAll(float scale_x, float skew_x, float trans_x, float skew_y, float scale_y,
                           float trans_y, float persp0, float persp1, float persp2) {
  SkMatrix m;
  m.setAll(scale_x, skew_x, trans_x, skew_y, scale_y, trans_y, persp0, persp1, persp2);
  return m;
}

SkMatrix SkMatrix::RectToRect(const SkRect& src, const SkRect& dst, ScaleToFit fit) {
  SkMatrix m;
  m.setRectToRect(src, dst, fit);
  return m;
}

SkMatrix SkMatrix::Concat(const SkMatrix& a, const SkMatrix& b) {
  SkMatrix m;
  m.setConcat(a, b);
  return m;
}

void SkMatrix::get9(float buffer[9]) const { std::copy(m_, m_ + 9, buffer); }

// A fixed-size copy the compiler inlines: matrices are set for every quad.
void SkMatrix::set9(const float buffer[9]) { std::memcpy(m_, buffer, sizeof(m_)); }

SkMatrix::TypeMask SkMatrix::getType() const {
  // Perspective is reported alone, without the other bits, so isTranslate and isScaleTranslate are
  // false for such a matrix even if it also translates.
  if (m_[kMPersp0] != 0 || m_[kMPersp1] != 0 || m_[kMPersp2] != 1) return kPerspective_Mask;
  int mask = 0;
  if (m_[kMTransX] != 0 || m_[kMTransY] != 0) mask |= kTranslate_Mask;
  if (m_[kMScaleX] != 1 || m_[kMScaleY] != 1) mask |= kScale_Mask;
  if (m_[kMSkewX] != 0 || m_[kMSkewY] != 0) mask |= kAffine_Mask;
  return static_cast<TypeMask>(mask);
}

// Either both axes scale or both swap, as in a quarter turn with scales 0 and skews -1 and 1. A
// zero scale such as Scale(0, 1) fits neither case, as it flattens rectangles.
bool SkMatrix::rectStaysRect() const {
  if (hasPerspective()) return false;
  bool scales = m_[kMScaleX] != 0 && m_[kMScaleY] != 0 && m_[kMSkewX] == 0 && m_[kMSkewY] == 0;
  bool swaps = m_[kMScaleX] == 0 && m_[kMScaleY] == 0 && m_[kMSkewX] != 0 && m_[kMSkewY] != 0;
  return scales || swaps;
}

bool SkMatrix::isFinite() const {
  return std::all_of(m_, m_ + 9, [](float v) { return std::isfinite(v); });
}

SkMatrix& SkMatrix::reset() {
  *this = SkMatrix();
  return *this;
}

SkMatrix& SkMatrix::setAll(float scale_x, float skew_x, float trans_x, float skew_y, float scale_y,
                           float trans_y, float persp0, float persp1, float persp2) {
  const float values[9] = {scale_x, skew_x, trans_x, skew_y, scale_y, trans_y, persp0, persp1, persp2};
  set9(values);
  return *this;
}

SkMatrix& SkMatrix::setTranslate(float dx, float dy) { return setAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }

SkMatrix& SkMatrix::setScale(float sx, float sy) { return setAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }

SkMatrix& SkMatrix::setScaleTranslate(float sx, float sy, float tx, float ty) {
  return setAll(sx, 0, tx, 0, sy, ty, 0, 0, 1);
}

namespace {

// The offsets m[2] and m[5] are not examined, so infinite or NaN ones pass too. A -0 compares
// equal to 0 and passes as well.
bool IsTranslateOnly(const float m[9]) {
  return m[0] == 1 && m[1] == 0 && m[3] == 0 && m[4] == 1 && m[6] == 0 && m[7] == 0 && m[8] == 1;
}

}  // namespace

// An infinite value in `a` times a zero of `b` gives NaN, which the shortcut would miss; that is
// why it demands a finite `a`, while others take the full sums.
SkMatrix& SkMatrix::setConcat(const SkMatrix& a, const SkMatrix& b) {
  // Most quads are placed by a translation. With `a` finite, its values times b's zeros and
  // ones leave the sums below as they are, bit for bit (a -0 alone becomes +0).
  if (IsTranslateOnly(b.m_) && a.isFinite()) {
    // Results wait in a local buffer because `a` or `b` may be this matrix, and later rows still
    // read both.
    float r[9];
    for (int row = 0; row < 3; ++row) {
      const float* in = a.m_ + row * 3;
      // The full sum starts from +0, so it turns -0 into +0; adding 0.0f does the same here.
      r[row * 3] = in[0] + 0.0f;
      r[row * 3 + 1] = in[1] + 0.0f;
      double sum = 0;
      sum += double{in[0]} * b.m_[2];
      sum += double{in[1]} * b.m_[5];
      // The factor b.m_[8] is 1 and is left out. The order of additions matches dot below, so
      // rounding agrees.
      sum += double{in[2]};
      r[row * 3 + 2] = static_cast<float>(sum);
    }
    set9(r);
    return *this;
  }
  // Written out, as every quad's matrix is one of these: the sums are those of a loop, in order.
  const auto dot = [&a, &b](int row, int col) {
    double sum = 0;
    sum += double{a.m_[row * 3]} * b.m_[col];
    sum += double{a.m_[row * 3 + 1]} * b.m_[3 + col];
    sum += double{a.m_[row * 3 + 2]} * b.m_[6 + col];
    return static_cast<float>(sum);
  };
  const float r[9] = {dot(0, 0), dot(0, 1), dot(0, 2), dot(1, 0), dot(1, 1),
                      dot(1, 2), dot(2, 0), dot(2, 1), dot(2, 2)};
  set9(r);
  return *this;
}

SkMatrix& SkMatrix::preTranslate(float dx, float dy) { return preConcat(Translate(dx, dy)); }

SkMatrix& SkMatrix::preScale(float sx, float sy) { return preConcat(Scale(sx, sy)); }

// `other` becomes the right-hand factor and so acts on points first; postConcat swaps the
// operands.
SkMatrix& SkMatrix::preConcat(const SkMatrix& other) { return setConcat(*this, other); }

SkMatrix& SkMatrix::postTranslate(float dx, float dy) { return postConcat(Translate(dx, dy)); }

SkMatrix& SkMatrix::postScale(float sx, float sy) { return postConcat(Scale(sx, sy)); }

SkMatrix& SkMatrix::postConcat(const SkMatrix& other) { return setConcat(other, *this); }

// An empty `src` is ruled out before its sides are used as divisors. An empty `dst` gives the same
// matrix, which sends every point to the origin, but returns true.
bool SkMatrix::setRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit fit) {
  if (src.isEmpty()) {
    setAll(0, 0, 0, 0, 0, 0, 0, 0, 1);
    return false;
  }
  if (dst.isEmpty()) {
    setAll(0, 0, 0, 0, 0, 0, 0, 0, 1);
    return true;
  }
  float sx = dst.width() / src.width();
  float sy = dst.height() / src.height();
  float tx = dst.fLeft - src.fLeft * sx;
  float ty = dst.fTop - src.fTop * sy;
  if (fit != kFill_ScaleToFit) {
    // The smaller scale fits both axes, and `share` places the leftover space before the content.
    // For 2x4 into 8x8, both at the origin and centered, s = min(4, 2) = 2, free_x = 4 and tx = 2.
    float s = std::min(sx, sy);
    float free_x = dst.width() - src.width() * s;
    float free_y = dst.height() - src.height() * s;
    float share = fit == kStart_ScaleToFit ? 0 : fit == kCenter_ScaleToFit ? 0.5f : 1;
    sx = sy = s;
    tx = dst.fLeft + free_x * share - src.fLeft * s;
    ty = dst.fTop + free_y * share - src.fTop * s;
  }
  setScaleTranslate(sx, sy, tx, ty);
  return true;
}

bool SkMatrix::invert(SkMatrix* inverse) const {
  const float* m = m_;
  // Copied to locals, so `inverse` may be this matrix.
  double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  double c00 = e * i - f * h;
  double c01 = c * h - b * i;
  double c02 = b * f - c * e;
  // These three cofactors also serve as the first row of the inverse before division by the
  // determinant.
  double det = a * c00 + d * c01 + g * c02;
  if (!std::isfinite(det) || det == 0 || std::abs(det) < 1e-30) return false;
  double inv = 1 / det;
  double r[9] = {c00, c01, c02, f * g - d * i, a * i - c * g, c * d - a * f,
                 d * h - e * g, b * g - a * h, a * e - b * d};
  float out[9];
  for (int k = 0; k < 9; ++k) {
    out[k] = static_cast<float>(r[k] * inv);
    // Catches results too large for float before anything is written to `inverse`.
    if (!std::isfinite(out[k])) return false;
  }
  // Rounding could leave the last value slightly off 1, and hasPerspective would then be true for
  // the inverse of an affine matrix.
  if (!hasPerspective()) {
    out[kMPersp0] = 0;
    out[kMPersp1] = 0;
    out[kMPersp2] = 1;
  }
  if (inverse) inverse->set9(out);
  return true;
}

SkPoint SkMatrix::mapXY(float x, float y) const {
  double px = double{m_[0]} * x + double{m_[1]} * y + m_[2];
  double py = double{m_[3]} * x + double{m_[4]} * y + m_[5];
  if (hasPerspective()) {
    double w = double{m_[6]} * x + double{m_[7]} * y + m_[8];
    // With w = 0 the point is left undivided, which avoids infinities from 1 / 0.
    if (w != 0) w = 1 / w;
    px *= w;
    py *= w;
  }
  return {static_cast<float>(px), static_cast<float>(py)};
}

// Each point is read before its slot is written, so `dst` may equal `src`, as the in-place
// overload needs.
void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const {
  for (int i = 0; i < count; ++i) dst[i] = mapXY(src[i].fX, src[i].fY);
}

// Subtracting the mapped origin cancels the translation. Under perspective the result holds for a
// vector starting at the origin only.
SkVector SkMatrix::mapVector(float dx, float dy) const {
  SkPoint origin = mapXY(0, 0);
  SkPoint moved = mapXY(dx, dy);
  return moved - origin;
}

void SkMatrix::mapRectToQuad(SkPoint dst[4], const SkRect& rect) const {
  if (!hasPerspective()) {
    // mapXY's sums, inline: rectangles of every quad and clip come through here.
    const auto map = [this](float x, float y) {
      const double px = double{m_[0]} * x + double{m_[1]} * y + m_[2];
      const double py = double{m_[3]} * x + double{m_[4]} * y + m_[5];
      return SkPoint{static_cast<float>(px), static_cast<float>(py)};
    };
    dst[0] = map(rect.fLeft, rect.fTop);
    dst[1] = map(rect.fRight, rect.fTop);
    dst[2] = map(rect.fRight, rect.fBottom);
    dst[3] = map(rect.fLeft, rect.fBottom);
    return;
  }
  // Each corner has its own w here, so mapXY does the division.
  dst[0] = mapXY(rect.fLeft, rect.fTop);
  dst[1] = mapXY(rect.fRight, rect.fTop);
  dst[2] = mapXY(rect.fRight, rect.fBottom);
  dst[3] = mapXY(rect.fLeft, rect.fBottom);
}

// The corners are computed before `dst` is written, so `dst` may point to `src`. After a 45 degree
// turn the bounds are larger than the mapped shape, and the result is false.
bool SkMatrix::mapRect(SkRect* dst, const SkRect& src) const {
  SkPoint quad[4];
  mapRectToQuad(quad, src.makeSorted());
  dst->setBounds(quad, 4);
  return rectStaysRect();
}
