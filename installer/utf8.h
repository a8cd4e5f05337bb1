#ifndef INSTALLER_UTF8_H_
#define INSTALLER_UTF8_H_

#include <cstdint>

#include "installer/platform.h"

namespace tarnbrook {

// A new NUL-terminated UTF-8 string on the platform heap (release with `Platform::Free`).
// `length` -1 converts up to and including the text's NUL; otherwise that many units, and a NUL
// is added. Null when the text holds an unpaired surrogate or the allocation fails.
char* WideToUtf8(Platform& platform, const char16_t* text, int32_t length);

// The reverse, from NUL-terminated UTF-8; null for malformed UTF-8 or a failed allocation.
char16_t* Utf8ToWide(Platform& platform, const char* text);

}  // namespace tarnbrook

#endif  // INSTALLER_UTF8_H_
