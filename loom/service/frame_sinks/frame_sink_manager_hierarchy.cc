// The frame-sink hierarchy that the browser registers: parent/child links along which
// begin-frame sources and throttling reach the sinks.

#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

base::flat_set<FrameSinkId> FrameSinkManagerImpl::GetChildrenByParent(
    const FrameSinkId& parent_frame_sink_id) const {
  auto it = hierarchy_.find(parent_frame_sink_id);
  return it == hierarchy_.end() ? base::flat_set<FrameSinkId>() : it->second.children;
}

}  // namespace loom
