#ifndef PLATFORM_BASE_TEST_SCOPED_COMMAND_LINE_H_
#define PLATFORM_BASE_TEST_SCOPED_COMMAND_LINE_H_

#include "platform/base/command_line.h"

namespace base::test {

// Lets a test change the process's command line and puts the previous one back afterwards.
class ScopedCommandLine {
 public:
  ScopedCommandLine();
  ScopedCommandLine(const ScopedCommandLine&) = delete;
  ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;
  ~ScopedCommandLine();

  CommandLine* GetProcessCommandLine() { return CommandLine::ForCurrentProcess(); }

 private:
  const bool was_initialized_;
  const CommandLine saved_;
};

}  // namespace base::test

#endif  // PLATFORM_BASE_TEST_SCOPED_COMMAND_LINE_H_
