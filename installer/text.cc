/*
 * Builds and searches NUL-terminated UTF-16 text in buffers the caller supplies. Appending is
 * layered: BoundedAppendAll hands each part to BoundedAppend, which finds the end with
 * BoundedLength and leaves the rest of the buffer to BoundedCopy. The searches compare one folded
 * unit at a time, so no step allocates.
 */
#include "installer/text.h"

namespace tarnbrook {

uint32_t BoundedLength(const char16_t* text, uint32_t size) {
  if (!text || size < 2) return 0;
  uint32_t length = 0;
  while (length < size - 1 && text[length] != u'\0') ++length;
  return length;
}

bool BoundedCopy(char16_t* destination, uint32_t size, const char16_t* source) {
  if (!destination || size == 0) return false;
  if (source) {
    for (uint32_t i = 0; i < size; ++i) {
      destination[i] = source[i];
      if (source[i] == u'\0') return true;
    }
  }
  destination[0] = u'\0';
  return false;
}

bool BoundedAppend(char16_t* destination, uint32_t size, const char16_t* source) {
  if (!destination || size == 0) return false;
  const uint32_t length = BoundedLength(destination, size);
  // The length is at most size - 1, so at least one unit is left. With 250 of 260 units used, 10
  // remain, just enough for "setup.exe" and its NUL.
  if (BoundedCopy(destination + length, size - length, source)) return true;
  destination[length] = u'\0';
  return false;
}

bool BoundedAppendAll(char16_t* destination, uint32_t size,
                      std::initializer_list<const char16_t*> parts) {
  for (const char16_t* part : parts) {
    // Parts already appended stay in the buffer when a later one fails.
    if (!BoundedAppend(destination, size, part)) return false;
  }
  return true;
}

bool HexEncode(const uint8_t* bytes, uint32_t count, char16_t* destination, uint32_t size) {
  // Halving size - 1 avoids doubling count, which could wrap: 0x80000000 doubled is 0 in 32 bits.
  if (!destination || size == 0 || count > (size - 1) / 2) return false;
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  for (uint32_t i = 0; i < count; ++i) {
    destination[2 * i] = kDigits[bytes[i] >> 4];
    destination[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  destination[2 * count] = u'\0';
  return true;
}

char16_t FoldAsciiCase(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool StartsWithNoCase(const char16_t* text, const char16_t* prefix) {
  if (!text || !prefix) return false;
  // A text shorter than the prefix ends the loop in time, because its NUL differs from the
  // prefix's unit.
  for (; *prefix != u'\0'; ++text, ++prefix) {
    if (FoldAsciiCase(*text) != FoldAsciiCase(*prefix)) return false;
  }
  return true;
}

const char16_t* FindNoCase(const char16_t* text, const char16_t* pattern) {
  if (!pattern || *pattern == u'\0') return text;
  if (!text) return nullptr;
  for (; *text != u'\0'; ++text) {
    if (StartsWithNoCase(text, pattern)) return text;
  }
  return nullptr;
}

}  // namespace tarnbrook
