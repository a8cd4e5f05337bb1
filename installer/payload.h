#ifndef INSTALLER_PAYLOAD_H_
#define INSTALLER_PAYLOAD_H_

#include <cstdint>

#include "installer/launch_settings.h"
#include "installer/platform.h"
#include "installer/text.h"

namespace tarnbrook {

// Writes the payload resources into `work_directory` (ending with a backslash) and obtains a
// runnable setup program, from its cabinet or by patching the installed one. Answers 0 with the
// archive and setup paths filled, or the exit code of the failure.
uint32_t UnpackPayload(Platform& platform, const LaunchSettings& settings, ModuleHandle module,
                       const char16_t* work_directory, PathBuffer& archive_path,
                       PathBuffer& setup_path);

}  // namespace tarnbrook

#endif  // INSTALLER_PAYLOAD_H_
