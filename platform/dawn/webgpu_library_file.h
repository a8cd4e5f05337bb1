#ifndef PLATFORM_DAWN_WEBGPU_LIBRARY_FILE_H_
#define PLATFORM_DAWN_WEBGPU_LIBRARY_FILE_H_

#include <string>

// Which file the WebGPU library is loaded from, and the check that it is the pinned release.
namespace webgpu_library {

// The environment variable that names the library in place of the installed one.
inline constexpr char kLibraryPathVariable[] = "LOOM_WEBGPU_LIBRARY";

// The file to load: the one the variable names when it is set; otherwise the one installed with
// the package beside the shipped library or program that holds this code (a build tree lays it
// out so too). Empty when neither is known.
std::string FindLibrary();

// The library at `path`, loaded with its symbols kept to itself, when the file is the release
// the layouts are pinned to (kLibrarySha512); null otherwise, with one line logged that says why.
// What is loaded is the very file that was checked, even if another is put at the path meanwhile.
[[nodiscard]] void* OpenPinnedLibrary(const std::string& path);

}  // namespace webgpu_library

#endif  // PLATFORM_DAWN_WEBGPU_LIBRARY_FILE_H_
