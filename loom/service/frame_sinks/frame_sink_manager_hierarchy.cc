// The frame-sink hierarchy that the browser registers: parent/child links along which
// begin-frame sources and throttling reach the sinks.

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/logging.h"

namespace loom {
namespace {

constexpr char kCycleRefused[] = "!ChildContains(child_frame_sink_id, parent_frame_sink_id)";

}  // namespace

// Adds the link only if the child does not already reach the parent. With A above B, a request to
// put B above A asks ChildContains(A, B), finds B among A's children and is refused before the map
// or the observers see it.
void FrameSinkManagerImpl::RegisterFrameSinkHierarchy(FrameSinkId parent_frame_sink_id,
                                                      FrameSinkId child_frame_sink_id) {
  // A sink made its own child would send every walk of the hierarchy round without end, as a
  // cycle would.
  if (parent_frame_sink_id == child_frame_sink_id ||
      ChildContains(child_frame_sink_id, parent_frame_sink_id)) {
    LOG(ERROR) << kCycleRefused;
    ReportBadMessage(kCycleRefused);
    return;
  }
  // The parent gets a node here if it has none; the child needs none to be linked. A link
  // registered twice leaves the set as it was, yet the observers are told again.
  hierarchy_[parent_frame_sink_id].children.insert(child_frame_sink_id);
  UpdateThrottling();
  for (FrameSinkObserver& observer : observers_)
    observer.OnRegisteredFrameSinkHierarchy(parent_frame_sink_id, child_frame_sink_id);
  // Looked up after the observers have run, so that no iterator is held across their calls.
  auto parent = hierarchy_.find(parent_frame_sink_id);
  if (parent != hierarchy_.end() && parent->second.source)
    RecursivelyAttachBeginFrameSource(child_frame_sink_id, parent->second.source);
}

void FrameSinkManagerImpl::UnregisterFrameSinkHierarchy(FrameSinkId parent_frame_sink_id,
                                                        FrameSinkId child_frame_sink_id) {
  // Told while the link is still there, so an observer that asks for the parent's children still
  // finds this one.
  for (FrameSinkObserver& observer : observers_)
    observer.OnUnregisteredFrameSinkHierarchy(parent_frame_sink_id, child_frame_sink_id);
  auto parent = hierarchy_.find(parent_frame_sink_id);
  // A link never registered, or already gone with its emptied node: nothing changes.
  if (parent == hierarchy_.end()) return;
  parent->second.children.erase(child_frame_sink_id);
  UpdateThrottling();
  parent = hierarchy_.find(parent_frame_sink_id);
  BeginFrameSource* source = parent->second.source;
  if (!source) {
    if (parent->second.children.empty()) hierarchy_.erase(parent);
    return;
  }
  RecursivelyDetachBeginFrameSource(child_frame_sink_id, source);
  // The detach works down the whole subtree, where some sinks may still be reached by another
  // path; this pass gives those a source again.
  ReattachBeginFrameSources();
}

base::flat_set<FrameSinkId> FrameSinkManagerImpl::GetChildrenByParent(
    const FrameSinkId& parent_frame_sink_id) const {
  auto it = hierarchy_.find(parent_frame_sink_id);
  return it == hierarchy_.end() ? base::flat_set<FrameSinkId>() : it->second.children;
}

// Searches depth first and does not compare start itself, which is why a self link needs its own
// test in RegisterFrameSinkHierarchy. It ends because that method lets no cycle in.
bool FrameSinkManagerImpl::ChildContains(const FrameSinkId& start,
                                         const FrameSinkId& wanted) const {
  auto it = hierarchy_.find(start);
  if (it == hierarchy_.end()) return false;
  for (const FrameSinkId& child : it->second.children) {
    if (child == wanted || ChildContains(child, wanted)) return true;
  }
  return false;
}

base::TimeDelta FrameSinkManagerImpl::GetPreferredFrameIntervalForFrameSinkId(
    const FrameSinkId& frame_sink_id, wire::CompositorFrameSinkType* type) const {
  if (CompositorFrameSinkSupport* support = GetFrameSinkForId(frame_sink_id))
    return support->GetPreferredFrameInterval(type);
  if (type) *type = wire::CompositorFrameSinkType::kUnspecified;
  return base::TimeDelta();
}

}  // namespace loom
