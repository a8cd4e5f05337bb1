/*
 * Logs the size of the failed allocation as an error, then aborts the process.
 */
#include "platform/base/process/memory.h"

#include <cstdlib>

#include "platform/base/logging.h"

namespace base {

void TerminateBecauseOutOfMemory(size_t size) {
  logging::LogMessage(__FILE__, __LINE__, logging::LOGGING_ERROR).stream()
      << "Out of memory. size=" << size;
  std::abort();
}

}  // namespace base
