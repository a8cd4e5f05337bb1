/*
 * Holds four integer edge distances as an immutable value, built from one distance for all edges
 * or through named factories. Totals and negation go through the clamped helpers, so extreme
 * distances pin at the int limits instead of overflowing.
 */
#ifndef PLATFORM_GFX_GEOMETRY_INSETS_H_
#define PLATFORM_GFX_GEOMETRY_INSETS_H_

#include <string>

#include "platform/gfx/geometry/clamped_int.h"

namespace gfx {

// Distances to move each edge of a rectangle inward; negative values move it outward.
class Insets {
 public:
  constexpr Insets() = default;
  constexpr explicit Insets(int all) : top_(all), left_(all), bottom_(all), right_(all) {}

  static constexpr Insets TLBR(int top, int left, int bottom, int right) {
    return Insets(top, left, bottom, right);
  }
  // VH(3, 5) gives 3 at the top and bottom and 5 at the left and right.
  static constexpr Insets VH(int vertical, int horizontal) {
    return Insets(vertical, horizontal, vertical, horizontal);
  }

  constexpr int top() const { return top_; }
  constexpr int left() const { return left_; }
  constexpr int bottom() const { return bottom_; }
  constexpr int right() const { return right_; }

  // The total change of width and height, saturated.
  constexpr int width() const { return internal::ClampAdd(left_, right_); }
  constexpr int height() const { return internal::ClampAdd(top_, bottom_); }

  // Looks at the totals, not the edges: left 5 with right -5 has width 0 and counts as empty.
  constexpr bool IsEmpty() const { return width() == 0 && height() == 0; }

  // "top,left,bottom,right".
  std::string ToString() const;

  friend constexpr bool operator==(const Insets&, const Insets&) = default;

 private:
  // Private because four bare ints are easily swapped; callers name the order through TLBR.
  constexpr Insets(int top, int left, int bottom, int right)
      : top_(top), left_(left), bottom_(bottom), right_(right) {}

  int top_ = 0;
  int left_ = 0;
  int bottom_ = 0;
  int right_ = 0;
};

// Negating the lowest int would overflow, so that edge becomes the highest int instead.
inline constexpr Insets operator-(const Insets& insets) {
  return Insets::TLBR(internal::ClampNegate(insets.top()), internal::ClampNegate(insets.left()),
                      internal::ClampNegate(insets.bottom()),
                      internal::ClampNegate(insets.right()));
}

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_INSETS_H_
