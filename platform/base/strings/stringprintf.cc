/*
 * Formats in two passes: vsnprintf first measures, then writes straight into the string. The other
 * functions all end in StringAppendV, the variadic ones opening and closing their own va_list.
 */
#include "platform/base/strings/stringprintf.h"

#include <cstdio>

#include "platform/base/check.h"

namespace base {

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StringPrintV(format, args);
  va_end(args);
  return text;
}

std::string StringPrintV(const char* format, va_list args) {
  std::string text;
  StringAppendV(&text, format, args);
  return text;
}

void StringAppendF(std::string* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StringAppendV(out, format, args);
  va_end(args);
}

void StringAppendV(std::string* out, const char* format, va_list args) {
  va_list measure;
  // Measuring uses up its va_list, so it works on a copy and `args` stays fresh for writing.
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  CHECK(length >= 0) << "invalid format string: " << format;
  // No argument may point into `out`, as the resize can move its buffer before the second pass.
  size_t old_size = out->size();
  // vsnprintf writes a terminating NUL, which lands in std::string's own terminator slot.
  out->resize(old_size + static_cast<size_t>(length));
  std::vsnprintf(out->data() + old_size, static_cast<size_t>(length) + 1, format, args);
}

}  // namespace base
