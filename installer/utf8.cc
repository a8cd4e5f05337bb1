/*
 * Converts between UTF-16 and UTF-8 in two passes over the input. The first pass decodes
 * everything, refuses malformed text and adds up the exact output size; only then is a single
 * block allocated, so a refusal has nothing to free. The second pass decodes again and writes,
 * ignoring the decoders' answers because the same input has already passed. The caller owns the
 * block.
 */
#include "installer/utf8.h"

namespace tarnbrook {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Reads one code point at `text[*index]` and advances; false for an unpaired surrogate.
bool NextCodePoint(const char16_t* text, uint32_t count, uint32_t* index, uint32_t* code_point) {
  const char16_t unit = text[(*index)++];
  if (IsLowSurrogate(unit)) return false;
  if (!IsHighSurrogate(unit)) {
    *code_point = unit;
    return true;
  }
  // The count is tested first so that a counted text ending in a high surrogate is refused without
  // reading the next unit. For a whole pair, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600.
  if (*index == count || !IsLowSurrogate(text[*index])) return false;
  *code_point = 0x10000 + ((unit - 0xD800u) << 10) + (text[(*index)++] - 0xDC00u);
  return true;
}

uint32_t Utf8Size(uint32_t code_point) {
  return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

char* PutUtf8(uint32_t code_point, char* out) {
  const uint32_t size = Utf8Size(code_point);
  if (size == 1) {
    *out++ = static_cast<char>(code_point);
    return out;
  }
  constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Fills the sequence from its last byte back, six bits at a time, leaving the top bits for the
  // lead byte. U+20AC writes AC, then 82, and the remaining 2 makes the lead E2.
  for (uint32_t i = size - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (code_point & 0x3F));
    code_point >>= 6;
  }
  out[0] = static_cast<char>(kLead[size] | code_point);
  return out + size;
}

// Decodes one UTF-8 sequence and advances; false for anything malformed.
bool NextUtf8(const unsigned char** text, uint32_t* code_point) {
  const unsigned char* in = *text;
  const unsigned char lead = *in++;
  uint32_t extra;
  // The smallest code point that needs this sequence length; anything below it is an overlong
  // form, such as C0 80 for 0.
  uint32_t minimum;
  if (lead < 0x80) {
    *code_point = lead;
    *text = in;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, minimum = 0x80, *code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, minimum = 0x800, *code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, minimum = 0x10000, *code_point = lead & 0x07;
  } else {
    return false;
  }
  for (; extra > 0; --extra, ++in) {
    // The terminating NUL is no continuation byte, so a sequence cut short by the end of the text
    // stops here.
    if ((*in & 0xC0) != 0x80) return false;
    *code_point = (*code_point << 6) | (*in & 0x3F);
  }
  *text = in;
  return *code_point >= minimum && *code_point <= 0x10FFFF &&
         (*code_point < 0xD800 || *code_point > 0xDFFF);
}

}  // namespace

char* WideToUtf8(Platform& platform, const char16_t* text, int32_t length) {
  if (!text || length < -1) return nullptr;
  uint32_t count = 0;
  if (length == -1) {
    while (text[count] != u'\0') ++count;
  } else {
    // A counted text isn't searched for a NUL: one inside the count is converted like any other
    // unit.
    count = static_cast<uint32_t>(length);
  }
  // Starts at 1 for the NUL, so an empty text still gets a block.
  uint32_t bytes = 1;
  uint32_t code_point = 0;
  for (uint32_t i = 0; i < count;) {
    if (!NextCodePoint(text, count, &i, &code_point)) return nullptr;
    bytes += Utf8Size(code_point);
  }
  char* result = static_cast<char*>(platform.Allocate(bytes));
  if (!result) return nullptr;
  char* out = result;
  for (uint32_t i = 0; i < count;) {
    NextCodePoint(text, count, &i, &code_point);
    out = PutUtf8(code_point, out);
  }
  *out = '\0';
  return result;
}

char16_t* Utf8ToWide(Platform& platform, const char* text) {
  if (!text) return nullptr;
  uint32_t units = 1;
  uint32_t code_point = 0;
  for (auto in = reinterpret_cast<const unsigned char*>(text); *in != 0;) {
    if (!NextUtf8(&in, &code_point)) return nullptr;
    units += code_point < 0x10000 ? 1 : 2;
  }
  auto* result = static_cast<char16_t*>(platform.Allocate(units * sizeof(char16_t)));
  if (!result) return nullptr;
  char16_t* out = result;
  for (auto in = reinterpret_cast<const unsigned char*>(text); *in != 0;) {
    NextUtf8(&in, &code_point);
    if (code_point < 0x10000) {
      *out++ = static_cast<char16_t>(code_point);
    } else {
      // The 20 bits left are split in two: 0x1F600 becomes 0xF600, whose halves 0x3D and 0x200
      // give D83D DE00.
      code_point -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
  }
  *out = u'\0';
  return result;
}

}  // namespace tarnbrook
