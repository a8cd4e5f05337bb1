/*
 * Holds a float width and height that are never negative, NaN or tiny. Constructors, setters,
 * Enlarge and Scale all pass new values through Clamp, which is why the emptiness tests can
 * compare with exactly 0.
 */
#ifndef PLATFORM_GFX_GEOMETRY_SIZE_F_H_
#define PLATFORM_GFX_GEOMETRY_SIZE_F_H_

#include <algorithm>
#include <string>

#include "platform/gfx/geometry/size.h"

namespace gfx {

// A float size. A dimension that is not greater than kTrivial (2^-20) becomes 0, so negative,
// NaN and rounding-noise sizes all read as empty.
class SizeF {
 public:
  // A power of two, so the float constant is exact.
  static constexpr float kTrivial = 1.0f / (1 << 20);

  constexpr SizeF() = default;
  constexpr SizeF(float width, float height) : width_(Clamp(width)), height_(Clamp(height)) {}
  constexpr explicit SizeF(const Size& size)
      : SizeF(static_cast<float>(size.width()), static_cast<float>(size.height())) {}

  constexpr float width() const { return width_; }
  constexpr float height() const { return height_; }
  void set_width(float width) { width_ = Clamp(width); }
  void set_height(float height) { height_ = Clamp(height); }
  void SetSize(float width, float height) {
    set_width(width);
    set_height(height);
  }

  constexpr bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  constexpr bool IsZero() const { return width_ == 0 && height_ == 0; }
  constexpr float GetArea() const { return width_ * height_; }

  void Enlarge(float grow_width, float grow_height) {
    // Shrinking past zero stops there: 3 enlarged by -5 gives 0.
    SetSize(width_ + grow_width, height_ + grow_height);
  }
  void Scale(float scale) { Scale(scale, scale); }
  // A dimension that scales down to kTrivial or less becomes 0 for good; scaling up again does not
  // restore it.
  void Scale(float x_scale, float y_scale) { SetSize(width_ * x_scale, height_ * y_scale); }
  void SetToMin(const SizeF& other) {
    // Both operands are clamped already, so the smaller one needs no new clamping.
    width_ = std::min(width_, other.width_);
    height_ = std::min(height_, other.height_);
  }
  void SetToMax(const SizeF& other) {
    width_ = std::max(width_, other.width_);
    height_ = std::max(height_, other.height_);
  }

  // "WxH".
  std::string ToString() const;

  // Exact comparison; as NaN is never stored, a size always equals itself.
  friend constexpr bool operator==(const SizeF&, const SizeF&) = default;

 private:
  // Comparing with > makes NaN fall to 0, since any comparison with NaN is false.
  static constexpr float Clamp(float value) { return value > kTrivial ? value : 0; }

  float width_ = 0;
  float height_ = 0;
};

// The size is taken by value, so the caller's object stays unchanged.
inline SizeF ScaleSize(SizeF size, float x_scale, float y_scale) {
  size.Scale(x_scale, y_scale);
  return size;
}

inline SizeF ScaleSize(SizeF size, float scale) { return ScaleSize(size, scale, scale); }

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_SIZE_F_H_
