#ifndef LOOM_SERVICE_SURFACES_SURFACE_CLIENT_H_
#define LOOM_SERVICE_SURFACES_SURFACE_CLIENT_H_

#include <cstdint>
#include <vector>

#include "loom/service/service_export.h"
#include "loom/service/surfaces/pending_copy_output_request.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/time/time.h"
#include "platform/frame/ids/local_surface_id.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/presentation_feedback.h"
#include "platform/gfx/swap_result.h"

namespace loom {

class CompositorFrame;
class Surface;

// How a surface reaches the frame sink that submits to it. The surface holds it by weak
// pointer, so every call may find the frame sink gone.
class LOOM_SERVICE_EXPORT SurfaceClient {
 public:
  virtual ~SurfaceClient() = default;

  // A frame became active; the previous active frame was released first.
  virtual void OnSurfaceActivated(Surface* surface) = 0;
  virtual void OnSurfaceDestroyed(Surface* surface) = 0;
  virtual void OnSurfaceWillDraw(Surface* surface) = 0;
  virtual void RefResources(const std::vector<TransferableResource>& resources) = 0;
  virtual void UnrefResources(std::vector<ReturnedResource> resources) = 0;
  virtual void ReturnResources(std::vector<ReturnedResource> resources) = 0;
  // Every accepted frame's resources, before it activates or waits.
  virtual void ReceiveFromChild(const std::vector<TransferableResource>& resources) = 0;
  virtual std::vector<PendingCopyOutputRequest> TakeCopyOutputRequests(
      const LocalSurfaceId& local_surface_id) = 0;
  virtual void OnFrameTokenChanged(uint32_t frame_token) = 0;
  // The frame was acknowledged, or released without ever being acknowledged.
  virtual void OnSurfaceProcessed(Surface* surface) = 0;
  virtual void OnSurfacePresented(uint32_t frame_token, base::TimeTicks draw_start_timestamp,
                                  const gfx::SwapTimings& swap_timings,
                                  const gfx::PresentationFeedback& feedback) = 0;
  virtual void OnSurfaceAggregatedDamage(Surface* surface, const LocalSurfaceId& local_surface_id,
                                         const CompositorFrame& frame, const gfx::Rect& damage_rect,
                                         base::TimeTicks expected_display_time) = 0;
  virtual bool IsVideoCaptureStarted() = 0;
  virtual base::flat_set<int32_t> GetThreadIds() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_SURFACES_SURFACE_CLIENT_H_
