/*
 * Declares the Platform implementation that talks to Windows, together with the lookup of the
 * program's own module. Callers pair each acquiring call with its release: Allocate with Free, a
 * found search with FindEnd, and opened files, keys and processes with their own close calls.
 * Sizes of text buffers count UTF-16 units, whereas those for raw data count bytes.
 */
#ifndef INSTALLER_WIN_WIN32_PLATFORM_H_
#define INSTALLER_WIN_WIN32_PLATFORM_H_

#include "installer/platform.h"

namespace tarnbrook {

// The installer's platform on Windows itself.
class Win32Platform final : public Platform {
 public:
  void* Allocate(size_t bytes) override;
  void Free(void* block) override;
  // Releases what GetTokenOwnerSidString, ConvertSecurityDescriptor and SplitCommandLine return;
  // those blocks do not come from Allocate.
  void FreeLocal(void* block) override;
  // Returns the length without the NUL, 0 on failure, or the size needed when `size` is too small,
  // so a result of `size` or more means the buffer holds no usable path.
  uint32_t TempPath(char16_t* buffer, uint32_t size) override;
  // A path that does not fit is cut off and the result equals `size`, so callers treat that value
  // as a failure.
  uint32_t ModulePath(ModuleHandle module, char16_t* buffer, uint32_t size) override;
  // Fills `data` with the first match at once; FindNext supplies the later ones, which suits a
  // do-while loop.
  SearchHandle FindFirst(const char16_t* pattern, bool directories_only, FindData* data) override;
  bool FindNext(SearchHandle search, FindData* data) override;
  void FindEnd(SearchHandle search) override;
  bool MakeDirectory(const char16_t* path, void* security_descriptor) override;
  bool RemoveEmptyDirectory(const char16_t* path) override;
  bool RemoveFile(const char16_t* path) override;
  FileHandle CreateFileForWrite(const char16_t* path, bool share_read) override;
  bool WriteToFile(FileHandle file, const void* data, uint32_t bytes, uint32_t* written) override;
  bool CloseFile(FileHandle file) override;
  // The file must be open for writing. Later writes leave the creation time as set.
  bool SetCreationTimeFromDos(FileHandle file, uint16_t date, uint16_t time) override;
  bool SetAttributes(const char16_t* path, uint32_t attributes) override;
  bool VolumeHasPersistentAcls(const char16_t* path) override;
  bool GetTokenOwnerSidString(char16_t** sid) override;
  void* ConvertSecurityDescriptor(const char16_t* text) override;
  bool GenerateRandom(void* buffer, uint32_t bytes) override;
  ResourceHandle LocateResource(ModuleHandle module, const char16_t* name,
                                const char16_t* type) override;
  uint32_t ResourceSize(ModuleHandle module, ResourceHandle resource) override;
  const void* ResourceData(ModuleHandle module, ResourceHandle resource) override;
  bool EnumerateResourceNames(ModuleHandle module, const char16_t* type,
                              ResourceNameCallback callback, void* context) override;
  uint32_t OpenRegistryKey(RegistryRoot root, const char16_t* subkey, uint32_t access,
                           KeyHandle* key) override;
  uint32_t QueryRegistryValue(KeyHandle key, const char16_t* name, uint32_t* type, void* data,
                              uint32_t* size) override;
  void CloseRegistryKey(KeyHandle key) override;
  const char16_t* CommandLine() override;
  char16_t** SplitCommandLine(const char16_t* command_line, int32_t* count) override;
  // Negative, zero or positive for the order of the two strings, compared by the user's locale
  // rather than by code unit.
  int32_t CompareNoCase(const char16_t* left, const char16_t* right) override;
  uint32_t EnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size) override;
  void TrimWorkingSet() override;
  bool LoadCabinetLibrary() override;
  bool CopyFromCabinet(const char* name, const char* directory, CabinetNotifyCallback notify,
                       void* context) override;
  // Returns kErrorSuccess or the Win32 error code; `process` is set only on success.
  uint32_t StartProcess(const char16_t* program, char16_t* command_line,
                        ProcessHandle* process) override;
  bool WaitForExitCode(ProcessHandle process, uint32_t* exit_code) override;
  void CloseProcess(ProcessHandle process) override;
};

// The module the running program was loaded from.
ModuleHandle OwnModule();

}  // namespace tarnbrook

#endif  // INSTALLER_WIN_WIN32_PLATFORM_H_
