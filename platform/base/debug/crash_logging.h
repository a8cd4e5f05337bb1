#ifndef PLATFORM_BASE_DEBUG_CRASH_LOGGING_H_
#define PLATFORM_BASE_DEBUG_CRASH_LOGGING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/platform_export.h"

// Crash keys: named string annotations that a crash report would carry. Tests read them back.
namespace base::debug {

enum class CrashKeySize : size_t {
  Size32 = 32,
  Size64 = 64,
  Size256 = 256,
  Size1024 = 1024,
};

class CrashKeyString;

// Returns the key of that name, creating it on first use; keys live for the whole process.
// A later allocation of the same name returns the same key and keeps its first size.
LOOM_PLATFORM_EXPORT CrashKeyString* AllocateCrashKeyString(const char name[], CrashKeySize size);

// Values longer than the key's size are cut to it. A null key is ignored. Thread-safe.
LOOM_PLATFORM_EXPORT void SetCrashKeyString(CrashKeyString* crash_key, std::string_view value);
void ClearCrashKeyString(CrashKeyString* crash_key);

// The current value, or nothing when the key is unknown or clear.
std::optional<std::string> GetCrashKeyValue(std::string_view name);
// Clears every key's value.
void ClearCrashKeysForTesting();

}  // namespace base::debug

#endif  // PLATFORM_BASE_DEBUG_CRASH_LOGGING_H_
