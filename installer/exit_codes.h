/*
 * Numbers the points where the installer can stop, so that the exit code alone tells which step
 * failed.
 */
#ifndef INSTALLER_EXIT_CODES_H_
#define INSTALLER_EXIT_CODES_H_

#include <cstdint>

namespace tarnbrook {

// The installer's own exit codes; otherwise it exits with setup's code.
enum ExitCode : uint32_t {
  kExitSuccess = 0,
  kExitSplitCommandLineFailed = 101,
  kExitCommandLineTooLong = 105,
  kExitWaitFailed = 107,
  kExitPathTooLong = 108,
  kExitNoWorkDirectory = 109,
  kExitNoInstalledSetup = 110,
  kExitInstalledVersionMismatch = 111,
  kExitNoArchive = 112,
  kExitSetupCabinetEnumFailed = 113,
  kExitSetupExpandFailed = 115,
  kExitNoSetup = 116,
  kExitWorkDirectorySecurityFailed = 117,
  kExitUnsupportedSwitch = 118,
  // Used when the installed setup cannot be started to apply a patch: file not found, path not
  // found, any other start error.
  kExitPatchSetupFileNotFound = 119,
  kExitPatchSetupPathNotFound = 120,
  kExitPatchSetupStartFailed = 121,
  kExitSetupFileNotFound = 122,
  kExitSetupPathNotFound = 123,
  kExitSetupStartFailed = 124,
};

}  // namespace tarnbrook

#endif  // INSTALLER_EXIT_CODES_H_
