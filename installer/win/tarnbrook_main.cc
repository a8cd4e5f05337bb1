#include <windows.h>

#include "installer/run_installer.h"
#include "installer/win/win32_platform.h"

// The process starts here: there is no C run time to call main.
extern "C" void TarnbrookEntry() {
  tarnbrook::Win32Platform platform;
  ExitProcess(tarnbrook::RunInstaller(platform, tarnbrook::OwnModule()));
}
