#ifndef PLATFORM_GFX_GEOMETRY_CLAMPED_INT_H_
#define PLATFORM_GFX_GEOMETRY_CLAMPED_INT_H_

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/base/numerics/safe_conversions.h"

// Saturating int arithmetic for the integer geometry types: coordinates come from clients, so
// sums and differences pin at the int limits instead of overflowing.
namespace gfx::internal {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

constexpr int SaturateToInt(int64_t value) {
  return value > kIntMax ? kIntMax : value < kIntMin ? kIntMin : static_cast<int>(value);
}

constexpr int ClampAdd(int a, int b) { return SaturateToInt(static_cast<int64_t>(a) + b); }

constexpr int ClampSub(int a, int b) { return SaturateToInt(static_cast<int64_t>(a) - b); }

constexpr int ClampNegate(int a) { return a == kIntMin ? kIntMax : -a; }

// NaN becomes 0; values beyond the int range pin at its ends.
inline int ClampToInt(double value) { return base::saturated_cast<int>(value); }

inline int ClampFloor(double value) { return base::ClampFloor(value); }

inline int ClampCeil(double value) { return base::ClampCeil(value); }

// Halves round away from zero.
inline int ClampRound(double value) { return base::ClampRound(value); }

}  // namespace gfx::internal

#endif  // PLATFORM_GFX_GEOMETRY_CLAMPED_INT_H_
