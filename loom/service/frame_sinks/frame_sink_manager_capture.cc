// What the frame-sink manager does for capture: it answers the sinks' questions about their
// clients' threads.

#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

bool FrameSinkManagerImpl::VerifySandboxedThreadIds(base::flat_set<int32_t>) {
  // No platform this builds for can tell which process a thread belongs to, so a sandboxed
  // client's word is never taken.
  return false;
}

}  // namespace loom
