#ifndef PLATFORM_BASE_PROCESS_MEMORY_H_
#define PLATFORM_BASE_PROCESS_MEMORY_H_

#include <cstddef>

#include "platform/base/platform_export.h"

namespace base {

// Ends the process as out of memory after an allocation of `size` bytes that the process cannot
// do without has failed.
[[noreturn]] LOOM_PLATFORM_EXPORT void TerminateBecauseOutOfMemory(size_t size);

}  // namespace base

#endif  // PLATFORM_BASE_PROCESS_MEMORY_H_
