#ifndef PLATFORM_BASE_STRINGS_STRING_UTIL_H_
#define PLATFORM_BASE_STRINGS_STRING_UTIL_H_

#include <string_view>

#include "platform/base/platform_export.h"

namespace base {

// True when `text` is well-formed UTF-8 without Unicode noncharacters (U+FDD0..U+FDEF and the
// last two code points of every plane), which have no place in text exchanged between processes.
LOOM_PLATFORM_EXPORT bool IsStringUTF8(std::string_view text);

}  // namespace base

#endif  // PLATFORM_BASE_STRINGS_STRING_UTIL_H_
