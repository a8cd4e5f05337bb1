#ifndef LOOM_SERVICE_SURFACES_SURFACE_H_
#define LOOM_SERVICE_SURFACES_SURFACE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/surfaces/surface_client.h"
#include "loom/service/surfaces/surface_dependency_deadline.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/ids/surface_id.h"
#include "platform/frame/ids/surface_info.h"
#include "ui/latency/latency_info.h"

namespace loom {

class SurfaceAllocationGroup;
class SurfaceManager;

// The frames one frame sink submitted under one local surface id: the active frame that is
// drawn, and a newer pending frame that waits until the surfaces it embeds have content or its
// deadline passes. Created and destroyed only by the surface manager.
class Surface {
 public:
  enum class QueueFrameResult { kRejected = 0, kAcceptedActive = 1, kAcceptedPending = 2 };

  struct FrameData {
    FrameData(CompositorFrame frame, uint64_t frame_index);
    FrameData(FrameData&&);
    FrameData& operator=(FrameData&&);
    ~FrameData();

    CompositorFrame frame;
    uint64_t frame_index;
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
  QueueFrameResult QueueFrame(CompositorFrame frame, uint64_t frame_index,
                              base::ScopedClosureRunner frame_rejected_callback);

  void ActivateIfDeadlinePassed();
  void ActivatePendingFrameForDeadline();
  void ActivatePendingFrameForInheritedDeadline();
  void SetIsFallbackAndMaybeActivate();
  void OnActivationDependencyResolved(const SurfaceId& activation_dependency,
                                      SurfaceAllocationGroup* group);
  // Requires an active frame.
  void OnChildActivatedForActiveFrame(const SurfaceId& activated_id);

  void RequestCopyOfOutputOnRootRenderPass(std::unique_ptr<CopyOutputRequest> copy_request);
  // Acknowledges the active frame, once.
  void SendAckToClient();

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
  bool HasUnackedActiveFrame() const;
  const base::flat_set<SurfaceId>& active_referenced_surfaces() const {
    return active_referenced_surfaces_;
  }
  const base::flat_set<SurfaceId>& activation_dependencies() const {
    return activation_dependencies_;
  }
  SurfaceAllocationGroup* allocation_group() const { return allocation_group_; }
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
  FrameDeadline ResolveFrameDeadline(const CompositorFrame& frame) const;
  // The body shared by the paths that activate whatever is pending, dependencies or not.
  void ActivatePendingFrameIgnoringDependencies();
  void ActivatePendingFrame();
  void ActivateFrame(FrameData frame_data);
  void UnrefFrameResourcesAndRunCallbacks(std::optional<FrameData> frame_data);
  void RecomputeActiveReferencedSurfaces();
  void UpdateReferencedAllocationGroups(std::vector<SurfaceAllocationGroup*> groups);
  void UpdateSurfaceReferences();
  void EndQueuedPendingTrace();
  void ClearCopyRequests();
  CompositorFrame& GetActiveOrInterpolatedFrame();

  const SurfaceInfo surface_info_;
  SurfaceId previous_frame_surface_id_;
  SurfaceManager* const surface_manager_;
  base::WeakPtr<SurfaceClient> surface_client_;
  std::unique_ptr<SurfaceDependencyDeadline> deadline_;
  std::optional<FrameData> pending_frame_data_;
  std::optional<FrameData> active_frame_data_;
  std::optional<CompositorFrame> interpolated_frame_;
  bool first_activation_seen_ = false;
  base::flat_set<SurfaceId> active_referenced_surfaces_;
  base::flat_set<SurfaceAllocationGroup*> referenced_allocation_groups_;
  base::flat_set<SurfaceId> activation_dependencies_;
  base::flat_set<SurfaceAllocationGroup*> blocking_allocation_groups_;
  bool is_fallback_ = false;
  bool latency_info_taken_ = false;
  SurfaceAllocationGroup* const allocation_group_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_H_
