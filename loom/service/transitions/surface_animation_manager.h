#ifndef LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_H_
#define LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "loom/service/service_export.h"
#include "loom/service/transitions/surface_saved_frame_storage.h"
#include "loom/service/transitions/transferable_resource_tracker.h"
#include "loom/service/transitions/transition_animations.h"
#include "platform/base/callback.h"
#include "platform/base/containers/flat_set.h"
#include "platform/base/sequence_checker.h"
#include "platform/base/time/time.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/compositor_frame_transition_directive.h"
#include "platform/frame/ids/shared_element_resource_id.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/compositor_render_pass_draw_quad.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"

namespace loom {

class SharedBitmapManager;
class Surface;

// Drives the shared-element transitions of one frame sink: saves pictures of its surface for
// save directives, animates from them for animate directives by handing the surface
// interpolated frames, lends them to a client that animates by itself, and acknowledges each
// directive it takes up once, by sequence id. Compositor thread only.
class LOOM_SERVICE_EXPORT SurfaceAnimationManager {
 public:
  using TransitionDirectiveCompleteCallback =
      base::RepeatingCallback<void(uint32_t sequence_id)>;

  enum class State {
    kIdle = 0,
    // The client animates with the lent pictures.
    kRendererDriven = 1,
    kAnimating = 2,
    // The animations have ended; one more begin frame ends the transition.
    kLastFrame = 3,
  };

  explicit SurfaceAnimationManager(SharedBitmapManager* shared_bitmap_manager);
  SurfaceAnimationManager(const SurfaceAnimationManager&) = delete;
  SurfaceAnimationManager& operator=(const SurfaceAnimationManager&) = delete;
  ~SurfaceAnimationManager();

  void SetDirectiveFinishedCallback(TransitionDirectiveCompleteCallback callback);

  // Handles the directives of a frame that just activated on `surface`, in order, skipping
  // those whose sequence id is not above the last one taken up. True when an animate
  // directive was taken up.
  bool ProcessTransitionDirectives(
      const std::vector<CompositorFrameTransitionDirective>& directives, Surface* surface);

  // True while an animation runs or its last frame is still to be shown.
  bool NeedsBeginFrame() const;
  bool HasRunningAnimations() const;
  void UpdateFrameTime(base::TimeTicks now);
  // Ticks the animations at the frame time and moves the transition on.
  void NotifyFrameAdvanced();

  // Gives the surface the frame to show for the running animation (none in its last frame).
  void InterpolateFrame(Surface* surface);
  // Puts each shared element's live pass or lent picture in place of the quads that stand for
  // it in the surface's active frame.
  void ReplaceSharedElementResources(Surface* surface);

  // The display's references of the lent pictures; other ids are left to the caller.
  void RefResources(const std::vector<TransferableResource>& resources);
  void UnrefResources(const std::vector<ReturnedResource>& resources);

  // `delta` times the slow-down factor, saturating.
  base::TimeDelta ApplySlowdownFactor(base::TimeDelta delta) const;

  SurfaceSavedFrameStorage* GetSurfaceSavedFrameStorageForTesting() {
    return &saved_frame_storage_;
  }
  State state_for_testing() const { return state_; }
  const RootAnimation& root_animation_for_testing() const { return root_animation_; }
  const std::vector<std::unique_ptr<SharedElementAnimation>>&
  shared_element_animations_for_testing() const {
    return shared_element_animations_;
  }
  void set_slowdown_factor_for_testing(int32_t factor) { slowdown_factor_ = factor; }

 private:
  // Lends the storage the surface being processed for as long as it lives.
  class StorageWithSurface {
   public:
    StorageWithSurface(SurfaceSavedFrameStorage* storage, Surface* surface);
    StorageWithSurface(const StorageWithSurface&) = delete;
    StorageWithSurface& operator=(const StorageWithSurface&) = delete;
    ~StorageWithSurface();

    SurfaceSavedFrameStorage* operator->() const { return storage_; }

   private:
    SurfaceSavedFrameStorage* const storage_;
  };

  // One shared-element pass while an interpolated frame is built: the copy of the live pass
  // and the quad that drew it, once found.
  struct RenderPassDrawData {
    RenderPassDrawData();
    RenderPassDrawData(RenderPassDrawData&&);
    RenderPassDrawData& operator=(RenderPassDrawData&&);
    ~RenderPassDrawData();

    std::unique_ptr<CompositorRenderPass> render_pass;
    std::optional<CompositorRenderPassDrawQuad> draw_quad;
    float opacity = 1.0f;
  };
  using ElementMap = std::map<CompositorRenderPassId, RenderPassDrawData>;
  using PassesByElementId = std::map<SharedElementResourceId, const CompositorRenderPass*>;

  bool ProcessSaveDirective(const CompositorFrameTransitionDirective& directive,
                            const StorageWithSurface& storage);
  bool ProcessAnimateDirective(const CompositorFrameTransitionDirective& directive,
                               const StorageWithSurface& storage);
  bool ProcessAnimateRendererDirective(const CompositorFrameTransitionDirective& directive,
                                       const StorageWithSurface& storage);
  bool ProcessReleaseDirective();
  void Acknowledge(uint32_t sequence_id);

  void TickAnimations(base::TimeTicks now);
  void FinishAnimationIfNeeded();
  void FinalizeAndDisposeOfState();

  // Curves (surface_animation_manager_curves.cc).
  void CreateRootAnimationCurves(const gfx::Size& output_size);
  void CreateSharedElementCurves();
  void CreateSharedElementModels(const CompositorFrameTransitionDirective::TransitionConfig& config,
                                 const std::optional<TransferableResourceTracker::PositionedResource>&
                                     element_resource,
                                 SharedElementAnimation& animation);
  void RetargetSharedElementCurves(size_t index, const RenderPassDrawData& element, bool live);

  // Frames (surface_animation_manager_frames.cc).
  std::unique_ptr<CompositorRenderPass> CreateAnimationCompositorRenderPass(
      const gfx::Rect& output_rect) const;
  void CopyAndInterpolateSharedElements(const CompositorRenderPassList& render_passes,
                                        CompositorRenderPass* animation_pass,
                                        CompositorFrame& interpolated_frame);
  void AppendSharedElement(size_t index, const RenderPassDrawData& element,
                           uint64_t* next_pass_id,
                           CompositorRenderPass* animation_pass,
                           CompositorFrame& interpolated_frame);
  void AppendRootQuads(const CompositorRenderPass& root_pass,
                       CompositorRenderPass* animation_pass) const;
  bool FilterSharedElementQuads(ElementMap* element_map, const DrawQuad& quad,
                                CompositorRenderPass& copy_pass) const;
  bool FilterSharedElementsWithRenderPassOrResource(std::vector<TransferableResource>* resources,
                                                    const PassesByElementId* passes,
                                                    const DrawQuad& quad,
                                                    CompositorRenderPass& copy_pass) const;

  TransitionDirectiveCompleteCallback directive_finished_callback_;
  uint32_t last_processed_sequence_id_ = 0;
  int32_t slowdown_factor_;
  TransferableResourceTracker resource_tracker_;
  std::optional<TransferableResourceTracker::ResourceFrame> imported_frame_;
  std::optional<CompositorFrameTransitionDirective> current_save_directive_;
  std::optional<CompositorFrameTransitionDirective> current_animate_directive_;
  State state_ = State::kIdle;
  SurfaceSavedFrameStorage saved_frame_storage_;
  RootAnimation root_animation_;
  // Each record's curves point at it, so records are held where they were made.
  std::vector<std::unique_ptr<SharedElementAnimation>> shared_element_animations_;
  base::TimeTicks frame_time_;
  base::flat_set<SharedElementResourceId> empty_resource_ids_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace loom

#endif  // LOOM_SERVICE_TRANSITIONS_SURFACE_ANIMATION_MANAGER_H_
