#ifndef PLATFORM_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define PLATFORM_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/platform_export.h"

namespace base {

// Decimal text of a number. Floating-point values use the shortest text that reads back to
// the same value ("0.1", "1e+100", "nan", "inf").
std::string NumberToString(int value);
std::string NumberToString(unsigned value);
std::string NumberToString(long value);
std::string NumberToString(unsigned long value);
std::string NumberToString(long long value);
std::string NumberToString(unsigned long long value);
std::string NumberToString(double value);

// Upper-case hexadecimal text of the bytes, two digits per byte, in order.
LOOM_PLATFORM_EXPORT std::string HexEncode(const void* bytes, size_t size);
LOOM_PLATFORM_EXPORT std::string HexEncode(std::span<const uint8_t> bytes);

}  // namespace base

#endif  // PLATFORM_BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
