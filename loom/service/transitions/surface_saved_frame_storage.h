#ifndef LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_STORAGE_H_
#define LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_STORAGE_H_

#include <memory>

#include "loom/service/service_export.h"
#include "loom/service/transitions/surface_saved_frame.h"
#include "platform/base/cancelable_callback.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/ids/shared_element_resource_id.h"

namespace loom {

class Surface;

// Keeps the latest saved frame of one frame sink until an animation takes it, a newer save
// replaces it, or it expires. Compositor thread only.
class LOOM_SERVICE_EXPORT SurfaceSavedFrameStorage {
 public:
  // How long a saved frame waits for its animation.
  static constexpr base::TimeDelta kExpiryTime = base::Seconds(5);

  SurfaceSavedFrameStorage();
  SurfaceSavedFrameStorage(const SurfaceSavedFrameStorage&) = delete;
  SurfaceSavedFrameStorage& operator=(const SurfaceSavedFrameStorage&) = delete;
  ~SurfaceSavedFrameStorage();

  // The surface whose directives are being processed; null outside that.
  void set_surface(Surface* surface) { surface_ = surface; }

  // Replaces the saved frame with a new save of the surface; returns the resource ids of the
  // shared elements that have no pass.
  base::flat_set<SharedElementResourceId> ProcessSaveDirective(
      const CompositorFrameTransitionDirective& directive,
      SurfaceSavedFrame::TransitionDirectiveCompleteCallback finished_callback);

  // Hands the saved frame over (null when there is none).
  std::unique_ptr<SurfaceSavedFrame> TakeSavedFrame();
  bool HasValidFrame() const;

  void ExpireForTesting();
  void CompleteForTesting();

 private:
  void ExpireSavedFrame();

  Surface* surface_ = nullptr;
  base::CancelableOnceClosure expiry_task_;
  std::unique_ptr<SurfaceSavedFrame> saved_frame_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_TRANSITIONS_SURFACE_SAVED_FRAME_STORAGE_H_
