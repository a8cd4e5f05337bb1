#ifndef INSTALLER_CABINET_H_
#define INSTALLER_CABINET_H_

#include "installer/platform.h"

namespace tarnbrook {

// Expands the cabinet at `cabinet_path` into the one file `destination_path`; every file of the
// cabinet is written over it, so the last one remains. Cabinets spanning several files fail.
bool ExpandCabinet(Platform& platform, const char16_t* cabinet_path,
                   const char16_t* destination_path);

}  // namespace tarnbrook

#endif  // INSTALLER_CABINET_H_
