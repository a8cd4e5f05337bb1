#ifndef LOOM_SERVICE_FRAME_SINKS_SURFACE_ANIMATION_MANAGER_H_
#define LOOM_SERVICE_FRAME_SINKS_SURFACE_ANIMATION_MANAGER_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "platform/base/callback.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

class SharedBitmapManager;
class Surface;

// Drives the shared-element transitions of one frame sink. This build runs no animations:
// each new directive is refused at once and reported finished, so a client never waits for
// one; there are therefore no saved resources and no interpolated frames.
class LOOM_SERVICE_EXPORT SurfaceAnimationManager {
 public:
  using DirectiveFinishedCallback = base::RepeatingCallback<void(uint32_t sequence_id)>;

  explicit SurfaceAnimationManager(SharedBitmapManager* shared_bitmap_manager);
  SurfaceAnimationManager(const SurfaceAnimationManager&) = delete;
  SurfaceAnimationManager& operator=(const SurfaceAnimationManager&) = delete;
  ~SurfaceAnimationManager();

  void SetDirectiveFinishedCallback(DirectiveFinishedCallback callback);

  // Handles the directives in order, skipping those whose sequence id is not above the last
  // one handled. True when one was handled.
  bool ProcessTransitionDirectives(
      const std::vector<CompositorFrameTransitionDirective>& directives, Surface* surface);

  // True while an animation runs or its last frame is still to be shown.
  bool NeedsBeginFrame() const;
  void ReplaceSharedElementResources(Surface* surface);
  void InterpolateFrame(Surface* surface);
  void UpdateFrameTime(base::TimeTicks now);
  void NotifyFrameAdvanced();

  // Only ids at or above kReservedResourceIdRangeStart are the manager's.
  void RefResources(const std::vector<TransferableResource>& resources);
  void UnrefResources(const std::vector<ReturnedResource>& resources);

 private:
  DirectiveFinishedCallback directive_finished_callback_;
  std::optional<uint32_t> last_processed_sequence_id_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_SURFACE_ANIMATION_MANAGER_H_
