#ifndef PLATFORM_SKIA_SK_M44_H_
#define PLATFORM_SKIA_SK_M44_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_matrix.h"

struct SkV4 {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
  friend bool operator==(const SkV4&, const SkV4&) = default;
};

// A 4x4 matrix stored column by column; the constructor with sixteen values takes them row by
// row, as they are written on paper.
class LOOM_PLATFORM_EXPORT SkM44 {
 public:
  constexpr SkM44() = default;
  constexpr SkM44(float m0, float m4, float m8, float m12, float m1, float m5, float m9, float m13,
                  float m2, float m6, float m10, float m14, float m3, float m7, float m11, float m15)
      : m_{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}
  // The 3x3 matrix placed in the x, y and w rows and columns.
  explicit SkM44(const SkMatrix& m);

  static SkM44 ColMajor(const float c[16]);
  static SkM44 RowMajor(const float r[16]);
  static SkM44 Translate(float x, float y, float z = 0);
  static SkM44 Scale(float x, float y, float z = 1);

  float rc(int row, int col) const { return m_[col * 4 + row]; }
  void setRC(int row, int col, float value) { m_[col * 4 + row] = value; }
  void getColMajor(float out[16]) const;
  void getRowMajor(float out[16]) const;
  bool isFinite() const;

  SkM44& setIdentity() { return *this = SkM44(); }
  SkM44& setConcat(const SkM44& a, const SkM44& b);
  SkM44& preConcat(const SkM44& m) { return setConcat(*this, m); }
  SkM44& postConcat(const SkM44& m) { return setConcat(m, *this); }
  SkM44& preTranslate(float x, float y, float z = 0) { return preConcat(Translate(x, y, z)); }
  SkM44& preScale(float x, float y) { return preConcat(Scale(x, y)); }
  friend SkM44 operator*(const SkM44& a, const SkM44& b) { return SkM44().setConcat(a, b); }

  // Writes the inverse and returns true, or returns false when the matrix is singular.
  [[nodiscard]] bool invert(SkM44* inverse) const;

  SkV4 map(float x, float y, float z, float w) const;
  SkV4 operator*(const SkV4& v) const { return map(v.x, v.y, v.z, v.w); }
  // Drops the z row and column.
  SkMatrix asM33() const;

  friend bool operator==(const SkM44&, const SkM44&) = default;

 private:
  float m_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

#endif  // PLATFORM_SKIA_SK_M44_H_
