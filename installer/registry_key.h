#ifndef INSTALLER_REGISTRY_KEY_H_
#define INSTALLER_REGISTRY_KEY_H_

#include <cstdint>

#include "installer/platform.h"

namespace tarnbrook {

// An open registry key, closed on destruction.
class RegistryKey {
 public:
  explicit RegistryKey(Platform& platform) : platform_(platform) {}
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() { Close(); }

  bool is_open() const { return key_ != nullptr; }

  // Closes any key held first; answers the Windows error code.
  uint32_t Open(RegistryRoot root, const char16_t* subkey, uint32_t access);
  void Close();

  // Reads a REG_SZ value into `buffer` of `size` units, always NUL-terminated on success.
  // Other value types answer kErrorNotSupported; text that leaves no room for a NUL answers
  // kErrorMoreData; platform errors are answered as they are.
  uint32_t ReadString(const char16_t* name, char16_t* buffer, uint32_t size);

 private:
  Platform& platform_;
  KeyHandle key_ = nullptr;
};

// Opens `subkey` for querying in the native view and reads one string value; true on success.
bool ReadRegistryString(Platform& platform, RegistryRoot root, const char16_t* subkey,
                        const char16_t* name, char16_t* buffer, uint32_t size);

}  // namespace tarnbrook

#endif  // INSTALLER_REGISTRY_KEY_H_
