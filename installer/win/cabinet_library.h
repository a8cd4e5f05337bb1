#ifndef INSTALLER_WIN_CABINET_LIBRARY_H_
#define INSTALLER_WIN_CABINET_LIBRARY_H_

#include "installer/platform.h"

namespace tarnbrook::cabinet {

// Loads the system's cabinet library from the system folder, once per process.
bool Load();

// Expands a cabinet through the library's FDI functions, forwarding its notifications.
bool Copy(const char* name, const char* directory, CabinetNotifyCallback notify, void* context);

}  // namespace tarnbrook::cabinet

#endif  // INSTALLER_WIN_CABINET_LIBRARY_H_
