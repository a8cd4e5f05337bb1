/*
 * Turns the module's resources into files and a setup program ready to run. `UnpackPayload` first
 * enumerates "B7", whose callback records the archive and perhaps a patch in the caller's buffers
 * through `ExtractionTargets`. A recorded patch sends control to `PatchInstalledSetup`; otherwise
 * `ExpandSetupCabinet` takes "BL" and then "BN". An empty path means not found, so both buffers
 * are cleared before the first enumeration. On the cabinet route `setup_path` first names the
 * cabinet and later the expanded program.
 */
#include "installer/payload.h"

#include "installer/cabinet.h"
#include "installer/exit_codes.h"
#include "installer/installed_setup.h"
#include "installer/process.h"
#include "installer/resource_blob.h"

namespace tarnbrook {
namespace {

constexpr StartFailureCodes kPatchSetupCodes = {
    kExitPatchSetupFileNotFound, kExitPatchSetupPathNotFound, kExitPatchSetupStartFailed};

// Passed to the callbacks as `context`; its pointers refer to the caller's buffers, so it is used
// only while `UnpackPayload` runs.
struct ExtractionTargets {
  Platform* platform;
  const char16_t* work_directory;
  PathBuffer* archive_path;
  PathBuffer* setup_path;
};

// Writes a resource to the work directory under its own name. A numeric id names no file.
bool WriteResource(Platform& platform, ModuleHandle module, const char16_t* type,
                   const char16_t* name, const char16_t* work_directory, bool allow_empty,
                   PathBuffer& path) {
  // Checked first because a numeric id is no pointer to text, and appending it would read a bad
  // address.
  if (IsResourceId(name)) return false;
  const ResourceBlob blob(platform, module, name, type);
  if (!blob.valid() || (!allow_empty && blob.size() == 0)) return false;
  return BoundedCopy(path, kPathUnits, work_directory) && BoundedAppend(path, kPathUnits, name) &&
         blob.WriteToFile(path);
}

// "B7" and "BL": the archive starts with "lumiva", a setup program or patch with "setup";
// any other name stops the enumeration.
bool OnPayloadResource(ModuleHandle module, const char16_t* type, const char16_t* name,
                       void* context) {
  const auto* targets = static_cast<const ExtractionTargets*>(context);
  PathBuffer path;
  // The name is judged after writing, so a resource refused for its name leaves its file behind.
  // Of several matches, the last one's path remains.
  if (!WriteResource(*targets->platform, module, type, name, targets->work_directory,
                     /*allow_empty=*/false, path)) {
    return false;
  }
  if (StartsWithNoCase(name, u"lumiva")) {
    return BoundedCopy(*targets->archive_path, kPathUnits, path);
  }
  if (StartsWithNoCase(name, u"setup")) return BoundedCopy(*targets->setup_path, kPathUnits, path);
  return false;
}

// "BN": libraries that setup loads from its own folder.
bool OnLibraryResource(ModuleHandle module, const char16_t* type, const char16_t* name,
                       void* context) {
  const auto* targets = static_cast<const ExtractionTargets*>(context);
  PathBuffer path;
  return WriteResource(*targets->platform, module, type, name, targets->work_directory,
                       /*allow_empty=*/true, path);
}

// The installed setup turns the patch into the new setup program at `setup_target`.
uint32_t PatchInstalledSetup(Platform& platform, const LaunchSettings& settings,
                             const char16_t* setup_target, PathBuffer& setup_path) {
  PathBuffer installed;
  uint32_t code =
      FindInstalledSetup(platform, settings.system_level, settings.previous_version, installed);
  if (code == kExitSuccess) {
    CommandLineBuffer command = u"";
    // A command that does not fit gives an error before the run, so the installed setup is not
    // started with a cut command line.
    code = BoundedAppendAll(command, kCommandLineUnits,
                            {u"\"", installed, u"\" --update-setup-exe=\"", setup_path,
                             u"\" --new-setup-exe=\"", setup_target, u"\""}) &&
                   ForwardExtraArguments(settings.command_line, command)
               ? RunAndWait(platform, installed, command, kPatchSetupCodes)
               : kExitCommandLineTooLong;
  }
  // Any failure up to here, including a nonzero code from the installed setup, removes the patch;
  // success leaves it in place.
  if (code != kExitSuccess) {
    platform.RemoveFile(setup_path);
    return code;
  }
  return BoundedCopy(setup_path, kPathUnits, setup_target) ? kExitSuccess : kExitPathTooLong;
}

uint32_t ExpandSetupCabinet(Platform& platform, ModuleHandle module, ExtractionTargets& targets,
                            const char16_t* setup_target) {
  PathBuffer& setup_path = *targets.setup_path;
  // The callback may stop the enumeration, so a cabinet with neither known prefix gives this code.
  // `kExitNoSetup` below is for an enumeration that ends without recording a setup path.
  if (!platform.EnumerateResourceNames(module, u"BL", OnPayloadResource, &targets)) {
    return kExitSetupCabinetEnumFailed;
  }
  if (setup_path[0] == u'\0') return kExitNoSetup;
  const bool expanded = ExpandCabinet(platform, setup_path, setup_target);
  // The cabinet is not needed once tried, whatever the result.
  platform.RemoveFile(setup_path);
  if (!expanded) return kExitSetupExpandFailed;
  // From here `setup_path` names the program instead of the deleted cabinet.
  if (!BoundedCopy(setup_path, kPathUnits, setup_target)) {
    platform.RemoveFile(setup_target);
    return kExitPathTooLong;
  }
  if (!platform.EnumerateResourceNames(module, u"BN", OnLibraryResource, &targets)) {
    return kExitNoSetup;
  }
  return kExitSuccess;
}

}  // namespace

uint32_t UnpackPayload(Platform& platform, const LaunchSettings& settings, ModuleHandle module,
                       const char16_t* work_directory, PathBuffer& archive_path,
                       PathBuffer& setup_path) {
  archive_path[0] = u'\0';
  setup_path[0] = u'\0';
  PathBuffer setup_target;
  if (!BoundedCopy(setup_target, kPathUnits, work_directory) ||
      !BoundedAppend(setup_target, kPathUnits, u"setup.exe")) {
    return kExitPathTooLong;
  }
  ExtractionTargets targets = {&platform, work_directory, &archive_path, &setup_path};
  // Two checks, since a type that holds only a patch enumerates well yet records no archive.
  if (!platform.EnumerateResourceNames(module, u"B7", OnPayloadResource, &targets) ||
      archive_path[0] == u'\0') {
    return kExitNoArchive;
  }
  if (setup_path[0] != u'\0') {
    return PatchInstalledSetup(platform, settings, setup_target, setup_path);
  }
  return ExpandSetupCabinet(platform, module, targets, setup_target);
}

}  // namespace tarnbrook
