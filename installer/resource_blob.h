#ifndef INSTALLER_RESOURCE_BLOB_H_
#define INSTALLER_RESOURCE_BLOB_H_

#include <cstdint>

#include "installer/platform.h"

namespace tarnbrook {

// A resource of a module, located by name and type.
class ResourceBlob {
 public:
  ResourceBlob(Platform& platform, ModuleHandle module, const char16_t* name, const char16_t* type);

  bool valid() const { return resource_ != nullptr; }
  uint32_t size() const;
  // The loaded bytes, or null when the resource cannot be loaded.
  const void* data() const;

  // Writes the resource's bytes to a new file at `path`. A failed write leaves the partial
  // file; the answer is false then.
  bool WriteToFile(const char16_t* path) const;

 private:
  Platform& platform_;
  ModuleHandle module_;
  ResourceHandle resource_;
};

}  // namespace tarnbrook

#endif  // INSTALLER_RESOURCE_BLOB_H_
