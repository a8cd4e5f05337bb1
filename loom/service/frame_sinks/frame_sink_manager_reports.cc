// What the frame-sink manager tells the browser: first activations, frame tokens and the
// aggregated hit-test regions of each display.

#include <utility>

#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace loom {

void FrameSinkManagerImpl::OnFirstSurfaceActivation(const SurfaceInfo& surface_info) {
  if (!client_) return;
  auto it = registrations_.find(surface_info.id().frame_sink_id());
  if (it == registrations_.end() || !it->second.report_first_activation) return;
  client_->OnFirstSurfaceActivation(surface_info);
}

void FrameSinkManagerImpl::OnAggregatedHitTestRegionListUpdated(
    const FrameSinkId& frame_sink_id, const std::vector<AggregatedHitTestRegion>& regions) {
  if (client_) client_->OnAggregatedHitTestRegionListUpdated(frame_sink_id, regions);
}

void FrameSinkManagerImpl::OnFrameTokenChanged(const FrameSinkId& frame_sink_id,
                                               uint32_t frame_token) {
  const base::TimeTicks activation_time = base::TimeTicks::Now();
  if (client_endpoint_ || !client_task_runner_) {
    OnFrameTokenChangedDirect(frame_sink_id, frame_token, activation_time);
    return;
  }
  // The manager outlives the tasks it posts to its local client's runner.
  client_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&FrameSinkManagerImpl::OnFrameTokenChangedDirect, base::Unretained(this),
                     frame_sink_id, frame_token, activation_time));
}

void FrameSinkManagerImpl::OnFrameTokenChangedDirect(const FrameSinkId& frame_sink_id,
                                                     uint32_t frame_token,
                                                     base::TimeTicks activation_time) {
  if (client_) client_->OnFrameTokenChanged(frame_sink_id, frame_token, activation_time);
}

}  // namespace loom
