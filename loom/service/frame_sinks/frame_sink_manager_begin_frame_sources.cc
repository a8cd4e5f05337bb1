// The manager's begin-frame sources: each is registered for a root frame-sink id and reaches
// the sinks below it, each sink keeping the first source that reaches it.

#include <utility>
#include <vector>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

// Sources are kept with their roots and handed down the hierarchy. Removing one clears it from the
// subtree of its root, then offers the remaining sources again, so a sink under two roots can move
// from one source to the other.
void FrameSinkManagerImpl::RegisterBeginFrameSource(BeginFrameSource* source,
                                                    const FrameSinkId& root_frame_sink_id) {
  begin_frame_sources_[source] = root_frame_sink_id;
  RecursivelyAttachBeginFrameSource(root_frame_sink_id, source);
}

void FrameSinkManagerImpl::UnregisterBeginFrameSource(BeginFrameSource* source) {
  auto it = begin_frame_sources_.find(source);
  if (it == begin_frame_sources_.end()) return;
  const FrameSinkId root = it->second;
  // The entry goes before the reattachment, which would otherwise hand the source straight back.
  begin_frame_sources_.erase(it);
  if (!hierarchy_.contains(root)) return;
  RecursivelyDetachBeginFrameSource(root, source);
  // If sink 3 sits under roots 1 and 2 and took root 1's source first, removing that source leaves
  // 3 without one, and this pass gives it root 2's.
  ReattachBeginFrameSources();
}

void FrameSinkManagerImpl::ReattachBeginFrameSources() {
  const std::vector<std::pair<BeginFrameSource*, FrameSinkId>> sources(
      begin_frame_sources_.begin(), begin_frame_sources_.end());
  for (const auto& [source, root] : sources) RecursivelyAttachBeginFrameSource(root, source);
}

void FrameSinkManagerImpl::RecursivelyAttachBeginFrameSource(const FrameSinkId& frame_sink_id,
                                                             BeginFrameSource* source) {
  HierarchyNode& node = hierarchy_[frame_sink_id];
  // A node that has a source keeps it, though the walk still descends. The node records its source
  // even when no sink exists for the id yet.
  if (!node.source) {
    node.source = source;
    if (CompositorFrameSinkSupport* support = GetFrameSinkForId(frame_sink_id))
      support->SetBeginFrameSource(source);
  }
  // The walk inserts nodes and so moves the map: descend over a copy.
  const base::flat_set<FrameSinkId> children = hierarchy_[frame_sink_id].children;
  for (const FrameSinkId& child : children) RecursivelyAttachBeginFrameSource(child, source);
}

void FrameSinkManagerImpl::RecursivelyDetachBeginFrameSource(const FrameSinkId& frame_sink_id,
                                                             BeginFrameSource* source) {
  auto it = hierarchy_.find(frame_sink_id);
  if (it == hierarchy_.end()) return;
  if (it->second.source == source) {
    it->second.source = nullptr;
    if (CompositorFrameSinkSupport* support = GetFrameSinkForId(frame_sink_id))
      support->SetBeginFrameSource(nullptr);
  }
  // A childless node is dropped, though its parent may still list the id; a later attach walk
  // creates it afresh.
  if (it->second.children.empty()) {
    hierarchy_.erase(it);
    return;
  }
  // Copied because the recursion erases nodes, which can invalidate `it`.
  const base::flat_set<FrameSinkId> children = it->second.children;
  for (const FrameSinkId& child : children) RecursivelyDetachBeginFrameSource(child, source);
}

}  // namespace loom
