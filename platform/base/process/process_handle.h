#ifndef PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_
#define PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_

#include <sys/types.h>

namespace base {

using ProcessId = pid_t;
inline constexpr ProcessId kNullProcessId = 0;

ProcessId GetCurrentProcId();

}  // namespace base

#endif  // PLATFORM_BASE_PROCESS_PROCESS_HANDLE_H_
