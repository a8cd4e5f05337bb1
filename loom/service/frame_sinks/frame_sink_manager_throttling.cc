// Throttled begin frames: the browser names roots whose subtrees receive begin frames at a
// longer interval; a captured sink and everything below it are exempt.

#include <utility>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"

namespace loom {

void FrameSinkManagerImpl::Throttle(std::vector<FrameSinkId> frame_sink_ids,
                                    base::TimeDelta interval) {
  throttled_roots_ = std::move(frame_sink_ids);
  throttle_interval_ = interval;
  UpdateThrottling();
}

void FrameSinkManagerImpl::OnCaptureStarted(const FrameSinkId& frame_sink_id) {
  if (!captured_sinks_.insert(frame_sink_id).second) return;
  UpdateThrottlingRecursively(frame_sink_id, base::TimeDelta());
}

void FrameSinkManagerImpl::OnCaptureStopped(const FrameSinkId& frame_sink_id) {
  captured_sinks_.erase(frame_sink_id);
  UpdateThrottling();
}

void FrameSinkManagerImpl::UpdateThrottling() {
  for (const auto& [id, support] : supports_) support->ThrottleBeginFrame(base::TimeDelta());
  if (throttle_interval_.is_zero()) return;
  for (const FrameSinkId& root : throttled_roots_)
    UpdateThrottlingRecursively(root, throttle_interval_);
  // Capture wins, even over a throttled root inside a captured subtree.
  for (const FrameSinkId& captured : captured_sinks_)
    UpdateThrottlingRecursively(captured, base::TimeDelta());
}

void FrameSinkManagerImpl::UpdateThrottlingRecursively(const FrameSinkId& frame_sink_id,
                                                       base::TimeDelta interval) {
  if (CompositorFrameSinkSupport* support = GetFrameSinkForId(frame_sink_id))
    support->ThrottleBeginFrame(interval);
  const base::flat_set<FrameSinkId> children = GetChildrenByParent(frame_sink_id);
  for (const FrameSinkId& child : children) UpdateThrottlingRecursively(child, interval);
}

}  // namespace loom
