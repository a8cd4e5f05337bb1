/*
 * Declares a surface client for tests that records callbacks and plays back prepared answers. A
 * test hands the weak pointer to the code under test, sets any answers it needs, drives the
 * surface, and then reads the recorded lists through the accessors. The order across different
 * callbacks is found only in calls(); the typed lists keep order within their own callback.
 * Clearing the records between steps lets a test look at one step alone.
 */
#ifndef TESTING_SURFACES_FAKE_SURFACE_CLIENT_H_
#define TESTING_SURFACES_FAKE_SURFACE_CLIENT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "loom/service/surfaces/surface_client.h"
#include "platform/base/memory/weak_ptr.h"

namespace loom {

// A frame sink stand-in that records what surfaces tell it. `calls()` lists the slots called,
// by name, in order, so tests can check the order of callbacks across slots.
class FakeSurfaceClient : public SurfaceClient {
 public:
  // The arguments of one OnSurfacePresented call, kept by value so they can be read after the call
  // returns. Member order matters, since the recorder fills the struct by position.
  struct Presentation {
    uint32_t frame_token;
    base::TimeTicks draw_start_timestamp;
    gfx::SwapTimings swap_timings;
    gfx::PresentationFeedback feedback;
  };
  // The arguments of one OnSurfaceAggregatedDamage call, also filled by position.
  struct AggregatedDamage {
    // Not owned, and not cleared when the surface is destroyed, so it may be dereferenced only
    // while the surface lives.
    Surface* surface;
    LocalSurfaceId local_surface_id;
    // The frame as the surface passed it; valid while that frame is.
    const CompositorFrame* frame;
    gfx::Rect damage_rect;
    base::TimeTicks expected_display_time;
  };

  FakeSurfaceClient();
  // Copying is ruled out because weak pointers refer to one particular client object.
  FakeSurfaceClient(const FakeSurfaceClient&) = delete;
  FakeSurfaceClient& operator=(const FakeSurfaceClient&) = delete;
  ~FakeSurfaceClient() override;

  // The pointer is typed as the interface, the form surfaces can hold, and it turns null once this
  // client is destroyed.
  base::WeakPtr<SurfaceClient> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // This and the accessors below return references to live lists: later callbacks grow them and
  // ClearCalls() empties them, so copy a list to compare it across steps.
  const std::vector<std::string>& calls() const { return calls_; }
  // Resources of every UnrefResources and ReceiveFromChild call, in order.
  const std::vector<ReturnedResource>& unreffed_resources() const { return unreffed_resources_; }
  const std::vector<TransferableResource>& received_resources() const {
    return received_resources_;
  }
  // Holds raw pointers that stay in the list after a surface is gone; comparing them with a live
  // surface's address is fine, dereferencing a stale one is not.
  const std::vector<Surface*>& activated_surfaces() const { return activated_surfaces_; }
  const std::vector<Surface*>& processed_surfaces() const { return processed_surfaces_; }
  const std::vector<Presentation>& presentations() const { return presentations_; }
  const std::vector<uint32_t>& changed_frame_tokens() const { return changed_frame_tokens_; }
  const std::vector<AggregatedDamage>& aggregated_damage() const { return aggregated_damage_; }
  // The local surface ids that TakeCopyOutputRequests was asked for.
  const std::vector<LocalSurfaceId>& copy_request_takers() const { return copy_request_takers_; }
  void ClearCalls();

  // The next TakeCopyOutputRequests hands out every request added, in order.
  void AddCopyOutputRequest(PendingCopyOutputRequest request) {
    copy_output_requests_.push_back(std::move(request));
  }
  // Sets the answer for every later IsVideoCaptureStarted call; it is false until set.
  void set_video_capture_started(bool started) { video_capture_started_ = started; }
  void set_thread_ids(base::flat_set<int32_t> thread_ids) { thread_ids_ = std::move(thread_ids); }

  // SurfaceClient:
  void OnSurfaceActivated(Surface* surface) override;
  void OnSurfaceDestroyed(Surface* surface) override;
  void OnSurfaceWillDraw(Surface* surface) override;
  void RefResources(const std::vector<TransferableResource>& resources) override;
  void UnrefResources(std::vector<ReturnedResource> resources) override;
  void ReturnResources(std::vector<ReturnedResource> resources) override;
  void ReceiveFromChild(const std::vector<TransferableResource>& resources) override;
  std::vector<PendingCopyOutputRequest> TakeCopyOutputRequests(
      const LocalSurfaceId& local_surface_id) override;
  void OnFrameTokenChanged(uint32_t frame_token) override;
  void OnSurfaceProcessed(Surface* surface) override;
  void OnSurfacePresented(uint32_t frame_token, base::TimeTicks draw_start_timestamp,
                          const gfx::SwapTimings& swap_timings,
                          const gfx::PresentationFeedback& feedback) override;
  void OnSurfaceAggregatedDamage(Surface* surface, const LocalSurfaceId& local_surface_id,
                                 const CompositorFrame& frame, const gfx::Rect& damage_rect,
                                 base::TimeTicks expected_display_time) override;
  bool IsVideoCaptureStarted() override;
  base::flat_set<int32_t> GetThreadIds() override;

 private:
  std::vector<std::string> calls_;
  std::vector<ReturnedResource> unreffed_resources_;
  std::vector<TransferableResource> received_resources_;
  std::vector<Surface*> activated_surfaces_;
  std::vector<Surface*> processed_surfaces_;
  std::vector<Presentation> presentations_;
  std::vector<uint32_t> changed_frame_tokens_;
  std::vector<AggregatedDamage> aggregated_damage_;
  std::vector<LocalSurfaceId> copy_request_takers_;
  // Input rather than record: filled by AddCopyOutputRequest and emptied by
  // TakeCopyOutputRequests, not by ClearCalls().
  std::vector<PendingCopyOutputRequest> copy_output_requests_;
  bool video_capture_started_ = false;
  base::flat_set<int32_t> thread_ids_;
  // Kept last so that it is destroyed first, which invalidates the weak pointers before the other
  // members go away.
  base::WeakPtrFactory<FakeSurfaceClient> weak_factory_{this};
};

}  // namespace loom

#endif  // TESTING_SURFACES_FAKE_SURFACE_CLIENT_H_
