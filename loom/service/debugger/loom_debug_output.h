#ifndef LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_H_
#define LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_H_

#include "platform/base/values.h"

namespace loom {

// The debug tool's end of the debug stream, as the stream sends to it: one one-way message that
// carries a document. The privileged debug-output interface stands behind it; a tool that has
// gone reports itself disconnected, and messages to it are dropped.
class LoomDebugOutput {
 public:
  LoomDebugOutput() = default;
  LoomDebugOutput(const LoomDebugOutput&) = delete;
  LoomDebugOutput& operator=(const LoomDebugOutput&) = delete;
  virtual ~LoomDebugOutput() = default;

  virtual void LogFrame(base::Value frame_data) = 0;
  virtual bool is_connected() const = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_H_
