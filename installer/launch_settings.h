#ifndef INSTALLER_LAUNCH_SETTINGS_H_
#define INSTALLER_LAUNCH_SETTINGS_H_

#include <cstdint>

#include "installer/platform.h"

namespace tarnbrook {

enum class Operation { kInstall = 0, kCleanup = 1 };

// What the installer was asked to do, read once at start-up.
struct LaunchSettings {
  char16_t** argv = nullptr;  // released with `Platform::FreeLocal`
  int32_t argc = 0;
  const char16_t* command_line = nullptr;  // the raw command line, forwarded to setup
  Operation operation = Operation::kInstall;
  bool system_level = false;
  bool unsupported_switch = false;
  const char16_t* previous_version = nullptr;  // text of a resource of the module
};

// Reads the previous-version resource, the switches and the machine-level environment
// variable. False when the command line could not be split.
bool BuildLaunchSettings(Platform& platform, ModuleHandle module, LaunchSettings* settings);
void ReleaseLaunchSettings(Platform& platform, LaunchSettings* settings);

}  // namespace tarnbrook

#endif  // INSTALLER_LAUNCH_SETTINGS_H_
