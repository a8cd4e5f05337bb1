/*
 * Validates text one code point at a time, stopping at the first bad one.
 */
#include "platform/base/strings/string_util.h"

#include <cstdint>

#include "platform/base/strings/utf8.h"

namespace base {
namespace {

// The mask drops the plane and the lowest bit, so U+1FFFE and U+1FFFF both give 0xFFFE.
bool IsNoncharacter(uint32_t code_point) {
  return (code_point >= 0xFDD0 && code_point <= 0xFDEF) || (code_point & 0xFFFE) == 0xFFFE;
}

}  // namespace

bool IsStringUTF8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    uint32_t code_point = internal::ReadUTF8CodePoint(text, &pos);
    if (code_point == internal::kInvalidCodePoint || IsNoncharacter(code_point)) return false;
  }
  return true;
}

}  // namespace base
