// A library planted where the environment points, named like the system's cabinet library. If
// anything loads it, the process ends at once with a code the wine tests look for.

#include <windows.h>

extern "C" BOOL WINAPI PlantedEntry(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) ExitProcess(77);
  return TRUE;
}
