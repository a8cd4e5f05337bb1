#ifndef INSTALLER_PROCESS_H_
#define INSTALLER_PROCESS_H_

#include <cstdint>

#include "installer/platform.h"
#include "installer/text.h"

namespace tarnbrook {

// The exit codes that stand for a child that could not be started.
struct StartFailureCodes {
  uint32_t file_not_found;
  uint32_t path_not_found;
  uint32_t other;
};

// Runs `program` with `command_line` and waits for it. Answers the child's exit code, the
// matching start-failure code, or kExitWaitFailed.
uint32_t RunAndWait(Platform& platform, const char16_t* program, char16_t* command_line,
                    const StartFailureCodes& failure_codes);

// Appends what follows the program name in the process's raw command line to `command`.
// False, with `command` unchanged, when it does not fit.
bool ForwardExtraArguments(const char16_t* raw_command_line, CommandLineBuffer& command);

}  // namespace tarnbrook

#endif  // INSTALLER_PROCESS_H_
