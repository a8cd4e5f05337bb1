/*
 * Decodes UTF-8 strictly, one code point per call; `*pos` must be below text.size() on entry.
 */
#include "platform/base/strings/utf8.h"

namespace base::internal {

uint32_t ReadUTF8CodePoint(std::string_view text, size_t* pos) {
  const auto lead = static_cast<uint8_t>(text[*pos]);
  // Stepping past the lead first means that every failure below leaves `*pos` one byte on.
  ++*pos;
  if (lead < 0x80) return lead;

  size_t continuation;
  uint32_t code_point;
  uint32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    continuation = 1, code_point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    continuation = 2, code_point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    continuation = 3, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return kInvalidCodePoint;
  }
  if (text.size() - *pos < continuation) return kInvalidCodePoint;
  for (size_t i = 0; i < continuation; ++i) {
    const auto byte = static_cast<uint8_t>(text[*pos + i]);
    if ((byte & 0xC0) != 0x80) return kInvalidCodePoint;
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  // `minimum` rejects overlong forms: C0 AF gives 0x2F, below 0x80.
  if (code_point < minimum || code_point > 0x10FFFF || surrogate) return kInvalidCodePoint;
  *pos += continuation;
  return code_point;
}

}  // namespace base::internal
