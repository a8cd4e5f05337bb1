#ifndef INSTALLER_WORK_DIRECTORY_H_
#define INSTALLER_WORK_DIRECTORY_H_

#include <cstdint>

#include "installer/platform.h"
#include "installer/text.h"

namespace tarnbrook {

// Deletes the work directories that earlier runs left in the temporary folder.
void SweepStaleWorkDirectories(Platform& platform);

// Deletes every directory directly under `root` (ending with a backslash) whose name starts
// with `prefix`. Links are removed, never followed.
void DeleteTreesByPrefix(Platform& platform, const char16_t* root, const char16_t* prefix);

// Deletes the directory at `path` with what it holds, as far as it can. Links inside are
// removed, never followed.
void DeleteTree(Platform& platform, const char16_t* path);

// Creates a new work directory in the temporary folder, else beside the program file, and
// leaves its path, ending with a backslash, in `path`. On failure `code` holds the exit code.
bool ChooseWorkDirectory(Platform& platform, ModuleHandle module, PathBuffer& path, uint32_t* code);

// Creates one randomly named directory under `base` (ending with a backslash). `code` becomes
// 0, kExitPathTooLong, kExitNoWorkDirectory or kExitWorkDirectorySecurityFailed.
bool CreateRandomWorkDirectory(Platform& platform, const char16_t* base, PathBuffer& path,
                               uint32_t* code);

// Sets `descriptor` to the work directory's security descriptor (release with
// `Platform::FreeLocal`), or to null where the volume keeps no access-control lists. False only
// when a descriptor was needed and could not be built.
bool BuildWorkDirectorySecurity(Platform& platform, const char16_t* base, void** descriptor);

}  // namespace tarnbrook

#endif  // INSTALLER_WORK_DIRECTORY_H_
