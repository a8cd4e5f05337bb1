/*
 * Declares printf-style formatters whose attributes let the compiler check format strings and, for
 * the variadic ones, the arguments.
 */
#ifndef PLATFORM_BASE_STRINGS_STRINGPRINTF_H_
#define PLATFORM_BASE_STRINGS_STRINGPRINTF_H_

#include <cstdarg>
#include <string>

#include "platform/base/platform_export.h"

namespace base {

// printf-style formatting into a std::string.
[[nodiscard]] LOOM_PLATFORM_EXPORT std::string StringPrintf(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// The 0 says that there are no arguments to compare, since a va_list hides them; only the format
// is checked.
[[nodiscard]] std::string StringPrintV(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));

// Appends the formatted text to `out`.
void StringAppendF(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void StringAppendV(std::string* out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace base

#endif  // PLATFORM_BASE_STRINGS_STRINGPRINTF_H_
