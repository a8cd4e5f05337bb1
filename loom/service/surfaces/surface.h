#ifndef LOOM_SERVICE_SURFACES_SURFACE_H_
#define LOOM_SERVICE_SURFACES_SURFACE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "loom/service/surfaces/surface_client.h"
#include "loom/service/surfaces/surface_dependency_deadline.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/ids/compositor_render_pass_id.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"
#include "ui/latency/latency_info.h"

namespace loom {

class SurfaceAllocationGroup;
class SurfaceManager;

// The frames one frame sink submitted under one local surface id: the active frame that is
// drawn, and a newer pending frame that waits until the surfaces it embeds have content or its
// deadline passes. Created and destroyed only by the surface manager.
class LOOM_SERVICE_EXPORT Surface {
 public:
  enum class QueueFrameResult { kRejected = 0, kAcceptedActive = 1, kAcceptedPending = 2 };

  using CopyRequestsMap = std::multimap<CompositorRenderPassId, std::unique_ptr<CopyOutputRequest>>;

  // Reports the presentation of one frame to its frame sink, at most once. Whoever draws the
  // frame takes it; dropping it unreported reports a failed presentation. It may outlive the
  // surface and the frame sink.
  class PresentationHelper {
   public:
    PresentationHelper(base::WeakPtr<SurfaceClient> surface_client, uint32_t frame_token);
    PresentationHelper(const PresentationHelper&) = delete;
    PresentationHelper& operator=(const PresentationHelper&) = delete;
    ~PresentationHelper();

    void DidPresent(base::TimeTicks draw_start_timestamp, const gfx::SwapTimings& swap_timings,
                    const gfx::PresentationFeedback& feedback);

   private:
    base::WeakPtr<SurfaceClient> surface_client_;
    const uint32_t frame_token_;
  };

  struct FrameData {
    FrameData(CompositorFrame frame, uint64_t frame_index, int64_t arrival_cost);
    FrameData(FrameData&&);
    FrameData& operator=(FrameData&&);
    ~FrameData();

    CompositorFrame frame;
    uint64_t frame_index;
    // What receiving the frame cost the display, in the units of its client's draw budget.
    int64_t arrival_cost;
    // The client heard OnSurfaceProcessed for this frame.
    bool frame_processed = false;
    // Someone took the job of reporting this frame's presentation.
    bool will_be_notified_of_presentation = false;
    bool frame_drawn = false;
  };

  Surface(const SurfaceInfo& surface_info, SurfaceManager* surface_manager,
          SurfaceAllocationGroup* allocation_group, base::WeakPtr<SurfaceClient> surface_client);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  ~Surface();

  void SetDependencyDeadline(std::unique_ptr<SurfaceDependencyDeadline> deadline);
  void SetPreviousFrameSurface(Surface* surface);

  // Activates `frame` at once, or keeps it pending until what it depends on has content. A
  // frame that does not fit the surface is refused and `frame_rejected_callback` runs.
  // `arrival_cost` is what receiving it cost, which its drawing may spend no more on.
  QueueFrameResult QueueFrame(CompositorFrame frame, uint64_t frame_index,
                              base::ScopedClosureRunner frame_rejected_callback,
                              int64_t arrival_cost = 0);

  // Activates the pending frame if its deadline passed, or if nothing holds it back any more
  // and it waits for nothing.
  void ActivateIfDue();
  void ActivatePendingFrameForDeadline();
  void ActivatePendingFrameForInheritedDeadline();
  void SetIsFallbackAndMaybeActivate();
  void OnActivationDependencyResolved(const SurfaceId& activation_dependency,
                                      SurfaceAllocationGroup* group);
  // Requires an active frame.
  void OnChildActivatedForActiveFrame(const SurfaceId& activated_id);

  // While held, the active frame stays: a new frame waits as the pending one, so that a drawing
  // of the active frame spread over display frames finishes as one frame. Holds count; once the
  // last is let go, the pending frame activates on the manager's task runner, or at its sink's
  // next begin frame.
  void HoldActiveFrame();
  void ReleaseActiveFrame();
  bool is_active_frame_held() const { return active_frame_holds_ > 0; }

  // Copy requests go to a render pass of the frame that will be drawn; without one (or
  // without an active frame) they are dropped, which answers them empty.
  void RequestCopyOfOutputOnRootRenderPass(std::unique_ptr<CopyOutputRequest> copy_request);
  bool RequestCopyOfOutputOnActiveFrameRenderPassId(std::unique_ptr<CopyOutputRequest> copy_request,
                                                    CompositorRenderPassId render_pass_id);
  // Attaches the requests that wait in the frame sink for this surface.
  void TakeCopyOutputRequestsFromClient();
  // Moves every attached request into `copy_requests` under its pass id, and marks the
  // surface drawn.
  void TakeCopyOutputRequests(CopyRequestsMap* copy_requests);
  bool HasCopyOutputRequests() const;

  // Surface animation draws an interpolated frame in place of the active one.
  void SetInterpolatedFrame(CompositorFrame frame);
  // Drops the interpolated frame; the surface counts as damaged until it is next aggregated.
  void ResetInterpolatedFrame();
  bool HasInterpolatedFrame() const { return interpolated_frame_.has_value(); }
  bool HasSurfaceAnimationDamage() const;
  void DidAggregate() { pending_animation_damage_ = false; }
  // Requires an active frame when no interpolated frame is set.
  const CompositorFrame& GetActiveOrInterpolatedFrame() const;

  // Aggregation is about to draw this surface.
  void OnWillBeDrawn();
  void MarkAsDrawn();
  // An active frame that nothing has marked drawn yet.
  bool HasUndrawnActiveFrame() const;
  // Acknowledges the active frame, once.
  void SendAckToClient();
  void NotifyAggregatedDamage(const gfx::Rect& damage_rect, base::TimeTicks expected_display_time);
  bool IsVideoCaptureOnFromClient();
  base::flat_set<int32_t> GetThreadIds();
  // Requires an active frame; later calls for the same frame answer null.
  std::unique_ptr<gfx::DelegatedInkMetadata> TakeDelegatedInkMetadata();

  // Null when there is no active frame or its helper was handed out already.
  std::unique_ptr<PresentationHelper> TakePresentationHelperForPresentNotification();

  const SurfaceId& surface_id() const { return surface_info_.id(); }
  const SurfaceInfo& surface_info() const { return surface_info_; }
  const gfx::Size& size_in_pixels() const { return surface_info_.size_in_pixels(); }
  float device_scale_factor() const { return surface_info_.device_scale_factor(); }
  const base::WeakPtr<SurfaceClient>& client() const { return surface_client_; }
  const SurfaceId& previous_frame_surface_id() const { return previous_frame_surface_id_; }
  bool HasActiveFrame() const { return active_frame_data_.has_value(); }
  bool HasPendingFrame() const { return pending_frame_data_.has_value(); }
  // 0 without an active frame.
  uint64_t GetActiveFrameIndex() const;
  // What receiving the active frame cost; 0 without one.
  int64_t GetActiveFrameArrivalCost() const;
  bool HasUnackedActiveFrame() const;
  const base::flat_set<SurfaceId>& active_referenced_surfaces() const {
    return active_referenced_surfaces_;
  }
  const base::flat_set<SurfaceId>& activation_dependencies() const {
    return activation_dependencies_;
  }
  SurfaceAllocationGroup* allocation_group() const { return allocation_group_; }
  // For holders that may outlive the surface, such as a saved frame's clean frame.
  base::WeakPtr<Surface> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  bool is_latency_info_taken() const { return latency_info_taken_; }
  bool is_fallback() const { return is_fallback_; }

  // These require the frame to exist.
  const CompositorFrame& GetActiveFrame() const;
  const CompositorFrameMetadata& GetActiveFrameMetadata() const;
  const CompositorFrame& GetPendingFrame() const;

  void TakeActiveLatencyInfo(std::vector<ui::LatencyInfo>* latency_info);
  void TakePendingLatencyInfo(std::vector<ui::LatencyInfo>* latency_info);
  void TakeActiveAndPendingLatencyInfo(std::vector<ui::LatencyInfo>* latency_info);
  // Moves the frame's records to the end of `latency_info`. A list that grows too long is
  // dropped whole.
  static void TakeLatencyInfoFromFrame(CompositorFrame* frame,
                                       std::vector<ui::LatencyInfo>* latency_info);

 private:
  bool FitsSurface(const CompositorFrame& frame) const;
  void UpdateActivationDependencies(const CompositorFrame& frame);
  void GatherActivationDependency(const SurfaceId& id);
  FrameDeadline ResolveFrameDeadline(const CompositorFrame& frame) const;
  // The body shared by the paths that activate whatever is pending, dependencies or not.
  void ActivatePendingFrameIgnoringDependencies();
  void ActivatePendingFrame();
  // Activates the pending frame if nothing holds it back and it waits for nothing.
  void ActivateFreedPendingFrame();
  void ActivateFrame(FrameData frame_data);
  void UnrefFrameResourcesAndRunCallbacks(std::optional<FrameData> frame_data);
  void RecomputeActiveReferencedSurfaces();
  // Resolves every range of the active frame into the scratch lists and updates the groups
  // they name. False when a newer recomputation than `generation` ran meanwhile.
  [[nodiscard]] bool CollectActiveReferences(uint64_t generation);
  void UpdateReferencedGroup(const SurfaceId& id);
  // The ranges still resolve to the surfaces collected last.
  bool CollectedReferencesAreCurrent() const;
  void UpdateReferencedAllocationGroups();
  void UpdateSurfaceReferences();
  void EndQueuedPendingTrace();
  // Routes the request by its subtree capture id.
  void RequestCopyOfOutput(PendingCopyOutputRequest pending_copy_output_request);
  void ClearCopyRequests();
  CompositorFrame& MutableActiveOrInterpolatedFrame();

  const SurfaceInfo surface_info_;
  SurfaceId previous_frame_surface_id_;
  SurfaceManager* const surface_manager_;
  base::WeakPtr<SurfaceClient> surface_client_;
  std::unique_ptr<SurfaceDependencyDeadline> deadline_;
  std::optional<FrameData> pending_frame_data_;
  std::optional<FrameData> active_frame_data_;
  std::optional<CompositorFrame> interpolated_frame_;
  bool first_activation_seen_ = false;
  bool first_embedding_seen_ = false;
  base::flat_set<SurfaceId> active_referenced_surfaces_;
  base::flat_set<SurfaceAllocationGroup*> referenced_allocation_groups_;
  base::flat_set<SurfaceId> activation_dependencies_;
  base::flat_set<SurfaceAllocationGroup*> blocking_allocation_groups_;
  bool is_fallback_ = false;
  bool latency_info_taken_ = false;
  SurfaceAllocationGroup* const allocation_group_;
  bool pending_animation_damage_ = false;
  int active_frame_holds_ = 0;
  // The lists UpdateActivationDependencies gathers. A dependency resolved while they are
  // gathered (the gathering itself can activate it) is taken out of them.
  bool gathering_dependencies_ = false;
  std::vector<SurfaceId> gathered_dependencies_;
  std::vector<SurfaceAllocationGroup*> gathered_blocking_groups_;
  // Scratch of RecomputeActiveReferencedSurfaces, kept to reuse its storage; the ids are in
  // range order until they are stored.
  std::vector<SurfaceId> collected_referenced_ids_;
  std::vector<SurfaceAllocationGroup*> collected_referenced_groups_;
  // Counts the recomputations of the references: one that a newer one interrupted gives way.
  uint64_t references_generation_ = 0;
  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<Surface> weak_factory_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_H_
