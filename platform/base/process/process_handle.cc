/*
 * Asks the system for the calling process's ID on each call.
 */
#include "platform/base/process/process_handle.h"

#include <unistd.h>

namespace base {

ProcessId GetCurrentProcId() { return getpid(); }

}  // namespace base
