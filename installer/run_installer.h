#ifndef INSTALLER_RUN_INSTALLER_H_
#define INSTALLER_RUN_INSTALLER_H_

#include <cstdint>

#include "installer/launch_settings.h"
#include "installer/platform.h"

namespace tarnbrook {

// The whole installer: sweeps old work directories, reads the settings, unpacks the payload,
// runs setup and cleans up. Answers the process's exit code: setup's own or the installer's.
uint32_t RunInstaller(Platform& platform, ModuleHandle module);

// Runs the unpacked setup program with the archive, the previous version and the forwarded
// arguments; answers its exit code or the installer's.
uint32_t LaunchSetup(Platform& platform, const LaunchSettings& settings, const char16_t* setup_path,
                     const char16_t* archive_path);

}  // namespace tarnbrook

#endif  // INSTALLER_RUN_INSTALLER_H_
