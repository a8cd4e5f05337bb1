/*
 * Carries out the installer's Platform interface with direct Win32 calls, so the rest of the
 * installer can run without naming Windows types. Text and handles cross the boundary by casts,
 * while failures are turned into null, false or a Win32 error code. The class holds no state, so
 * instances are interchangeable and a block allocated through one can be freed through another.
 * Memory that Windows itself allocates for a result comes from the local heap and goes back
 * through FreeLocal, not Free.
 */
#include "installer/win/win32_platform.h"

// The other Windows headers need <windows.h> first.
// clang-format off
#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <shellapi.h>
// clang-format on

#include "installer/text.h"
#include "installer/win/cabinet_library.h"

// The linker places this symbol at the start of the image, so its address is the module handle of
// whatever binary this code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tarnbrook {
namespace {

// wchar_t is 16 bits wide on Windows, so these casts change the type and leave the text as it is.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// The interface's handle types are opaque pointers; these overloads turn each back into the Win32
// handle it was cast from.
HMODULE Native(ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }
HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
HANDLE Native(SearchHandle search) { return reinterpret_cast<HANDLE>(search); }
HANDLE Native(ProcessHandle process) { return reinterpret_cast<HANDLE>(process); }
HKEY Native(KeyHandle key) { return reinterpret_cast<HKEY>(key); }
HRSRC Native(ResourceHandle resource) { return reinterpret_cast<HRSRC>(resource); }

// Windows leaves the alternate name empty when an entry has no separate 8.3 name, so users of
// `short_name` need the long name as a fallback.
void CopyFindData(const WIN32_FIND_DATAW& found, FindData* data) {
  data->attributes = found.dwFileAttributes;
  BoundedCopy(data->name, sizeof(data->name) / sizeof(data->name[0]), Utf16(found.cFileName));
  BoundedCopy(data->short_name, sizeof(data->short_name) / sizeof(data->short_name[0]),
              Utf16(found.cAlternateFileName));
}

// EnumResourceNamesW passes one parameter through, so the callback and its context share this
// struct.
struct EnumerationContext {
  ResourceNameCallback callback;
  void* context;
};

// A false result from the callback ends the enumeration early. The name may be an integer
// identifier in pointer form rather than text, so it must be tested before it is read.
BOOL CALLBACK OnResourceName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR parameter) {
  const auto* enumeration = reinterpret_cast<const EnumerationContext*>(parameter);
  return enumeration->callback(reinterpret_cast<ModuleHandle>(module), Utf16(type), Utf16(name),
                               enumeration->context);
}

}  // namespace

ModuleHandle OwnModule() { return reinterpret_cast<ModuleHandle>(&__ImageBase); }

// The block is not zeroed, and null means the heap could not supply it.
void* Win32Platform::Allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }

void Win32Platform::Free(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void Win32Platform::FreeLocal(void* block) { LocalFree(block); }

uint32_t Win32Platform::TempPath(char16_t* buffer, uint32_t size) {
  return GetTempPathW(size, Wide(buffer));
}

uint32_t Win32Platform::ModulePath(ModuleHandle module, char16_t* buffer, uint32_t size) {
  return GetModuleFileNameW(Native(module), Wide(buffer), size);
}

// Limiting the search to directories is a hint that a file system may ignore, so callers still
// have to check the attributes. INVALID_HANDLE_VALUE becomes null, and such a search needs no
// FindEnd.
SearchHandle Win32Platform::FindFirst(const char16_t* pattern, bool directories_only,
                                      FindData* data) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(
      Wide(pattern), FindExInfoStandard, &found,
      directories_only ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  CopyFindData(found, data);
  return reinterpret_cast<SearchHandle>(search);
}

// False stands for the end of the listing as well as for an error, and `data` then keeps the
// previous entry.
bool Win32Platform::FindNext(SearchHandle search, FindData* data) {
  WIN32_FIND_DATAW found;
  if (!FindNextFileW(Native(search), &found)) return false;
  CopyFindData(found, data);
  return true;
}

void Win32Platform::FindEnd(SearchHandle search) { FindClose(Native(search)); }

// Without a descriptor no attributes are passed at all, and the directory gets its default
// security, normally inherited from its parent. An existing directory makes the call fail.
bool Win32Platform::MakeDirectory(const char16_t* path, void* security_descriptor) {
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), security_descriptor, FALSE};
  return CreateDirectoryW(Wide(path), security_descriptor ? &attributes : nullptr);
}

bool Win32Platform::RemoveEmptyDirectory(const char16_t* path) {
  return RemoveDirectoryW(Wide(path));
}

bool Win32Platform::RemoveFile(const char16_t* path) { return DeleteFileW(Wide(path)); }

// CREATE_ALWAYS empties a file that already exists. With `share_read` false, nobody else can open
// the file until it is closed.
FileHandle Win32Platform::CreateFileForWrite(const char16_t* path, bool share_read) {
  const HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, share_read ? FILE_SHARE_READ : 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<FileHandle>(file);
}

// `written` is set on failure too, and a true result alone does not tell how much was written;
// compare the count with `bytes`.
bool Win32Platform::WriteToFile(FileHandle file, const void* data, uint32_t bytes,
                                uint32_t* written) {
  DWORD done = 0;
  const bool ok = WriteFile(Native(file), data, bytes, &done, nullptr);
  *written = done;
  return ok;
}

bool Win32Platform::CloseFile(FileHandle file) { return CloseHandle(Native(file)); }

// DOS stamps hold local time while NTFS keeps UTC, hence the conversion between the two. For
// example, date 0x5A21 splits into year 45, month 1 and day 1, which is 1 January 2025. The null
// arguments leave the access and write times alone.
bool Win32Platform::SetCreationTimeFromDos(FileHandle file, uint16_t date, uint16_t time) {
  FILETIME local;
  FILETIME universal;
  return DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &universal) &&
         SetFileTime(Native(file), &universal, nullptr, nullptr);
}

bool Win32Platform::SetAttributes(const char16_t* path, uint32_t attributes) {
  return SetFileAttributesW(Wide(path), attributes);
}

bool Win32Platform::VolumeHasPersistentAcls(const char16_t* path) {
  wchar_t volume[kPathUnits];
  DWORD flags = 0;
  return GetVolumePathNameW(Wide(path), volume, kPathUnits) &&
         GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_PERSISTENT_ACLS) != 0;
}

// Asks twice: once with no buffer to learn the size, then with a block of that size. On success
// the string belongs to the caller, who releases it with FreeLocal; on failure `sid` is null.
bool Win32Platform::GetTokenOwnerSidString(char16_t** sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // The sizing call is meant to fail; anything but ERROR_INSUFFICIENT_BUFFER is a real error.
  bool ok = !GetTokenInformation(token, TokenOwner, nullptr, 0, &size) &&
            GetLastError() == ERROR_INSUFFICIENT_BUFFER && size != 0;
  void* owner = ok ? LocalAlloc(LPTR, size) : nullptr;
  wchar_t* text = nullptr;
  // The SID that Owner points to lies inside the `owner` block, so it has to be converted before
  // that block is freed.
  ok = owner && GetTokenInformation(token, TokenOwner, owner, size, &size) &&
       ConvertSidToStringSidW(static_cast<TOKEN_OWNER*>(owner)->Owner, &text);
  if (owner) LocalFree(owner);
  CloseHandle(token);
  *sid = reinterpret_cast<char16_t*>(text);
  return ok;
}

// The descriptor is a single self-relative block from the local heap, which the caller releases
// with FreeLocal. Malformed text gives null.
void* Win32Platform::ConvertSecurityDescriptor(const char16_t* text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(text), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

// SystemFunction036 is the exported name of RtlGenRandom, the system's cryptographic random
// generator.
bool Win32Platform::GenerateRandom(void* buffer, uint32_t bytes) {
  return SystemFunction036(buffer, bytes);
}

ResourceHandle Win32Platform::LocateResource(ModuleHandle module, const char16_t* name,
                                             const char16_t* type) {
  return reinterpret_cast<ResourceHandle>(FindResourceW(Native(module), Wide(name), Wide(type)));
}

uint32_t Win32Platform::ResourceSize(ModuleHandle module, ResourceHandle resource) {
  return SizeofResource(Native(module), Native(resource));
}

// The pointer leads into the loaded module itself: it is read-only, needs no release and lasts as
// long as the module stays loaded.
const void* Win32Platform::ResourceData(ModuleHandle module, ResourceHandle resource) {
  const HGLOBAL loaded = LoadResource(Native(module), Native(resource));
  return loaded ? LockResource(loaded) : nullptr;
}

// The context can sit on the stack because the enumeration finishes before the call returns. The
// result is also false when the callback stopped it or the type has no resources.
bool Win32Platform::EnumerateResourceNames(ModuleHandle module, const char16_t* type,
                                           ResourceNameCallback callback, void* context) {
  EnumerationContext enumeration = {callback, context};
  return EnumResourceNamesW(Native(module), Wide(type), OnResourceName,
                            reinterpret_cast<LONG_PTR>(&enumeration));
}

// Returns the Win32 error code itself, so callers can tell a missing key from a refused one. `key`
// is written only on success.
uint32_t Win32Platform::OpenRegistryKey(RegistryRoot root, const char16_t* subkey, uint32_t access,
                                        KeyHandle* key) {
  HKEY opened = nullptr;
  const LSTATUS error =
      RegOpenKeyExW(root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                    Wide(subkey), 0, access, &opened);
  if (error == ERROR_SUCCESS) *key = reinterpret_cast<KeyHandle>(opened);
  return static_cast<uint32_t>(error);
}

// `size` counts bytes, not characters, on the way in and out. It is updated on failure as well, so
// after ERROR_MORE_DATA it tells how large the buffer must be. Stored strings need not end with a
// NUL.
uint32_t Win32Platform::QueryRegistryValue(KeyHandle key, const char16_t* name, uint32_t* type,
                                           void* data, uint32_t* size) {
  DWORD value_type = 0;
  DWORD bytes = *size;
  const LSTATUS error = RegQueryValueExW(Native(key), Wide(name), nullptr, &value_type,
                                         static_cast<BYTE*>(data), &bytes);
  *type = value_type;
  *size = bytes;
  return static_cast<uint32_t>(error);
}

void Win32Platform::CloseRegistryKey(KeyHandle key) { RegCloseKey(Native(key)); }

const char16_t* Win32Platform::CommandLine() { return Utf16(GetCommandLineW()); }

// The array and its strings are one local-heap block, released with a single FreeLocal on the
// array. A null result means the split failed.
char16_t** Win32Platform::SplitCommandLine(const char16_t* command_line, int32_t* count) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(Wide(command_line), &argc);
  *count = argc;
  return reinterpret_cast<char16_t**>(argv);
}

int32_t Win32Platform::CompareNoCase(const char16_t* left, const char16_t* right) {
  return lstrcmpiW(Wide(left), Wide(right));
}

// Gives 0 for a missing variable, the length without the NUL on success, or the size needed, NUL
// included, when the buffer is too small.
uint32_t Win32Platform::EnvironmentVariable(const char16_t* name, char16_t* buffer, uint32_t size) {
  return GetEnvironmentVariableW(Wide(name), Wide(buffer), size);
}

// Passing -1 for both limits asks Windows to take as many pages as possible out of the working
// set; they come back as they are touched.
void Win32Platform::TrimWorkingSet() {
  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

bool Win32Platform::LoadCabinetLibrary() { return cabinet::Load(); }

// Needs a successful LoadCabinetLibrary first, which supplies the module that the FDI functions
// are looked up in.
bool Win32Platform::CopyFromCabinet(const char* name, const char* directory,
                                    CabinetNotifyCallback notify, void* context) {
  return cabinet::Copy(name, directory, notify, context);
}

// CreateProcessW may write into the command line, so it must be a modifiable buffer and never a
// literal. The child inherits no handles and, if it is a console program, gets no console window.
uint32_t Win32Platform::StartProcess(const char16_t* program, char16_t* command_line,
                                     ProcessHandle* process) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION information = {};
  if (!CreateProcessW(Wide(program), Wide(command_line), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &information)) {
    return GetLastError();
  }
  // Closing the thread handle does not stop the thread. The process handle goes to the caller, who
  // ends with CloseProcess.
  CloseHandle(information.hThread);
  *process = reinterpret_cast<ProcessHandle>(information.hProcess);
  return kErrorSuccess;
}

// Blocks for as long as the process runs. `exit_code` stays untouched when the result is false.
bool Win32Platform::WaitForExitCode(ProcessHandle process, uint32_t* exit_code) {
  DWORD code = 0;
  if (WaitForSingleObject(Native(process), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(Native(process), &code)) {
    return false;
  }
  *exit_code = code;
  return true;
}

void Win32Platform::CloseProcess(ProcessHandle process) { CloseHandle(Native(process)); }

}  // namespace tarnbrook
