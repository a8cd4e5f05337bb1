#ifndef PLATFORM_BASE_TIME_TIME_H_
#define PLATFORM_BASE_TIME_TIME_H_

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/base/platform_export.h"

// Durations and time points counted in whole microseconds.
//
// The largest and smallest counts stand for plus and minus infinity. Sums, differences,
// multiples and quotients saturate at them instead of overflowing, and an infinite operand
// keeps the result infinite: when both operands of a sum or difference are infinite, the left
// one wins. Multiplying by zero (or by NaN) gives zero.
namespace base {

namespace time_internal {

inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

constexpr bool IsInf(int64_t v) { return v == kMax || v == kMin; }

constexpr int64_t Negate(int64_t v) {
  if (v == kMax) return kMin;
  if (v == kMin) return kMax;
  return -v;
}

constexpr int64_t Add(int64_t a, int64_t b) {
  if (IsInf(a)) return a;
  if (IsInf(b)) return b;
  int64_t result;
  if (__builtin_add_overflow(a, b, &result)) return b < 0 ? kMin : kMax;
  return result;
}

constexpr int64_t Sub(int64_t a, int64_t b) {
  if (IsInf(a)) return a;
  if (IsInf(b)) return Negate(b);
  int64_t result;
  if (__builtin_sub_overflow(a, b, &result)) return b < 0 ? kMax : kMin;
  return result;
}

constexpr int64_t Mul(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  const bool negative = (a < 0) != (b < 0);
  if (IsInf(a)) return negative ? kMin : kMax;
  int64_t result;
  if (__builtin_mul_overflow(a, b, &result)) return negative ? kMin : kMax;
  return result;
}

// Truncates toward zero; NaN gives zero, out-of-range values saturate.
constexpr int64_t FromDouble(double v) {
  if (v != v) return 0;
  if (v >= 9223372036854775807.0) return kMax;
  if (v <= -9223372036854775808.0) return kMin;
  return static_cast<int64_t>(v);
}

constexpr double ToDouble(int64_t v) {
  if (v == kMax) return std::numeric_limits<double>::infinity();
  if (v == kMin) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(v);
}

constexpr int64_t MulDouble(int64_t a, double b) {
  if (IsInf(a)) {
    if (b > 0) return a;
    if (b < 0) return Negate(a);
    return 0;
  }
  return FromDouble(static_cast<double>(a) * b);
}

constexpr int64_t Div(int64_t a, int64_t b) {
  if (b == 0) return a == 0 ? 0 : (a > 0 ? kMax : kMin);
  if (IsInf(a)) return (b < 0) ? Negate(a) : a;
  return a / b;  // |a| < 2^63 here, so a / -1 cannot overflow.
}

constexpr int64_t DivDouble(int64_t a, double b) {
  if (IsInf(a)) {
    if (b < 0) return Negate(a);
    return b != b ? 0 : a;
  }
  return FromDouble(static_cast<double>(a) / b);
}

template <typename T>
constexpr int64_t FromUnits(T count, int64_t micros_per_unit) {
  if constexpr (std::is_floating_point_v<T>) {
    return FromDouble(static_cast<double>(count) * static_cast<double>(micros_per_unit));
  } else {
    if (!std::in_range<int64_t>(count)) return count < 0 ? kMin : kMax;
    return Mul(static_cast<int64_t>(count), micros_per_unit);
  }
}

}  // namespace time_internal

class TimeDelta {
 public:
  constexpr TimeDelta() = default;

  static constexpr TimeDelta FromInternalValue(int64_t micros) { return TimeDelta(micros); }
  static constexpr TimeDelta Max() { return TimeDelta(time_internal::kMax); }
  static constexpr TimeDelta Min() { return TimeDelta(time_internal::kMin); }

  constexpr int64_t ToInternalValue() const { return micros_; }

  constexpr bool is_zero() const { return micros_ == 0; }
  constexpr bool is_positive() const { return micros_ > 0; }
  constexpr bool is_negative() const { return micros_ < 0; }
  constexpr bool is_max() const { return micros_ == time_internal::kMax; }
  constexpr bool is_min() const { return micros_ == time_internal::kMin; }
  constexpr bool is_inf() const { return time_internal::IsInf(micros_); }

  constexpr TimeDelta magnitude() const {
    return TimeDelta(micros_ < 0 ? time_internal::Negate(micros_) : micros_);
  }

  // Whole units truncate toward zero; an infinite delta gives the largest or smallest count,
  // and the floating-point forms give plus or minus infinity.
  constexpr int64_t InMicroseconds() const { return micros_; }
  constexpr double InMicrosecondsF() const { return time_internal::ToDouble(micros_); }
  constexpr int64_t InMilliseconds() const { return InUnits(1000); }
  constexpr double InMillisecondsF() const { return InMicrosecondsF() / 1000.0; }
  constexpr int64_t InSeconds() const { return InUnits(1000000); }
  constexpr double InSecondsF() const { return InMicrosecondsF() / 1000000.0; }

  constexpr TimeDelta operator-() const { return TimeDelta(time_internal::Negate(micros_)); }
  constexpr TimeDelta operator+(TimeDelta other) const {
    return TimeDelta(time_internal::Add(micros_, other.micros_));
  }
  constexpr TimeDelta operator-(TimeDelta other) const {
    return TimeDelta(time_internal::Sub(micros_, other.micros_));
  }
  template <std::integral T>
  constexpr TimeDelta operator*(T factor) const {
    return TimeDelta(time_internal::Mul(micros_, time_internal::FromUnits(factor, 1)));
  }
  template <std::floating_point T>
  constexpr TimeDelta operator*(T factor) const {
    return TimeDelta(time_internal::MulDouble(micros_, static_cast<double>(factor)));
  }
  template <std::integral T>
  constexpr TimeDelta operator/(T divisor) const {
    return TimeDelta(time_internal::Div(micros_, time_internal::FromUnits(divisor, 1)));
  }
  template <std::floating_point T>
  constexpr TimeDelta operator/(T divisor) const {
    return TimeDelta(time_internal::DivDouble(micros_, static_cast<double>(divisor)));
  }
  // The ratio of two durations, with IEEE rules for infinities and zero.
  constexpr double operator/(TimeDelta other) const {
    return InMicrosecondsF() / other.InMicrosecondsF();
  }
  // The remainder takes the sign of the dividend. An infinite dividend stays as it is, and so
  // does any dividend when the divisor is zero or infinite.
  constexpr TimeDelta operator%(TimeDelta other) const {
    if (is_inf() || other.is_inf() || other.is_zero()) return *this;
    return TimeDelta(micros_ % other.micros_);
  }

  constexpr TimeDelta& operator+=(TimeDelta other) { return *this = *this + other; }
  constexpr TimeDelta& operator-=(TimeDelta other) { return *this = *this - other; }
  constexpr TimeDelta& operator%=(TimeDelta other) { return *this = *this % other; }
  template <typename T>
  constexpr TimeDelta& operator*=(T factor) {
    return *this = *this * factor;
  }
  template <typename T>
  constexpr TimeDelta& operator/=(T divisor) {
    return *this = *this / divisor;
  }

  friend constexpr bool operator==(TimeDelta, TimeDelta) = default;
  friend constexpr auto operator<=>(TimeDelta, TimeDelta) = default;

 private:
  constexpr explicit TimeDelta(int64_t micros) : micros_(micros) {}

  constexpr int64_t InUnits(int64_t micros_per_unit) const {
    return is_inf() ? micros_ : micros_ / micros_per_unit;
  }

  int64_t micros_ = 0;
};

template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta operator*(T factor, TimeDelta delta) { return delta * factor; }

template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta Microseconds(T n) {
  return TimeDelta::FromInternalValue(time_internal::FromUnits(n, 1));
}
template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta Milliseconds(T n) {
  return TimeDelta::FromInternalValue(time_internal::FromUnits(n, 1000));
}
template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta Seconds(T n) {
  return TimeDelta::FromInternalValue(time_internal::FromUnits(n, 1000000));
}
// The period of a frequency; zero hertz gives an infinite period.
template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta Hertz(T n) { return Seconds(1.0 / static_cast<double>(n)); }

namespace time_internal {

// The shared body of the time-point types: a count of microseconds since the type's origin.
template <class TimeClass>
class TimePoint {
 public:
  static constexpr TimeClass FromInternalValue(int64_t micros) { return TimeClass(micros); }
  static constexpr TimeClass Max() { return TimeClass(kMax); }
  static constexpr TimeClass Min() { return TimeClass(kMin); }

  constexpr int64_t ToInternalValue() const { return micros_; }
  constexpr TimeDelta since_origin() const { return TimeDelta::FromInternalValue(micros_); }

  constexpr bool is_null() const { return micros_ == 0; }
  constexpr bool is_max() const { return micros_ == kMax; }
  constexpr bool is_min() const { return micros_ == kMin; }
  constexpr bool is_inf() const { return IsInf(micros_); }

  constexpr TimeDelta operator-(TimeClass other) const {
    return TimeDelta::FromInternalValue(Sub(micros_, other.micros_));
  }
  constexpr TimeClass operator+(TimeDelta delta) const {
    return TimeClass(Add(micros_, delta.ToInternalValue()));
  }
  constexpr TimeClass operator-(TimeDelta delta) const {
    return TimeClass(Sub(micros_, delta.ToInternalValue()));
  }
  constexpr TimeClass& operator+=(TimeDelta delta) { return Self() = Self() + delta; }
  constexpr TimeClass& operator-=(TimeDelta delta) { return Self() = Self() - delta; }

  friend constexpr bool operator==(TimeClass a, TimeClass b) { return a.micros_ == b.micros_; }
  friend constexpr auto operator<=>(TimeClass a, TimeClass b) { return a.micros_ <=> b.micros_; }

 protected:
  constexpr explicit TimePoint(int64_t micros) : micros_(micros) {}

 private:
  constexpr TimeClass& Self() { return static_cast<TimeClass&>(*this); }

  int64_t micros_;
};

}  // namespace time_internal

// A point on the monotonic clock; the null value is the clock's origin.
class LOOM_PLATFORM_EXPORT TimeTicks : public time_internal::TimePoint<TimeTicks> {
 public:
  constexpr TimeTicks() : TimePoint(0) {}

  static TimeTicks Now();
  // Whether Now() resolves to a microsecond or better.
  static bool IsHighResolution();

  // The first tick at or after this time on the grid through `tick_phase` spaced by
  // `tick_interval`. A non-positive or infinite interval, or an infinite time, leaves the time
  // as it is.
  constexpr TimeTicks SnappedToNextTick(TimeTicks tick_phase, TimeDelta tick_interval) const {
    if (!tick_interval.is_positive() || tick_interval.is_inf() || is_inf() || tick_phase.is_inf())
      return *this;
    TimeDelta offset = (tick_phase - *this) % tick_interval;
    if (offset.is_negative()) offset += tick_interval;
    return *this + offset;
  }

 private:
  friend class time_internal::TimePoint<TimeTicks>;
  constexpr explicit TimeTicks(int64_t micros) : TimePoint(micros) {}
};

// Wall-clock time in microseconds since the Unix epoch; the null value is the epoch.
class LOOM_PLATFORM_EXPORT Time : public time_internal::TimePoint<Time> {
 public:
  constexpr Time() : TimePoint(0) {}

  static Time Now();

 private:
  friend class time_internal::TimePoint<Time>;
  constexpr explicit Time(int64_t micros) : TimePoint(micros) {}
};

std::ostream& operator<<(std::ostream& os, TimeDelta delta);
std::ostream& operator<<(std::ostream& os, TimeTicks ticks);
std::ostream& operator<<(std::ostream& os, Time time);

}  // namespace base

#endif  // PLATFORM_BASE_TIME_TIME_H_
