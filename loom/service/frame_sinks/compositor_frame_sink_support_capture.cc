// The capture side of the frame sink: capture clients, copy requests waiting for a surface,
// aggregated damage, and the thread ids the client names.

#include <algorithm>
#include <utility>
#include <variant>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"

namespace loom {

// Tracks who is capturing this sink and hands each aggregated frame's damage to them. The capture
// count tells the frame sink manager only when capture as a whole begins or ends. Copy requests
// queue here until a taker names a surface they fit, and damage on the last activated surface
// prompts that. Region and metadata queries read either that surface's active frame or the capture
// bounds saved at the last aggregation. Apart from this getter, the methods check that they run on
// one sequence, and the state they share has no lock.
const FrameSinkId& CompositorFrameSinkSupport::GetFrameSinkId() const { return frame_sink_id_; }

void CompositorFrameSinkSupport::AttachCaptureClient(CapturableFrameSink::Client* client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  capture_clients_.push_back(client);
  // A client that began capturing before it attached is counted here, so the count includes it.
  if (client->IsVideoCaptureStarted()) OnClientCaptureStarted();
}

void CompositorFrameSinkSupport::DetachCaptureClient(CapturableFrameSink::Client* client) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  auto it = std::find(capture_clients_.begin(), capture_clients_.end(), client);
  if (it != capture_clients_.end()) capture_clients_.erase(it);
  // A client that leaves while still capturing gives up its share of the count, which may end
  // capture for the whole sink.
  if (client->IsVideoCaptureStarted()) OnClientCaptureStopped();
}

void CompositorFrameSinkSupport::OnClientCaptureStarted() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Only the step from 0 to 1 is reported. With two clients starting and then stopping, the count
  // runs 1, 2, 1, 0 and the manager hears one start and one stop.
  if (++number_clients_capturing_ == 1) frame_sink_manager_->OnCaptureStarted(frame_sink_id_);
}

void CompositorFrameSinkSupport::OnClientCaptureStopped() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // A stop without a start must not take the count below zero, where the sink would read as
  // captured with nobody capturing and a later start would go unheard.
  if (number_clients_capturing_ == 0) return;
  if (--number_clients_capturing_ == 0) frame_sink_manager_->OnCaptureStopped(frame_sink_id_);
}

bool CompositorFrameSinkSupport::IsVideoCaptureStarted() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return number_clients_capturing_ != 0;
}

gfx::Rect CompositorFrameSinkSupport::GetCopyOutputRequestRegion(
    const VideoCaptureSubTarget& sub_target) const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Crop bounds come from the last aggregated frame, not the active one, so an id absent from that
  // frame, or asked for before any aggregation, gives an empty rect.
  if (const base::Token* crop_id = std::get_if<base::Token>(&sub_target)) {
    auto it = last_capture_bounds_.bounds().find(*crop_id);
    return it == last_capture_bounds_.bounds().end() ? gfx::Rect() : it->second;
  }
  if (!last_activated_surface_id_.is_valid()) return gfx::Rect();
  const Surface* surface = surface_manager_->GetSurfaceForId(last_activated_surface_id_);
  if (!surface || !surface->HasActiveFrame()) return gfx::Rect();
  const CompositorRenderPassList& passes = surface->GetActiveFrame().render_pass_list;
  // With no sub-target the region is the root pass, last in the list, moved to the origin.
  if (std::holds_alternative<std::monostate>(sub_target))
    return gfx::Rect(passes.back()->output_rect.size());

  const SubtreeCaptureId subtree_capture_id = std::get<SubtreeCaptureId>(sub_target);
  for (const std::unique_ptr<CompositorRenderPass>& pass : passes) {
    if (pass->subtree_capture_id != subtree_capture_id) continue;
    const gfx::Size& subtree_size = pass->subtree_size;
    // A subtree size counts only if both sides are positive. A 50x0 size falls back to the pass's
    // whole output rect, which keeps its own origin.
    return subtree_size.width() > 0 && subtree_size.height() > 0 ? gfx::Rect(subtree_size)
                                                                 : pass->output_rect;
  }
  return gfx::Rect();
}

void CompositorFrameSinkSupport::RequestCopyOfOutput(
    PendingCopyOutputRequest pending_copy_output_request) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Queued before the surface is damaged, so a draw set off by that damage can find it. With no
  // activated surface yet, the request just stays in the queue.
  copy_output_requests_.push_back(std::move(pending_copy_output_request));
  if (!last_activated_surface_id_.is_valid()) return;
  // Damage makes the display draw, and the draw's prewalk collects the request.
  BeginFrameAck ack;
  ack.has_damage = true;
  surface_manager_->SurfaceModified(last_activated_surface_id_, ack);
}

std::vector<PendingCopyOutputRequest> CompositorFrameSinkSupport::TakeCopyOutputRequests(
    const LocalSurfaceId& local_surface_id) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  std::vector<PendingCopyOutputRequest> taken;
  size_t kept = 0;
  for (size_t i = 0; i < copy_output_requests_.size(); ++i) {
    PendingCopyOutputRequest& request = copy_output_requests_[i];
    // A request without a valid surface id fits any surface; the others wait until the given id
    // has reached theirs.
    if (!request.local_surface_id.is_valid() || request.local_surface_id <= local_surface_id) {
      taken.push_back(std::move(request));
    } else {
      // Closes gaps in place and keeps the order. If only the second of three requests must wait,
      // it moves from slot 1 to slot 0, `kept` ends at 1 and the erase drops slots 1 and 2. The
      // test avoids moving a request onto itself.
      if (kept != i) copy_output_requests_[kept] = std::move(request);
      ++kept;
    }
  }
  copy_output_requests_.erase(copy_output_requests_.begin() + kept, copy_output_requests_.end());
  return taken;
}

const CompositorFrameMetadata* CompositorFrameSinkSupport::GetLastActivatedFrameMetadata() const {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  if (!last_activated_surface_id_.is_valid()) return nullptr;
  const Surface* surface = surface_manager_->GetSurfaceForId(last_activated_surface_id_);
  if (!surface || !surface->HasActiveFrame()) return nullptr;
  // Points into the surface's active frame, so callers must not hold it past that frame's life.
  return &surface->GetActiveFrameMetadata();
}

void CompositorFrameSinkSupport::OnSurfaceAggregatedDamage(Surface*,
                                                           const LocalSurfaceId& local_surface_id,
                                                           const CompositorFrame& frame,
                                                           const gfx::Rect& damage_rect,
                                                           base::TimeTicks expected_display_time) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Without a root pass there is no frame size to report; the earlier capture bounds stay in
  // force.
  if (frame.render_pass_list.empty()) return;
  const gfx::Size size = frame.render_pass_list.back()->output_rect.size();
  if (aggregated_damage_callback_)
    aggregated_damage_callback_.Run(local_surface_id, size, damage_rect, expected_display_time);
  // Saved before the clients are told, so one that asks for its crop region during the call gets
  // this frame's bounds.
  last_capture_bounds_ = frame.metadata.capture_bounds;
  // By index: a client may detach, itself or another, while it is told.
  for (size_t i = 0; i < capture_clients_.size(); ++i)
    capture_clients_[i]->OnFrameDamaged(size, damage_rect, expected_display_time, frame.metadata);
}

void CompositorFrameSinkSupport::SetThreadIds(bool from_untrusted_client,
                                              base::flat_set<int32_t> thread_ids) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // The ids are accepted or refused as a set: if verification fails, the previous set stays. Other
  // callers skip the check.
  if (from_untrusted_client && !frame_sink_manager_->VerifySandboxedThreadIds(thread_ids)) return;
  thread_ids_ = std::move(thread_ids);
}

base::flat_set<int32_t> CompositorFrameSinkSupport::GetThreadIds() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  return thread_ids_;
}

}  // namespace loom
