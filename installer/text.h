#ifndef INSTALLER_TEXT_H_
#define INSTALLER_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tarnbrook {

// Sizes in UTF-16 units, the terminating NUL included.
inline constexpr uint32_t kPathUnits = 260;
inline constexpr uint32_t kCommandLineUnits = 1040;
inline constexpr uint32_t kSecurityTextUnits = 300;
inline constexpr uint32_t kSwitchUnits = 2;

using PathBuffer = char16_t[kPathUnits];
using CommandLineBuffer = char16_t[kCommandLineUnits];

// 0 for a null text or a size below 2; otherwise the units before the NUL, at most size - 1.
uint32_t BoundedLength(const char16_t* text, uint32_t size);

// Copies `source` with its NUL. When it does not fit, `destination` is left empty.
bool BoundedCopy(char16_t* destination, uint32_t size, const char16_t* source);

// Appends `source` with its NUL. When it does not fit, `destination` keeps its old text.
bool BoundedAppend(char16_t* destination, uint32_t size, const char16_t* source);

// Appends each part in turn; stops at the first that does not fit and answers false.
bool BoundedAppendAll(char16_t* destination, uint32_t size,
                      std::initializer_list<const char16_t*> parts);

// Two upper-case digits per byte, high nibble first, and a NUL; nothing is written when the
// digits and the NUL do not fit.
bool HexEncode(const uint8_t* bytes, uint32_t count, char16_t* destination, uint32_t size);

// Only A-Z are folded; every other unit must match exactly.
char16_t FoldAsciiCase(char16_t unit);
bool StartsWithNoCase(const char16_t* text, const char16_t* prefix);
// The first occurrence of `pattern`; a null or empty pattern gives `text` itself.
const char16_t* FindNoCase(const char16_t* text, const char16_t* pattern);

}  // namespace tarnbrook

#endif  // INSTALLER_TEXT_H_
