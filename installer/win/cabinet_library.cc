/*
 * Expands cabinets through FDI functions that are looked up at run time in the system's
 * cabinet.dll. Load has to succeed before Copy is called, because Copy resolves its entry points
 * from the module handle that Load stores. Copy then builds an FDI context from the memory and
 * file callbacks below, runs the expansion and destroys the context. While it runs, Notify turns
 * FDI's events into CabinetEntry values for the caller's callback.
 */
#include "installer/win/cabinet_library.h"

// The other Windows headers need <windows.h> first.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <fdi.h>
// clang-format on

#include "installer/text.h"
#include "installer/utf8.h"
#include "installer/win/win32_platform.h"

namespace tarnbrook::cabinet {
namespace {

using CreateFunction = HFDI(DIAMONDAPI*)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE,
                                         PFNSEEK, int, PERF);
using CopyFunction = BOOL(DIAMONDAPI*)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
using DestroyFunction = BOOL(DIAMONDAPI*)(HFDI);

// Loaded once and kept for the life of the process.
HMODULE library = nullptr;

// FDI carries a single user pointer through to its notifications, so the callback and its own
// context travel together in this struct.
struct Forwarding {
  CabinetNotifyCallback notify;
  void* context;
};

void* DIAMONDAPI Allocate(ULONG bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }

void DIAMONDAPI Release(void* block) { HeapFree(GetProcessHeap(), 0, block); }

// FDI passes C run-time open flags, which are translated to Win32 ones here, and the name is read
// as UTF-8. A failed CreateFileW needs no check of its own: INVALID_HANDLE_VALUE cast to an
// integer is -1, FDI's failure value.
INT_PTR DIAMONDAPI Open(char* name, int flags, int mode) {
  Win32Platform platform;
  char16_t* path = Utf8ToWide(platform, name);
  if (!path) return -1;
  // Read-only is the fallback because _O_RDONLY is zero and cannot be tested as a bit.
  const DWORD access = (flags & _O_RDWR)     ? GENERIC_READ | GENERIC_WRITE
                       : (flags & _O_WRONLY) ? GENERIC_WRITE
                                             : GENERIC_READ;
  const HANDLE file = CreateFileW(reinterpret_cast<wchar_t*>(path), access, FILE_SHARE_READ,
                                  nullptr, (flags & _O_CREAT) ? CREATE_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  platform.Free(path);
  return reinterpret_cast<INT_PTR>(file);
}

// A short count is a success and 0 means the end of the file; UINT(-1) is what FDI takes as an
// error.
UINT DIAMONDAPI Read(INT_PTR file, void* buffer, UINT bytes) {
  DWORD done = 0;
  return ReadFile(reinterpret_cast<HANDLE>(file), buffer, bytes, &done, nullptr) ? done : UINT(-1);
}

UINT DIAMONDAPI Write(INT_PTR file, void* buffer, UINT bytes) {
  DWORD done = 0;
  return WriteFile(reinterpret_cast<HANDLE>(file), buffer, bytes, &done, nullptr) ? done : UINT(-1);
}

int DIAMONDAPI Close(INT_PTR file) { return CloseHandle(reinterpret_cast<HANDLE>(file)) ? 0 : -1; }

// The C origins 0, 1 and 2 have the same values as FILE_BEGIN, FILE_CURRENT and FILE_END, so
// `origin` passes through unchanged.
LONG DIAMONDAPI Seek(INT_PTR file, LONG distance, int origin) {
  return SetFilePointer(reinterpret_cast<HANDLE>(file), distance, nullptr, origin);
}

// The callback's result goes straight back to FDI. When FDI asks where to copy a file, that result
// becomes the handle it gives to Write, so it must be a Win32 file handle, or 0 to skip the file
// or -1 to stop.
INT_PTR DIAMONDAPI Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION notification) {
  const auto* forwarding = static_cast<const Forwarding*>(notification->pv);
  const CabinetEntry entry = {notification->psz1, reinterpret_cast<FileHandle>(notification->hf),
                              notification->date, notification->time, notification->attribs};
  return forwarding->notify(static_cast<CabinetNotification>(type), entry, forwarding->context);
}

template <typename Function>
Function Lookup(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

// Only the system folder: the environment must not choose the code this program loads.
bool Load() {
  if (library) return true;
  wchar_t path[kPathUnits];
  const UINT length = GetSystemDirectoryW(path, kPathUnits);
  // On success the length leaves out the NUL; when the buffer is too small it is the size needed,
  // hence the test against kPathUnits.
  if (length == 0 || length >= kPathUnits ||
      !BoundedAppend(reinterpret_cast<char16_t*>(path), kPathUnits, u"\\cabinet.dll")) {
    return false;
  }
  // With a full path, this flag makes the search for the library's own dependencies start in its
  // folder instead of the program's.
  library = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return library != nullptr;
}

bool Copy(const char* name, const char* directory, CabinetNotifyCallback notify, void* context) {
  const auto create = Lookup<CreateFunction>("FDICreate");
  const auto destroy = Lookup<DestroyFunction>("FDIDestroy");
  const auto copy = Lookup<CopyFunction>("FDICopy");
  if (!create || !destroy || !copy) return false;
  ERF error = {};
  const HFDI context_handle =
      create(Allocate, Release, Open, Read, Write, Close, Seek, cpuUNKNOWN, &error);
  if (!context_handle) return false;
  // May live on the stack, since FDICopy sends its notifications before it returns.
  Forwarding forwarding = {notify, context};
  const bool copied = copy(context_handle, const_cast<char*>(name), const_cast<char*>(directory), 0,
                           Notify, nullptr, &forwarding);
  destroy(context_handle);
  return copied;
}

}  // namespace tarnbrook::cabinet
