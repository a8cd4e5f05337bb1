#ifndef PLATFORM_BASE_STRINGS_UTF8_H_
#define PLATFORM_BASE_STRINGS_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base::internal {

inline constexpr uint32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the code point at `*pos` and advances `*pos` past it. An invalid sequence (overlong,
// surrogate, beyond U+10FFFF, truncated) yields kInvalidCodePoint and advances by one byte.
uint32_t ReadUTF8CodePoint(std::string_view text, size_t* pos);

}  // namespace base::internal

#endif  // PLATFORM_BASE_STRINGS_UTF8_H_
