/*
 * Reads the uninstall string from the machine or user hive, checks it against the expected version
 * and strips its quotes, all in the caller's `path`.
 */
#include "installer/installed_setup.h"

#include "installer/exit_codes.h"
#include "installer/registry_key.h"

namespace tarnbrook {

uint32_t FindInstalledSetup(Platform& platform, bool system_level, const char16_t* previous_version,
                            PathBuffer& path) {
  RegistryKey key(platform);
  const RegistryRoot root = system_level ? RegistryRoot::kLocalMachine : RegistryRoot::kCurrentUser;
  if (key.Open(root, u"Software\\Talvenor", kKeyQueryValue | kKeyWow64_32Key) != kErrorSuccess ||
      key.ReadString(u"UninstallString", path, kPathUnits) != kErrorSuccess) {
    return kExitNoInstalledSetup;
  }
  // A case-blind substring match over the whole path; a null version skips it.
  if (previous_version && !FindNoCase(path, previous_version)) {
    return kExitInstalledVersionMismatch;
  }
  const uint32_t length = BoundedLength(path, kPathUnits);
  if (length >= 2 && path[0] == u'"' && path[length - 1] == u'"') {
    path[length - 1] = u'\0';
    // The text goes through a second buffer because `path + 1` overlaps `path`: `"a"` has length
    // 3, loses its last quote, then becomes `a`.
    PathBuffer unquoted;
    if (!BoundedCopy(unquoted, kPathUnits, path + 1) || !BoundedCopy(path, kPathUnits, unquoted)) {
      return kExitPathTooLong;
    }
  }
  return kExitSuccess;
}

}  // namespace tarnbrook
