#ifndef PLATFORM_BASE_NUMERICS_CLAMPED_MATH_H_
#define PLATFORM_BASE_NUMERICS_CLAMPED_MATH_H_

#include <limits>
#include <type_traits>

#include "platform/base/numerics/checked_math.h"
#include "platform/base/numerics/safe_conversions.h"

namespace base {

namespace internal {

template <Arithmetic A, Arithmetic B>
using ClampResult =
    std::conditional_t<std::is_floating_point_v<A> || std::is_floating_point_v<B>,
                       std::common_type_t<A, B>, typename IntegerResultOrVoid<A, B>::type>;

// Clamps an exact 128-bit result into the integer type R.
template <Integer R>
constexpr R ClampWide(__int128 value) {
  if (value < static_cast<__int128>(std::numeric_limits<R>::lowest()))
    return std::numeric_limits<R>::lowest();
  if (value > static_cast<__int128>(std::numeric_limits<R>::max()))
    return std::numeric_limits<R>::max();
  return static_cast<R>(value);
}

}  // namespace internal

// Saturating arithmetic: a result beyond the result type's range becomes its maximum or minimum.
// Floating-point operands use plain floating-point arithmetic.
template <internal::Arithmetic A, internal::Arithmetic B>
constexpr internal::ClampResult<A, B> ClampAdd(A a, B b) {
  using R = internal::ClampResult<A, B>;
  if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(a) + static_cast<R>(b);
  } else {
    return internal::ClampWide<R>(static_cast<__int128>(a) + static_cast<__int128>(b));
  }
}

template <internal::Arithmetic A, internal::Arithmetic B>
constexpr internal::ClampResult<A, B> ClampSub(A a, B b) {
  using R = internal::ClampResult<A, B>;
  if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(a) - static_cast<R>(b);
  } else {
    return internal::ClampWide<R>(static_cast<__int128>(a) - static_cast<__int128>(b));
  }
}

template <internal::Arithmetic A, internal::Arithmetic B>
constexpr internal::ClampResult<A, B> ClampMul(A a, B b) {
  using R = internal::ClampResult<A, B>;
  if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(a) * static_cast<R>(b);
  } else {
    __int128 product;
    if (__builtin_mul_overflow(a, b, &product)) {
      // Only two 64-bit magnitudes overflow 128 bits; the sign decides the side.
      return (a < 0) != (b < 0) ? std::numeric_limits<R>::lowest() : std::numeric_limits<R>::max();
    }
    return internal::ClampWide<R>(product);
  }
}

// A number whose arithmetic saturates at its type's limits instead of wrapping.
template <internal::Arithmetic T>
class ClampedNumeric {
 public:
  constexpr ClampedNumeric() = default;
  template <internal::Arithmetic Src>
  constexpr ClampedNumeric(Src value)  // NOLINT: implicit like the number it wraps.
      : value_(saturated_cast<T>(value)) {}

  constexpr T RawValue() const { return value_; }
  template <internal::Arithmetic Dst>
  constexpr operator Dst() const {  // NOLINT: converts, saturating, like the number it wraps.
    return saturated_cast<Dst>(value_);
  }

  constexpr ClampedNumeric operator-() const { return ClampSub(T(0), value_); }

  template <internal::Arithmetic Rhs>
  constexpr ClampedNumeric& operator+=(Rhs rhs) {
    return *this = ClampAdd(value_, rhs);
  }
  template <internal::Arithmetic Rhs>
  constexpr ClampedNumeric& operator-=(Rhs rhs) {
    return *this = ClampSub(value_, rhs);
  }
  template <internal::Arithmetic Rhs>
  constexpr ClampedNumeric& operator*=(Rhs rhs) {
    return *this = ClampMul(value_, rhs);
  }

  friend constexpr ClampedNumeric operator+(ClampedNumeric a, ClampedNumeric b) {
    return ClampAdd(a.value_, b.value_);
  }
  friend constexpr ClampedNumeric operator-(ClampedNumeric a, ClampedNumeric b) {
    return ClampSub(a.value_, b.value_);
  }
  friend constexpr ClampedNumeric operator*(ClampedNumeric a, ClampedNumeric b) {
    return ClampMul(a.value_, b.value_);
  }
  // Mixed with plain numbers: exact matches, so they win over the built-in operators that the
  // implicit conversion would otherwise also offer.
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator+(ClampedNumeric a, N b) {
    return ClampAdd(a.value_, b);
  }
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator+(N a, ClampedNumeric b) {
    return ClampAdd(a, b.value_);
  }
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator-(ClampedNumeric a, N b) {
    return ClampSub(a.value_, b);
  }
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator-(N a, ClampedNumeric b) {
    return ClampSub(a, b.value_);
  }
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator*(ClampedNumeric a, N b) {
    return ClampMul(a.value_, b);
  }
  template <internal::Arithmetic N>
  friend constexpr ClampedNumeric operator*(N a, ClampedNumeric b) {
    return ClampMul(a, b.value_);
  }
  friend constexpr bool operator==(ClampedNumeric a, ClampedNumeric b) = default;
  friend constexpr auto operator<=>(ClampedNumeric a, ClampedNumeric b) = default;

 private:
  T value_ = 0;
};

template <internal::Arithmetic T>
constexpr ClampedNumeric<T> MakeClampedNum(T value) {
  return ClampedNumeric<T>(value);
}

}  // namespace base

#endif  // PLATFORM_BASE_NUMERICS_CLAMPED_MATH_H_
