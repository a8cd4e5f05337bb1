#ifndef PLATFORM_BASE_NUMERICS_SAFE_CONVERSIONS_H_
#define PLATFORM_BASE_NUMERICS_SAFE_CONVERSIONS_H_

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"

namespace base {

namespace internal {

template <class T>
concept Arithmetic = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// 2^digits of the integer type Dst as a floating-point value of type F: exact, being a power of
// two, and the first value past Dst's maximum.
template <std::integral Dst, std::floating_point F>
constexpr F IntegerLimitAsFloat() {
  F limit = 1;
  for (int i = 0; i < std::numeric_limits<Dst>::digits; ++i) limit *= 2;
  return limit;
}

}  // namespace internal

// True when `value` converts to Dst without changing (integers) or without leaving Dst's range
// (floating point; truncated toward zero for integer targets). NaN fits no integer type.
template <internal::Arithmetic Dst, internal::Arithmetic Src>
constexpr bool IsValueInRangeForNumericType(Src value) {
  if constexpr (std::is_integral_v<Dst> && std::is_integral_v<Src>) {
    return std::in_range<Dst>(value);
  } else if constexpr (std::is_integral_v<Dst>) {
    if (std::isnan(value)) return false;
    const Src truncated = std::trunc(value);
    constexpr Src kUpper = internal::IntegerLimitAsFloat<Dst, Src>();
    constexpr Src kLower = std::is_signed_v<Dst> ? -kUpper : Src(0);
    return truncated >= kLower && truncated < kUpper;
  } else if constexpr (std::is_floating_point_v<Src>) {
    return !std::isfinite(value) || std::fabs(value) <= std::numeric_limits<Dst>::max();
  } else {
    return true;
  }
}

// Converts `value`, ending the process when it does not fit: for values the program itself
// guarantees to be in range.
template <internal::Arithmetic Dst, internal::Arithmetic Src>
constexpr Dst checked_cast(Src value) {
  CHECK(IsValueInRangeForNumericType<Dst>(value)) << "value out of range for checked_cast";
  return static_cast<Dst>(value);
}

// Converts `value`, clamping it to Dst's range. Floating-point values are truncated toward zero
// for integer targets, and NaN becomes 0.
template <internal::Arithmetic Dst, internal::Arithmetic Src>
constexpr Dst saturated_cast(Src value) {
  if constexpr (std::is_integral_v<Dst> && std::is_integral_v<Src>) {
    if (std::cmp_less(value, std::numeric_limits<Dst>::lowest()))
      return std::numeric_limits<Dst>::lowest();
    if (std::cmp_greater(value, std::numeric_limits<Dst>::max()))
      return std::numeric_limits<Dst>::max();
    return static_cast<Dst>(value);
  } else if constexpr (std::is_integral_v<Dst>) {
    if (std::isnan(value)) return 0;
    if (IsValueInRangeForNumericType<Dst>(value)) return static_cast<Dst>(value);
    return value < 0 ? std::numeric_limits<Dst>::lowest() : std::numeric_limits<Dst>::max();
  } else {
    return static_cast<Dst>(value);
  }
}

// Rounds down, up or to nearest (halves away from zero), then saturates into Dst; NaN becomes 0.
// For floating-point values that come from outside.
template <std::integral Dst = int, std::floating_point Src>
Dst ClampFloor(Src value) {
  return saturated_cast<Dst>(std::floor(value));
}

template <std::integral Dst = int, std::floating_point Src>
Dst ClampCeil(Src value) {
  return saturated_cast<Dst>(std::ceil(value));
}

template <std::integral Dst = int, std::floating_point Src>
Dst ClampRound(Src value) {
  return saturated_cast<Dst>(std::round(value));
}

}  // namespace base

#endif  // PLATFORM_BASE_NUMERICS_SAFE_CONVERSIONS_H_
