#ifndef PLATFORM_BASE_JSON_JSON_WRITER_H_
#define PLATFORM_BASE_JSON_JSON_WRITER_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/base/values.h"

namespace base {

// Writes a Value as JSON text. Dictionary keys come out sorted; doubles keep a fraction or an
// exponent ("1.0") so that they read back as doubles; invalid UTF-8 in strings is written as
// U+FFFD. Doubles that are NaN or infinite have no JSON form: writing fails.
class LOOM_PLATFORM_EXPORT JSONWriter {
 public:
  enum Options {
    // Line breaks and three-space indentation, and a line break at the end.
    OPTIONS_PRETTY_PRINT = 1 << 0,
  };

  // Replaces `*json` with the text; false (with `*json` unspecified) when the value has no JSON
  // form.
  static bool Write(const Value& node, std::string* json);
  static bool WriteWithOptions(const Value& node, int options, std::string* json);
};

}  // namespace base

#endif  // PLATFORM_BASE_JSON_JSON_WRITER_H_
