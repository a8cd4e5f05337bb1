/*
 * Compares two values and, when the comparison fails, ends the process with a message that shows
 * both. A CHECK_* macro calls the matching Check*Impl template, which returns an empty
 * CheckOpResult on success or one holding text from MakeCheckOpFailure. The macro turns a
 * non-empty result into a CheckError, whose destructor logs and ends the process after the
 * caller's streamed text has been added. The DCHECK_* forms take this path only when
 * DCHECK_IS_ON() is true.
 */
#ifndef PLATFORM_BASE_CHECK_OP_H_
#define PLATFORM_BASE_CHECK_OP_H_

#include <concepts>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/base/check.h"

// Comparison checks that log both values on failure:
//   CHECK_LE(count, limit) -> "Check failed: count <= limit (5 vs. 4)".
namespace logging {

// Empty when the comparison held; otherwise carries the failure text with both values and
// converts to true.
class CheckOpResult {
 public:
  CheckOpResult() = default;
  explicit CheckOpResult(std::string message) : message_(std::move(message)) {}

  // The text alone marks a failure, so a failed comparison must never carry an empty message.
  // MakeCheckOpFailure meets this because it writes at least the brackets and " vs. ".
  explicit operator bool() const { return !message_.empty(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

namespace internal {

// The order of the branches matters: the narrow character case must come before the general stream
// case, which would print an unsigned char of 65 as the letter A. Plain char is a distinct type
// and still prints as a character. A type without operator<< compiles too and prints the
// placeholder.
template <typename T>
void WriteCheckOpValue(std::ostream& os, const T& value) {
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    os << "nullptr";
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
    os << static_cast<int>(value);
  } else if constexpr (requires { os << value; }) {
    os << value;
  } else {
    os << "<unprintable>";
  }
}

template <typename T, typename U>
CheckOpResult MakeCheckOpFailure(const T& a, const U& b, const char* expr_str) {
  std::ostringstream os;
  os << expr_str << " (";
  WriteCheckOpValue(os, a);
  os << " vs. ";
  WriteCheckOpValue(os, b);
  os << ')';
  return CheckOpResult(os.str());
}

// Integers of mixed signedness compare by value, not by the usual conversions.
template <typename T, typename U>
constexpr bool kSafeIntegerCompare = std::is_integral_v<T>&& std::is_integral_v<U> &&
                                     !std::is_same_v<T, bool> && !std::is_same_v<U, bool>;

}  // namespace internal

// Operands arrive as references, so each macro argument is evaluated once although it serves both
// the comparison and the text. The std::cmp_* path makes CHECK_LT(-1, 0u) hold, where the built-in
// < would convert -1 to 4294967295 and fail. Pointers, floating-point values, enums and bool use
// the plain operator.
#define LOGGING_DEFINE_CHECK_OP_IMPL(name, op, safe_compare)                      \
  template <typename T, typename U>                                               \
  CheckOpResult Check##name##Impl(const T& a, const U& b, const char* expr_str) { \
    bool holds;                                                                   \
    if constexpr (internal::kSafeIntegerCompare<T, U>) {                          \
      holds = safe_compare(a, b);                                                 \
    } else {                                                                      \
      holds = a op b;                                                             \
    }                                                                             \
    if (holds) [[likely]]                                                         \
      return CheckOpResult();                                                     \
    return internal::MakeCheckOpFailure(a, b, expr_str);                          \
  }
LOGGING_DEFINE_CHECK_OP_IMPL(EQ, ==, std::cmp_equal)
LOGGING_DEFINE_CHECK_OP_IMPL(NE, !=, std::cmp_not_equal)
LOGGING_DEFINE_CHECK_OP_IMPL(LE, <=, std::cmp_less_equal)
LOGGING_DEFINE_CHECK_OP_IMPL(LT, <, std::cmp_less)
LOGGING_DEFINE_CHECK_OP_IMPL(GE, >=, std::cmp_greater_equal)
LOGGING_DEFINE_CHECK_OP_IMPL(GT, >, std::cmp_greater)
#undef LOGGING_DEFINE_CHECK_OP_IMPL

}  // namespace logging

// The inner if already owns an else, so an else written after the macro joins the caller's if; the
// switch wrapper keeps compilers from warning about ambiguity. Declaring the result inside the if
// keeps it alive in the failing branch. Ending on stream() lets callers append text with <<, and
// those operands run only on failure.
#define CHECK_OP(name, op, val1, val2)                                                        \
  switch (0)                                                                                  \
  case 0:                                                                                     \
  default:                                                                                    \
    if (::logging::CheckOpResult check_op_result =                                            \
            ::logging::Check##name##Impl((val1), (val2), #val1 " " #op " " #val2);            \
        !check_op_result) {                                                                   \
    } else                                                                                    \
      ::logging::CheckError(__FILE__, __LINE__, "Check failed: " + check_op_result.message()) \
          .stream()

// An operand that is itself a macro is expanded before CHECK_OP turns it into text, so the message
// shows the expansion and not the macro's name.
#define CHECK_EQ(val1, val2) CHECK_OP(EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) CHECK_OP(NE, !=, val1, val2)
#define CHECK_LE(val1, val2) CHECK_OP(LE, <=, val1, val2)
#define CHECK_LT(val1, val2) CHECK_OP(LT, <, val1, val2)
#define CHECK_GE(val1, val2) CHECK_OP(GE, >=, val1, val2)
#define CHECK_GT(val1, val2) CHECK_OP(GT, >, val1, val2)

#if DCHECK_IS_ON()
#define DCHECK_OP(name, op, val1, val2) CHECK_OP(name, op, val1, val2)
#else
// Compiles the operands without evaluating them.
#define DCHECK_OP(name, op, val1, val2)               \
  switch (0)                                          \
  case 0:                                             \
  default:                                            \
    if (true || ((void)(val1), (void)(val2), true)) { \
    } else                                            \
      ::logging::CheckError(__FILE__, __LINE__, "Check failed: " #val1 " " #op " " #val2).stream()
#endif

// Keep needed side effects out of the operands, which do not run when DCHECK_IS_ON() is false. In
// that case the comparison itself is not compiled either, so a missing operator shows up only in
// builds with the checks on.
#define DCHECK_EQ(val1, val2) DCHECK_OP(EQ, ==, val1, val2)
#define DCHECK_NE(val1, val2) DCHECK_OP(NE, !=, val1, val2)
#define DCHECK_LE(val1, val2) DCHECK_OP(LE, <=, val1, val2)
#define DCHECK_LT(val1, val2) DCHECK_OP(LT, <, val1, val2)
#define DCHECK_GE(val1, val2) DCHECK_OP(GE, >=, val1, val2)
#define DCHECK_GT(val1, val2) DCHECK_OP(GT, >, val1, val2)

#endif  // PLATFORM_BASE_CHECK_OP_H_
