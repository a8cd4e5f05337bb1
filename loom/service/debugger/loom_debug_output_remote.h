#ifndef LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_REMOTE_H_
#define LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_REMOTE_H_

#include "loom/privileged/wire/debug_output.weft.h"
#include "loom/service/debugger/loom_debug_output.h"
#include "platform/base/values.h"
#include "platform/weft/pending_remote.h"
#include "platform/weft/remote.h"

namespace loom {

// The debug tool reached over its pipe: bound on the sequence that creates it, which is the one
// the debug stream is started on and sends from.
class LoomDebugOutputRemote : public LoomDebugOutput {
 public:
  explicit LoomDebugOutputRemote(weft::PendingRemote<wire::LoomDebugOutput> tool);
  ~LoomDebugOutputRemote() override;

  // LoomDebugOutput:
  void LogFrame(base::Value frame_data) override;
  bool is_connected() const override;

 private:
  weft::Remote<wire::LoomDebugOutput> tool_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DEBUGGER_LOOM_DEBUG_OUTPUT_REMOTE_H_
