/*
 * Carries an installation from start to end and turns its outcome into one exit code. RunInstaller
 * sweeps, builds the settings and hands them to Install, which picks a work directory, unpacks
 * into it, starts setup through LaunchSetup and then cleans up. The settings are released last
 * because Install and LaunchSetup still read from them.
 */
#include "installer/run_installer.h"

#include "installer/exit_codes.h"
#include "installer/payload.h"
#include "installer/process.h"
#include "installer/registry_key.h"
#include "installer/text.h"
#include "installer/work_directory.h"

namespace tarnbrook {
namespace {

constexpr StartFailureCodes kSetupCodes = {kExitSetupFileNotFound, kExitSetupPathNotFound,
                                           kExitSetupStartFailed};

// Unless the user asked to keep them, the unpacked files go. The directory goes too once
// nothing else remains in it; otherwise the next run's sweep takes it.
void CleanUp(Platform& platform, const char16_t* work_directory, const char16_t* archive_path,
             const char16_t* setup_path) {
  char16_t keep[kSwitchUnits];
  // The comparison looks at the first unit alone, so a longer value such as "00" has to be turned
  // away by the bounded read.
  if (ReadRegistryString(platform, RegistryRoot::kCurrentUser, u"Software\\Talvenor",
                         u"LumivaInstallerCleanup", keep, kSwitchUnits) &&
      keep[0] == u'0') {
    return;
  }
  platform.RemoveFile(archive_path);
  platform.RemoveFile(setup_path);
  // This must follow the file removals, since a directory that still has entries is not removed.
  platform.RemoveEmptyDirectory(work_directory);
}

uint32_t Install(Platform& platform, ModuleHandle module, const LaunchSettings& settings) {
  // Tested before the cleanup operation, so a command line with both switches reports the
  // unsupported one.
  if (settings.unsupported_switch) return kExitUnsupportedSwitch;
  if (settings.operation == Operation::kCleanup) return kExitSuccess;
  PathBuffer work_directory;
  // Preset to a failure, so a false answer that sets no code of its own is not taken for success.
  uint32_t code = kExitNoWorkDirectory;
  if (!ChooseWorkDirectory(platform, module, work_directory, &code)) return code;
  PathBuffer archive_path;
  PathBuffer setup_path;
  code = UnpackPayload(platform, settings, module, work_directory, archive_path, setup_path);
  platform.TrimWorkingSet();
  // Setup is skipped after a failed unpack, but the code is kept and CleanUp still runs.
  if (code == kExitSuccess) code = LaunchSetup(platform, settings, setup_path, archive_path);
  CleanUp(platform, work_directory, archive_path, setup_path);
  return code;
}

}  // namespace

uint32_t RunInstaller(Platform& platform, ModuleHandle module) {
  SweepStaleWorkDirectories(platform);
  LaunchSettings settings;
  const uint32_t code = BuildLaunchSettings(platform, module, &settings)
                            ? Install(platform, module, settings)
                            : kExitSplitCommandLineFailed;
  // Runs after a failed build too, so settings that were filled in part are released as well.
  ReleaseLaunchSettings(platform, &settings);
  return code;
}

uint32_t LaunchSetup(Platform& platform, const LaunchSettings& settings, const char16_t* setup_path,
                     const char16_t* archive_path) {
  // The program path goes separately and unquoted; the command line repeats it in quotes as its
  // first argument.
  PathBuffer program;
  if (!BoundedCopy(program, kPathUnits, setup_path)) return kExitCommandLineTooLong;
  CommandLineBuffer command = u"";
  bool fits =
      BoundedAppendAll(command, kCommandLineUnits,
                       {u"\"", setup_path, u"\" --install-archive=\"", archive_path, u"\""});
  if (fits && settings.previous_version) {
    fits = BoundedAppendAll(command, kCommandLineUnits,
                            {u" --previous-version=\"", settings.previous_version, u"\""});
  }
  // Setup must never run without the arguments the user gave.
  if (!fits || !ForwardExtraArguments(settings.command_line, command)) {
    return kExitCommandLineTooLong;
  }
  return RunAndWait(platform, program, command, kSetupCodes);
}

}  // namespace tarnbrook
