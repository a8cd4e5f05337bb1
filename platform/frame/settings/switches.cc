/*
 * Reads the slow-down factor from the command line, with 1 as the fallback.
 */
#include "platform/frame/settings/switches.h"

#include <charconv>
#include <string>

#include "platform/base/command_line.h"

namespace switches {

int32_t GetDocumentTransitionSlowDownFactor() {
  if (!base::CommandLine::InitializedForCurrentProcess()) return 1;
  const std::string value = base::CommandLine::ForCurrentProcess()->GetSwitchValueASCII(
      kDocumentTransitionSlowDownFactor);
  int32_t factor = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), factor);
  // The whole text must be one number: 2x stops before the x, and 99999999999 does not fit an
  // int32_t.
  if (error != std::errc() || end != value.data() + value.size() || factor < 1) return 1;
  return factor;
}

}  // namespace switches
