/*
 * Does integer arithmetic that carries a validity flag along with the value. Operators and
 * compound assignments go through internal::Apply, which unwraps both operands with CheckedTraits,
 * picks a result type with IntegerResult, lets Compute do the arithmetic and wraps the outcome
 * again. Once a step fails, the results derived from it stay invalid, so a long expression needs
 * only one check at the end.
 */
#ifndef PLATFORM_BASE_NUMERICS_CHECKED_MATH_H_
#define PLATFORM_BASE_NUMERICS_CHECKED_MATH_H_

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/base/check.h"
#include "platform/base/numerics/safe_conversions.h"

namespace base {

template <class T>
class CheckedNumeric;

namespace internal {

// bool is an integral type in C++ and has to be excluded by name.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Sizes above 4 bytes end at int64_t, even when 16 are asked for, as in a mix of int64_t and
// uint64_t.
template <size_t kBytes>
using SignedOfSize = std::conditional_t<
    kBytes <= 1, int8_t,
    std::conditional_t<kBytes <= 2, int16_t, std::conditional_t<kBytes <= 4, int32_t, int64_t>>>;

// The type of a binary operation on integers of types A and B: the larger type when the
// signedness agrees, else a signed type that holds the unsigned one where one exists.
template <Integer A, Integer B>
using IntegerResult =
    std::conditional_t<std::is_signed_v<A> == std::is_signed_v<B>,
                       std::conditional_t<(sizeof(A) >= sizeof(B)), A, B>,
                       SignedOfSize<std::max(std::max(sizeof(A), sizeof(B)),
                                             2 * (std::is_signed_v<A> ? sizeof(B) : sizeof(A)))>>;

// IntegerResult where both types are integers; lets other headers name the integer case lazily.
template <class A, class B>
struct IntegerResultOrVoid {
  using type = void;
};
// The constraints select this form only for two integer types; other pairs get void instead of a
// compile error.
template <Integer A, Integer B>
struct IntegerResultOrVoid<A, B> {
  using type = IntegerResult<A, B>;
};

// Lets Apply read a plain number and a CheckedNumeric in the same way; a plain number counts as
// valid.
template <class T>
struct CheckedTraits {
  using type = T;
  static constexpr T value(T v) { return v; }
  static constexpr bool valid(T) { return true; }
};
template <class T>
struct CheckedTraits<CheckedNumeric<T>> {
  using type = T;
  static constexpr T value(const CheckedNumeric<T>& v) { return v.value_; }
  static constexpr bool valid(const CheckedNumeric<T>& v) { return v.valid_; }
  // Sets both fields directly. A failed operation may have left a wrapped value, so it is replaced
  // by 0, and invalid numbers thus hold 0.
  static constexpr CheckedNumeric<T> Make(T value, bool valid) {
    CheckedNumeric<T> result;
    result.value_ = valid ? value : 0;
    result.valid_ = valid;
    return result;
  }
};

template <class T>
concept CheckedOperand = Integer<typename CheckedTraits<T>::type>;

// Requires at least one operand that is not a plain number, which keeps the operators below away
// from ordinary arithmetic.
template <class L, class R>
concept CheckedPair = CheckedOperand<L> && CheckedOperand<R> &&
    (!std::is_arithmetic_v<L> || !std::is_arithmetic_v<R>);

enum class CheckedOp { kAdd, kSub, kMul, kDiv, kMod };

// Returns whether the operation succeeded in R. The builtins work on the exact mathematical result
// and test only whether that fits R, so the operands may be of other types.
template <Integer R, Integer A, Integer B>
constexpr bool Compute(CheckedOp op, A a, B b, R* result) {
  switch (op) {
    case CheckedOp::kAdd:
      return !__builtin_add_overflow(a, b, result);
    case CheckedOp::kSub:
      return !__builtin_sub_overflow(a, b, result);
    case CheckedOp::kMul:
      return !__builtin_mul_overflow(a, b, result);
    case CheckedOp::kDiv:
    case CheckedOp::kMod:
      break;
  }
  // Division has no such builtin here, so both operands must fit R before they are converted;
  // otherwise a changed value would be divided.
  if (!IsValueInRangeForNumericType<R>(a) || !IsValueInRangeForNumericType<R>(b)) return false;
  const R x = static_cast<R>(a), y = static_cast<R>(b);
  if (y == 0) return false;
  if constexpr (std::is_signed_v<R>) {
    // For int32_t, -2147483648 / -1 would be 2147483648, which does not fit, and the remainder is
    // undefined for the same operands.
    if (x == std::numeric_limits<R>::lowest() && y == -1) return false;
  }
  *result = op == CheckedOp::kDiv ? x / y : x % y;
  return true;
}

template <CheckedOp kOp, class L, class Rhs>
constexpr auto Apply(const L& lhs, const Rhs& rhs) {
  using A = typename CheckedTraits<L>::type;
  using B = typename CheckedTraits<Rhs>::type;
  using Result = IntegerResult<A, B>;
  Result value = 0;
  // The flags come first, so an invalid operand skips the computation and makes the result
  // invalid. As for types, int32_t with uint32_t computes in int64_t, and int8_t with uint8_t in
  // int16_t.
  bool ok = CheckedTraits<L>::valid(lhs) && CheckedTraits<Rhs>::valid(rhs) &&
            Compute(kOp, CheckedTraits<L>::value(lhs), CheckedTraits<Rhs>::value(rhs), &value);
  return CheckedTraits<CheckedNumeric<Result>>::Make(value, ok);
}

}  // namespace internal

// An integer that remembers whether any step of its computation overflowed, divided by zero or
// went out of range. Read it with AssignIfValid or ValueOrDefault (or ValueOrDie where the
// program itself guarantees validity).
template <class T>
class CheckedNumeric {
  static_assert(internal::Integer<T>, "CheckedNumeric holds integers");

 public:
  using type = T;

  constexpr CheckedNumeric() = default;
  // A value outside T gives an invalid 0: CheckedNumeric<uint8_t>(300) is one.
  template <internal::Arithmetic Src>
  constexpr CheckedNumeric(Src value)  // NOLINT: implicit like the number it wraps.
      : value_(IsValueInRangeForNumericType<T>(value) ? static_cast<T>(value) : 0),
        valid_(IsValueInRangeForNumericType<T>(value)) {}
  // Converting can lose validity but not restore it, even towards a wider type.
  template <class Src>
  constexpr CheckedNumeric(const CheckedNumeric<Src>& other)  // NOLINT
      : value_(IsValueInRangeForNumericType<T>(other.value_) ? static_cast<T>(other.value_) : 0),
        valid_(other.valid_ && IsValueInRangeForNumericType<T>(other.value_)) {}

  constexpr bool IsValid() const { return valid_; }

  // Stores the value in `*result` when it is valid and fits Dst; returns whether it did.
  template <internal::Arithmetic Dst>
  constexpr bool AssignIfValid(Dst* result) const {
    // On failure *result keeps its former content.
    if (!valid_ || !IsValueInRangeForNumericType<Dst>(value_)) return false;
    *result = static_cast<Dst>(value_);
    return true;
  }

  template <internal::Arithmetic Dst = T, internal::Arithmetic Default>
  constexpr Dst ValueOrDefault(Default default_value) const {
    Dst result{};
    // The default is used both for an invalid number and for a valid one that does not fit Dst.
    return AssignIfValid(&result) ? result : checked_cast<Dst>(default_value);
  }

  template <internal::Arithmetic Dst = T>
  constexpr Dst ValueOrDie() const {
    Dst result{};
    // Also fails for a valid value that does not fit Dst.
    CHECK(AssignIfValid(&result)) << "invalid CheckedNumeric";
    return result;
  }

  template <internal::Integer Dst>
  constexpr CheckedNumeric<Dst> Cast() const {
    return CheckedNumeric<Dst>(*this);
  }

  // Subtracting from 0 brings the usual check: -128 in int8_t becomes invalid, and so does a
  // nonzero value of an unsigned T.
  constexpr CheckedNumeric operator-() const { return CheckedNumeric(0) - *this; }
  // An invalid number holds 0, so it is returned as it is and stays invalid.
  constexpr CheckedNumeric Abs() const { return value_ < 0 ? -*this : *this; }

  template <class Rhs>
  constexpr CheckedNumeric& operator+=(const Rhs& rhs) {
    // Apply computes in the common type and the assignment checks the result against T. A
    // CheckedNumeric<uint8_t> of 200 plus the int 100 gives a valid 300 in int32_t, which becomes
    // invalid on its way back.
    return *this = internal::Apply<internal::CheckedOp::kAdd>(*this, rhs);
  }
  template <class Rhs>
  constexpr CheckedNumeric& operator-=(const Rhs& rhs) {
    return *this = internal::Apply<internal::CheckedOp::kSub>(*this, rhs);
  }
  template <class Rhs>
  constexpr CheckedNumeric& operator*=(const Rhs& rhs) {
    return *this = internal::Apply<internal::CheckedOp::kMul>(*this, rhs);
  }
  template <class Rhs>
  constexpr CheckedNumeric& operator/=(const Rhs& rhs) {
    // Division by zero makes the number invalid instead of being undefined behavior.
    return *this = internal::Apply<internal::CheckedOp::kDiv>(*this, rhs);
  }
  template <class Rhs>
  constexpr CheckedNumeric& operator%=(const Rhs& rhs) {
    return *this = internal::Apply<internal::CheckedOp::kMod>(*this, rhs);
  }

 private:
  // Instantiations for different types are unrelated classes; the converting constructor needs
  // this to read the fields of the other one.
  template <class>
  friend class CheckedNumeric;
  template <class>
  friend struct internal::CheckedTraits;

  T value_ = 0;
  bool valid_ = true;
};

// The result type may differ from both operands, so store it with auto or convert it through a
// checked constructor.
template <class L, class R>
requires internal::CheckedPair<L, R>
constexpr auto operator+(const L& lhs, const R& rhs) {
  return internal::Apply<internal::CheckedOp::kAdd>(lhs, rhs);
}
template <class L, class R>
requires internal::CheckedPair<L, R>
constexpr auto operator-(const L& lhs, const R& rhs) {
  // Two uint32_t operands stay unsigned: 3 - 5 is invalid and does not wrap to 4294967294.
  return internal::Apply<internal::CheckedOp::kSub>(lhs, rhs);
}
template <class L, class R>
requires internal::CheckedPair<L, R>
constexpr auto operator*(const L& lhs, const R& rhs) {
  return internal::Apply<internal::CheckedOp::kMul>(lhs, rhs);
}
template <class L, class R>
requires internal::CheckedPair<L, R>
constexpr auto operator/(const L& lhs, const R& rhs) {
  return internal::Apply<internal::CheckedOp::kDiv>(lhs, rhs);
}
template <class L, class R>
requires internal::CheckedPair<L, R>
constexpr auto operator%(const L& lhs, const R& rhs) {
  // A zero divisor gives an invalid result here as well.
  return internal::Apply<internal::CheckedOp::kMod>(lhs, rhs);
}

template <internal::Integer T>
constexpr CheckedNumeric<T> MakeCheckedNum(T value) {
  return CheckedNumeric<T>(value);
}

// Wrapping one operand is enough to select the checked operator. CheckAdd of the largest int and 1
// is invalid.
template <internal::Integer A, internal::Integer B>
constexpr auto CheckAdd(A a, B b) {
  return MakeCheckedNum(a) + b;
}
template <internal::Integer A, internal::Integer B>
constexpr auto CheckSub(A a, B b) {
  return MakeCheckedNum(a) - b;
}
template <internal::Integer A, internal::Integer B>
constexpr auto CheckMul(A a, B b) {
  // The result can be used in further steps: CheckMul(a, b) * 4 stays invalid if the first product
  // overflowed.
  return MakeCheckedNum(a) * b;
}

}  // namespace base

#endif  // PLATFORM_BASE_NUMERICS_CHECKED_MATH_H_
