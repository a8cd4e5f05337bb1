/*
 * Turns numbers into text with std::to_chars, which ignores the locale and writes no terminating
 * NUL, and bytes into hexadecimal. The integer overloads share one template, while double has its
 * own path.
 */
#include "platform/base/strings/string_number_conversions.h"

#include <charconv>
#include <cmath>

namespace base {
namespace {

template <class T>
std::string IntegerToString(T value) {
  // Room for the longest 64-bit value: -9223372036854775808 takes 20 characters.
  char text[24];
  auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

}  // namespace

std::string NumberToString(int value) { return IntegerToString(value); }
std::string NumberToString(unsigned value) { return IntegerToString(value); }
std::string NumberToString(long value) { return IntegerToString(value); }
std::string NumberToString(unsigned long value) { return IntegerToString(value); }
std::string NumberToString(long long value) { return IntegerToString(value); }
std::string NumberToString(unsigned long long value) { return IntegerToString(value); }

std::string NumberToString(double value) {
  // Gives one spelling for every NaN, whatever its sign or payload.
  if (std::isnan(value)) return "nan";
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

std::string HexEncode(const void* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* in = static_cast<const uint8_t*>(bytes);
  std::string text(size * 2, '\0');
  for (size_t i = 0; i < size; ++i) {
    // The high half goes first: 0xA5 puts 'A' at 2 * i and '5' right after it.
    text[2 * i] = kDigits[in[i] >> 4];
    text[2 * i + 1] = kDigits[in[i] & 0xF];
  }
  return text;
}

std::string HexEncode(std::span<const uint8_t> bytes) {
  return HexEncode(bytes.data(), bytes.size());
}

}  // namespace base
