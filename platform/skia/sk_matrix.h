#ifndef PLATFORM_SKIA_SK_MATRIX_H_
#define PLATFORM_SKIA_SK_MATRIX_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/skia/sk_point.h"
#include "platform/skia/sk_rect.h"

// A 3x3 matrix for 2-D points, row-major: x' = (sx*x + kx*y + tx) / w, y' = (ky*x + sy*y + ty)
// / w, w = p0*x + p1*y + p2. "Pre" operations apply before the existing matrix (to the points
// first), "post" operations after it.
class LOOM_PLATFORM_EXPORT SkMatrix {
 public:
  static constexpr int kMScaleX = 0;
  static constexpr int kMSkewX = 1;
  static constexpr int kMTransX = 2;
  static constexpr int kMSkewY = 3;
  static constexpr int kMScaleY = 4;
  static constexpr int kMTransY = 5;
  static constexpr int kMPersp0 = 6;
  static constexpr int kMPersp1 = 7;
  static constexpr int kMPersp2 = 8;

  enum TypeMask {
    kIdentity_Mask = 0,
    kTranslate_Mask = 0x01,
    kScale_Mask = 0x02,
    kAffine_Mask = 0x04,
    kPerspective_Mask = 0x08,
  };

  enum ScaleToFit { kFill_ScaleToFit, kStart_ScaleToFit, kCenter_ScaleToFit, kEnd_ScaleToFit };

  constexpr SkMatrix() = default;

  static const SkMatrix& I();
  static SkMatrix Translate(float dx, float dy);
  static SkMatrix Scale(float sx, float sy);
  static SkMatrix MakeAll(float scale_x, float skew_x, float trans_x, float skew_y, float scale_y,
                          float trans_y, float persp0, float persp1, float persp2);
  static SkMatrix RectToRect(const SkRect& src, const SkRect& dst,
                             ScaleToFit fit = kFill_ScaleToFit);
  static SkMatrix MakeRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit fit) {
    return RectToRect(src, dst, fit);
  }
  static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b);

  float get(int index) const { return m_[index]; }
  float operator[](int index) const { return m_[index]; }
  void set(int index, float value) { m_[index] = value; }
  float getScaleX() const { return m_[kMScaleX]; }
  float getScaleY() const { return m_[kMScaleY]; }
  float getSkewX() const { return m_[kMSkewX]; }
  float getSkewY() const { return m_[kMSkewY]; }
  float getTranslateX() const { return m_[kMTransX]; }
  float getTranslateY() const { return m_[kMTransY]; }
  float getPerspX() const { return m_[kMPersp0]; }
  float getPerspY() const { return m_[kMPersp1]; }
  // The nine values in index order.
  void get9(float buffer[9]) const;
  void set9(const float buffer[9]);

  TypeMask getType() const;
  bool isIdentity() const { return getType() == kIdentity_Mask; }
  bool isTranslate() const { return (getType() & ~kTranslate_Mask) == 0; }
  bool isScaleTranslate() const { return (getType() & ~(kScale_Mask | kTranslate_Mask)) == 0; }
  bool hasPerspective() const {
    return m_[kMPersp0] != 0 || m_[kMPersp1] != 0 || m_[kMPersp2] != 1;
  }
  // Whether axis-aligned rectangles map to axis-aligned rectangles.
  bool rectStaysRect() const;
  bool preservesAxisAlignment() const { return rectStaysRect(); }
  bool isFinite() const;

  SkMatrix& reset();
  SkMatrix& setIdentity() { return reset(); }
  SkMatrix& setAll(float scale_x, float skew_x, float trans_x, float skew_y, float scale_y,
                   float trans_y, float persp0, float persp1, float persp2);
  SkMatrix& setTranslate(float dx, float dy);
  SkMatrix& setScale(float sx, float sy);
  SkMatrix& setScaleTranslate(float sx, float sy, float tx, float ty);
  SkMatrix& setConcat(const SkMatrix& a, const SkMatrix& b);
  SkMatrix& preTranslate(float dx, float dy);
  SkMatrix& preScale(float sx, float sy);
  SkMatrix& preConcat(const SkMatrix& other);
  SkMatrix& postTranslate(float dx, float dy);
  SkMatrix& postScale(float sx, float sy);
  SkMatrix& postConcat(const SkMatrix& other);
  // Maps `src` onto `dst`; kFill_ScaleToFit scales each axis independently. Returns false (and
  // becomes the zero matrix's reset form) when `src` is empty.
  bool setRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit fit);

  // Writes the inverse and returns true, or returns false when the matrix is singular or not
  // finite (leaving `inverse` unchanged).
  [[nodiscard]] bool invert(SkMatrix* inverse) const;

  SkPoint mapXY(float x, float y) const;
  SkPoint mapPoint(SkPoint point) const { return mapXY(point.fX, point.fY); }
  void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
  void mapPoints(SkPoint points[], int count) const { mapPoints(points, points, count); }
  // Maps the vector without translation.
  SkVector mapVector(float dx, float dy) const;
  // Writes the bounds of the mapped rectangle; returns whether the result is exact (the matrix
  // keeps rectangles rectangles).
  bool mapRect(SkRect* dst, const SkRect& src) const;
  bool mapRect(SkRect* rect) const { return mapRect(rect, *rect); }
  SkRect mapRect(const SkRect& src) const {
    SkRect dst;
    mapRect(&dst, src);
    return dst;
  }
  // The four corners of `rect`, mapped, in the order top-left, top-right, bottom-right,
  // bottom-left.
  void mapRectToQuad(SkPoint dst[4], const SkRect& rect) const;

  friend bool operator==(const SkMatrix&, const SkMatrix&) = default;

 private:
  float m_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

#endif  // PLATFORM_SKIA_SK_MATRIX_H_
