/*
 * Holds at most one open registry key and reads string values from it, turning whatever bytes are
 * stored into NUL-terminated text or an error code.
 */
#include "installer/registry_key.h"

namespace tarnbrook {

uint32_t RegistryKey::Open(RegistryRoot root, const char16_t* subkey, uint32_t access) {
  // Comes first, so a failed open leaves no key held rather than the old one.
  Close();
  KeyHandle key = nullptr;
  const uint32_t error = platform_.OpenRegistryKey(root, subkey, access, &key);
  if (error == kErrorSuccess) key_ = key;
  return error;
}

void RegistryKey::Close() {
  if (key_) platform_.CloseRegistryKey(key_);
  key_ = nullptr;
}

uint32_t RegistryKey::ReadString(const char16_t* name, char16_t* buffer, uint32_t size) {
  if (!key_) return kErrorInvalidHandle;
  if (!buffer || size == 0) return kErrorMoreData;
  uint32_t type = 0;
  uint32_t bytes = size * sizeof(char16_t);
  const uint32_t error = platform_.QueryRegistryValue(key_, name, &type, buffer, &bytes);
  if (error != kErrorSuccess) return error;
  // Tested after the query's error, so a value of another type that is also too big answers
  // kErrorMoreData.
  if (type != kRegistryString) return kErrorNotSupported;
  // The division drops an odd last byte: 5 bytes give 2 units, and 1 byte gives 0, which reads as
  // empty text.
  const uint32_t units = bytes / sizeof(char16_t);
  if (units > size) return kErrorMoreData;
  if (units == 0) {
    buffer[0] = u'\0';
    return kErrorSuccess;
  }
  if (buffer[units - 1] == u'\0') return kErrorSuccess;
  // The stored text has no NUL of its own, so one more unit is needed: 2 units in a buffer of 2
  // are refused.
  if (units >= size) return kErrorMoreData;
  buffer[units] = u'\0';
  return kErrorSuccess;
}

bool ReadRegistryString(Platform& platform, RegistryRoot root, const char16_t* subkey,
                        const char16_t* name, char16_t* buffer, uint32_t size) {
  RegistryKey key(platform);
  // The key closes itself on both returns.
  if (key.Open(root, subkey, kKeyQueryValue) != kErrorSuccess) return false;
  return key.ReadString(name, buffer, size) == kErrorSuccess;
}

}  // namespace tarnbrook
