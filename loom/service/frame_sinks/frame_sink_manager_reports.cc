// What the frame-sink manager tells the browser: first activations, frame tokens and the
// aggregated hit-test regions of each display.

#include <utility>

#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace loom {

void FrameSinkManagerImpl::OnFirstSurfaceActivation(const SurfaceInfo& surface_info) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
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
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  const base::TimeTicks activation_time = base::TimeTicks::Now();
  // Without a runner of its own sequence the manager has nowhere to take the report back to.
  if (client_endpoint_ || !client_task_runner_ || !base::SequencedTaskRunnerHandle::IsSet()) {
    OnFrameTokenChangedDirect(frame_sink_id, frame_token, activation_time);
    return;
  }
  // The report waits behind the work already queued for the local client, then comes back to
  // this sequence, where the manager's state lives, and goes nowhere if the manager has gone.
  client_task_runner_->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::scoped_refptr<base::SequencedTaskRunner> home, base::OnceClosure report) {
            home->PostTask(FROM_HERE, std::move(report));
          },
          base::SequencedTaskRunnerHandle::Get(),
          base::BindOnce(&FrameSinkManagerImpl::OnFrameTokenChangedDirect,
                         weak_factory_.GetWeakPtr(), frame_sink_id, frame_token, activation_time)));
}

void FrameSinkManagerImpl::OnFrameTokenChangedDirect(const FrameSinkId& frame_sink_id,
                                                     uint32_t frame_token,
                                                     base::TimeTicks activation_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (client_) client_->OnFrameTokenChanged(frame_sink_id, frame_token, activation_time);
}

}  // namespace loom
