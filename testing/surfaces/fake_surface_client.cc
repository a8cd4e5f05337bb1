/*
 * Implements the recording side of the fake client. Each callback first appends its own name to
 * one shared list, which gives the order across callbacks, and many then store their arguments in
 * a list of their own. The three callbacks that return something answer from values the test set
 * beforehand. Nothing here calls back into a surface.
 */
#include "testing/surfaces/fake_surface_client.h"

#include <iterator>
#include <utility>

namespace loom {

FakeSurfaceClient::FakeSurfaceClient() = default;
FakeSurfaceClient::~FakeSurfaceClient() = default;

// Empties only what was recorded. Queued copy requests, the video capture flag and the thread ids
// are test inputs and survive, so a test can set them up, clear, and then exercise the surface.
void FakeSurfaceClient::ClearCalls() {
  calls_.clear();
  unreffed_resources_.clear();
  received_resources_.clear();
  activated_surfaces_.clear();
  processed_surfaces_.clear();
  presentations_.clear();
  changed_frame_tokens_.clear();
  aggregated_damage_.clear();
  copy_request_takers_.clear();
}

void FakeSurfaceClient::OnSurfaceActivated(Surface* surface) {
  calls_.push_back("OnSurfaceActivated");
  activated_surfaces_.push_back(surface);
}

void FakeSurfaceClient::OnSurfaceDestroyed(Surface*) { calls_.push_back("OnSurfaceDestroyed"); }

void FakeSurfaceClient::OnSurfaceWillDraw(Surface*) { calls_.push_back("OnSurfaceWillDraw"); }

void FakeSurfaceClient::RefResources(const std::vector<TransferableResource>&) {
  calls_.push_back("RefResources");
}

void FakeSurfaceClient::UnrefResources(std::vector<ReturnedResource> resources) {
  calls_.push_back("UnrefResources");
  // Appends to what earlier calls left, so the list runs across calls; the by-value parameter
  // belongs to this function, so its elements can be moved out.
  unreffed_resources_.insert(unreffed_resources_.end(), std::make_move_iterator(resources.begin()),
                             std::make_move_iterator(resources.end()));
}

// Only the call is noted; the returned resources are dropped, unlike those of UnrefResources.
void FakeSurfaceClient::ReturnResources(std::vector<ReturnedResource>) {
  calls_.push_back("ReturnResources");
}

void FakeSurfaceClient::ReceiveFromChild(const std::vector<TransferableResource>& resources) {
  calls_.push_back("ReceiveFromChild");
  received_resources_.insert(received_resources_.end(), resources.begin(), resources.end());
}

std::vector<PendingCopyOutputRequest> FakeSurfaceClient::TakeCopyOutputRequests(
    const LocalSurfaceId& local_surface_id) {
  calls_.push_back("TakeCopyOutputRequests");
  copy_request_takers_.push_back(local_surface_id);
  // Hands over the queue and leaves it empty, so a second call returns nothing until more requests
  // are added. The id is recorded but does not select requests: whichever surface asks first gets
  // them all.
  return std::exchange(copy_output_requests_, {});
}

void FakeSurfaceClient::OnFrameTokenChanged(uint32_t frame_token) {
  calls_.push_back("OnFrameTokenChanged");
  changed_frame_tokens_.push_back(frame_token);
}

void FakeSurfaceClient::OnSurfaceProcessed(Surface* surface) {
  calls_.push_back("OnSurfaceProcessed");
  processed_surfaces_.push_back(surface);
}

void FakeSurfaceClient::OnSurfacePresented(uint32_t frame_token,
                                           base::TimeTicks draw_start_timestamp,
                                           const gfx::SwapTimings& swap_timings,
                                           const gfx::PresentationFeedback& feedback) {
  calls_.push_back("OnSurfacePresented");
  presentations_.push_back({frame_token, draw_start_timestamp, swap_timings, feedback});
}

void FakeSurfaceClient::OnSurfaceAggregatedDamage(Surface* surface,
                                                  const LocalSurfaceId& local_surface_id,
                                                  const CompositorFrame& frame,
                                                  const gfx::Rect& damage_rect,
                                                  base::TimeTicks expected_display_time) {
  calls_.push_back("OnSurfaceAggregatedDamage");
  // Stores the address of the frame rather than a copy, while the id, rectangle and time are kept
  // by value.
  aggregated_damage_.push_back(
      {surface, local_surface_id, &frame, damage_rect, expected_display_time});
}

bool FakeSurfaceClient::IsVideoCaptureStarted() {
  // Queries are logged too, so they show up in calls() between the notifications.
  calls_.push_back("IsVideoCaptureStarted");
  return video_capture_started_;
}

base::flat_set<int32_t> FakeSurfaceClient::GetThreadIds() {
  calls_.push_back("GetThreadIds");
  return thread_ids_;
}

}  // namespace loom
