/*
 * Holds four float edge distances as an immutable value, built from one distance for all edges or
 * through named factories. Totals and negation are plain float arithmetic, with no clamping to a
 * range.
 */
#ifndef PLATFORM_GFX_GEOMETRY_INSETS_F_H_
#define PLATFORM_GFX_GEOMETRY_INSETS_F_H_

#include <string>

namespace gfx {

// Float distances to move each edge of a rectangle inward; negative values move it outward.
class InsetsF {
 public:
  constexpr InsetsF() = default;
  constexpr explicit InsetsF(float all) : top_(all), left_(all), bottom_(all), right_(all) {}

  static constexpr InsetsF TLBR(float top, float left, float bottom, float right) {
    return InsetsF(top, left, bottom, right);
  }
  // VH(1.5f, 2) gives 1.5 at the top and bottom and 2 at the left and right.
  static constexpr InsetsF VH(float vertical, float horizontal) {
    return InsetsF(vertical, horizontal, vertical, horizontal);
  }

  constexpr float top() const { return top_; }
  constexpr float left() const { return left_; }
  constexpr float bottom() const { return bottom_; }
  constexpr float right() const { return right_; }
  constexpr float width() const { return left_ + right_; }
  constexpr float height() const { return top_ + bottom_; }

  // "top,left,bottom,right".
  std::string ToString() const;

  // Compares exactly, with no tolerance; insets holding a NaN are unequal even to themselves.
  friend constexpr bool operator==(const InsetsF&, const InsetsF&) = default;

 private:
  constexpr InsetsF(float top, float left, float bottom, float right)
      : top_(top), left_(left), bottom_(bottom), right_(right) {}

  float top_ = 0;
  float left_ = 0;
  float bottom_ = 0;
  float right_ = 0;
};

// A zero edge becomes -0, which still compares equal to 0.
inline constexpr InsetsF operator-(const InsetsF& insets) {
  return InsetsF::TLBR(-insets.top(), -insets.left(), -insets.bottom(), -insets.right());
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_INSETS_F_H_
