#ifndef INSTALLER_INSTALLED_SETUP_H_
#define INSTALLER_INSTALLED_SETUP_H_

#include <cstdint>

#include "installer/platform.h"
#include "installer/text.h"

namespace tarnbrook {

// Finds the installed setup program, for patching, from the product's registry key. Answers 0
// with its path, without enclosing quotes, in `path`, or kExitNoInstalledSetup,
// kExitInstalledVersionMismatch or kExitPathTooLong.
uint32_t FindInstalledSetup(Platform& platform, bool system_level, const char16_t* previous_version,
                            PathBuffer& path);

}  // namespace tarnbrook

#endif  // INSTALLER_INSTALLED_SETUP_H_
