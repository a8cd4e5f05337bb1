#ifndef INSTALLER_PLATFORM_H_
#define INSTALLER_PLATFORM_H_

#include <cstddef>
#include <cstdint>

namespace tarnbrook {

// Opaque handles; null means none.
using ModuleHandle = struct ModuleObject*;
using ResourceHandle = struct ResourceObject*;
using FileHandle = struct FileObject*;
using SearchHandle = struct SearchObject*;
using KeyHandle = struct KeyObject*;
using ProcessHandle = struct ProcessObject*;

// Windows error codes the installer tells apart.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorMoreData = 234;

inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeReparsePoint = 0x400;

inline constexpr uint32_t kRegistryString = 1;  // REG_SZ
inline constexpr uint32_t kKeyQueryValue = 0x0001;
inline constexpr uint32_t kKeyWow64_32Key = 0x0200;

enum class RegistryRoot { kCurrentUser, kLocalMachine };

// A directory entry as a search reports it.
struct FindData {
  uint32_t attributes;
  char16_t name[260];
  char16_t short_name[14];  // empty when the entry has no 8.3 name
};

// Names below 0x10000 are numeric resource ids, not text.
inline bool IsResourceId(const char16_t* name) {
  return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

using ResourceNameCallback = bool (*)(ModuleHandle module, const char16_t* type,
                                      const char16_t* name, void* context);

// The notifications of a cabinet expansion, by the cabinet library's numbering.
enum class CabinetNotification : int32_t {
  kCabinetInfo = 0,
  kPartialFile = 1,
  kCopyFile = 2,
  kCloseFileInfo = 3,
  kNextCabinet = 4,
  kEnumerate = 5,
};

// What a notification says of the file in hand.
struct CabinetEntry {
  const char* name;  // the name inside the cabinet (UTF-8)
  FileHandle file;   // kCloseFileInfo: the file that kCopyFile opened
  uint16_t date;     // DOS date and time, local
  uint16_t time;
  uint16_t attributes;
};

// Answers -1 to abort; for kCopyFile the file to write the entry to (null: skip the entry);
// for kCloseFileInfo 1 when the file was closed; otherwise 0.
using CabinetNotifyCallback = intptr_t (*)(CabinetNotification type, const CabinetEntry& entry,
                                           void* context);

// The operating-system calls of the installer. The shipped program implements it over Win32;
// tests implement it in memory. Texts are NUL-terminated UTF-16.
class Platform {
 public:
  // Process heap; `Allocate` answers null when out of memory.
  virtual void* Allocate(size_t bytes) = 0;
  virtual void Free(void* block) = 0;
  // Releases what the security calls below hand out.
  virtual void FreeLocal(void* block) = 0;

  // Both answer the text's length, or the size needed (temp path) or `size` (module path) when
  // it does not fit, or 0 on failure.
  virtual uint32_t TempPath(char16_t* buffer, uint32_t size) = 0;
  virtual uint32_t ModulePath(ModuleHandle module, char16_t* buffer, uint32_t size) = 0;

  virtual SearchHandle FindFirst(const char16_t* pattern, bool directories_only,
                                 FindData* data) = 0;
  virtual bool FindNext(SearchHandle search, FindData* data) = 0;
  virtual void FindEnd(SearchHandle search) = 0;

  // `security_descriptor` may be null for the default security.
  virtual bool MakeDirectory(const char16_t* path, void* security_descriptor) = 0;
  virtual bool RemoveEmptyDirectory(const char16_t* path) = 0;
  virtual bool RemoveFile(const char16_t* path) = 0;
  // Write access, always a new file, shared for reading when asked; null on failure.
  virtual FileHandle CreateFileForWrite(const char16_t* path, bool share_read) = 0;
  virtual bool WriteToFile(FileHandle file, const void* data, uint32_t bytes,
                           uint32_t* written) = 0;
  virtual bool CloseFile(FileHandle file) = 0;
  // Sets the creation time from a DOS date and time taken as local time.
  virtual bool SetCreationTimeFromDos(FileHandle file, uint16_t date, uint16_t time) = 0;
  virtual bool SetAttributes(const char16_t* path, uint32_t attributes) = 0;

  virtual bool VolumeHasPersistentAcls(const char16_t* path) = 0;
  // The process token owner's SID as text, released with `FreeLocal`.
  virtual bool GetTokenOwnerSidString(char16_t** sid) = 0;
  // A security descriptor from its definition-language text, released with `FreeLocal`; null
  // on failure.
  virtual void* ConvertSecurityDescriptor(const char16_t* text) = 0;
  virtual bool GenerateRandom(void* buffer, uint32_t bytes) = 0;

  virtual ResourceHandle LocateResource(ModuleHandle module, const char16_t* name,
                                        const char16_t* type) = 0;
  virtual uint32_t ResourceSize(ModuleHandle module, ResourceHandle resource) = 0;
  // Loads and locks the resource; null on failure.
  virtual const void* ResourceData(ModuleHandle module, ResourceHandle resource) = 0;
  virtual bool EnumerateResourceNames(ModuleHandle module, const char16_t* type,
                                      ResourceNameCallback callback, void* context) = 0;

  // Both answer a Windows error code. `size` is in bytes, in and out.
  virtual uint32_t OpenRegistryKey(RegistryRoot root, const char16_t* subkey, uint32_t access,
                                   KeyHandle* key) = 0;
  virtual uint32_t QueryRegistryValue(KeyHandle key, const char16_t* name, uint32_t* type,
                                      void* data, uint32_t* size) = 0;
  virtual void CloseRegistryKey(KeyHandle key) = 0;

  // The process's raw command line, and its split into arguments (released with `FreeLocal`;
  // null on failure).
  virtual const char16_t* CommandLine() = 0;
  virtual char16_t** SplitCommandLine(const char16_t* command_line, int32_t* count) = 0;
  // Compares as the system does, ignoring case; 0 when equal.
  virtual int32_t CompareNoCase(const char16_t* left, const char16_t* right) = 0;
  // Answers the value's length, or the size needed when it does not fit, or 0 when unset.
  virtual uint32_t EnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size) = 0;
  virtual void TrimWorkingSet() = 0;

  // Loads the system's cabinet library, from the system folder only; true when it is usable.
  virtual bool LoadCabinetLibrary() = 0;
  // Expands the cabinet `name` in `directory` (UTF-8, the directory ending with a backslash),
  // calling `notify` for each step; false when the library fails or `notify` aborts.
  virtual bool CopyFromCabinet(const char* name, const char* directory,
                               CabinetNotifyCallback notify, void* context) = 0;

  // Starts `program` without a window; answers 0 or the Windows error code.
  virtual uint32_t StartProcess(const char16_t* program, char16_t* command_line,
                                ProcessHandle* process) = 0;
  // Waits without a time limit; false when waiting or reading the exit code fails.
  virtual bool WaitForExitCode(ProcessHandle process, uint32_t* exit_code) = 0;
  virtual void CloseProcess(ProcessHandle process) = 0;

 protected:
  ~Platform() = default;
};

}  // namespace tarnbrook

#endif  // INSTALLER_PLATFORM_H_
