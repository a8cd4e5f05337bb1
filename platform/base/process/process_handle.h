/*
 * Aliases POSIX pid_t, sets 0 as the null ID and declares the lookup of the caller's own ID.
 */
#ifndef PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_
#define PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_

#include <sys/types.h>

#include "platform/base/platform_export.h"

namespace base {

using ProcessId = pid_t;
inline constexpr ProcessId kNullProcessId = 0;

LOOM_PLATFORM_EXPORT ProcessId GetCurrentProcId();

}  // namespace base

#endif  // PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_
