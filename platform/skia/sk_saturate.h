#ifndef PLATFORM_SKIA_SK_SATURATE_H_
#define PLATFORM_SKIA_SK_SATURATE_H_

#include <cmath>
#include <limits>
#include <type_traits>

// Float-to-integer conversions that clamp to the integer's range and turn NaN into 0: client
// bytes reach these, and an out-of-range cast is undefined.
template <typename Int = int, typename Float>
constexpr Int SkSaturate(Float v) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  if (v != v) return 0;
  // The limits as Float round to powers of two, which are outside (max) or exactly at (min) the
  // range, so the comparisons are exact.
  if (v >= static_cast<Float>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  if (v <= static_cast<Float>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  return static_cast<Int>(v);
}

template <typename Int = int, typename Float>
Int SkFloorSaturate(Float v) {
  return SkSaturate<Int>(std::floor(v));
}

template <typename Int = int, typename Float>
Int SkCeilSaturate(Float v) {
  return SkSaturate<Int>(std::ceil(v));
}

template <typename Int = int, typename Float>
Int SkRoundSaturate(Float v) {
  return SkSaturate<Int>(std::round(v));
}

#endif  // PLATFORM_SKIA_SK_SATURATE_H_
