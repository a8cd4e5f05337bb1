/*
 * Copies the command line on construction and assigns it back on destruction, resetting it if it
 * was uninitialized before.
 */
#include "platform/base/test/scoped_command_line.h"

namespace base::test {

ScopedCommandLine::ScopedCommandLine()
    : was_initialized_(CommandLine::InitializedForCurrentProcess()),
      saved_(*CommandLine::ForCurrentProcess()) {}

ScopedCommandLine::~ScopedCommandLine() {
  *CommandLine::ForCurrentProcess() = saved_;
  if (!was_initialized_) CommandLine::Reset();
}

}  // namespace base::test
