/*
 * Answers each new transition directive within the call that brings it, by running the finished
 * callback with its sequence id; the other animation steps do nothing. The callback has to be set
 * before directives come in, since one handled without it is not reported later.
 */
#include "loom/service/frame_sinks/surface_animation_manager.h"

#include <utility>

namespace loom {

SurfaceAnimationManager::SurfaceAnimationManager(SharedBitmapManager*) {}

SurfaceAnimationManager::~SurfaceAnimationManager() = default;

void SurfaceAnimationManager::SetDirectiveFinishedCallback(DirectiveFinishedCallback callback) {
  directive_finished_callback_ = std::move(callback);
}

bool SurfaceAnimationManager::ProcessTransitionDirectives(
    const std::vector<CompositorFrameTransitionDirective>& directives, Surface*) {
  bool handled = false;
  for (const CompositorFrameTransitionDirective& directive : directives) {
    const uint32_t sequence_id = directive.sequence_id();
    // Ids must rise strictly: after 5, another 5 or a 4 is skipped and 8 is taken. While nothing
    // is stored, the first directive passes whatever its id, 0 included.
    if (last_processed_sequence_id_ && sequence_id <= *last_processed_sequence_id_) continue;
    last_processed_sequence_id_ = sequence_id;
    handled = true;
    if (directive_finished_callback_) directive_finished_callback_.Run(sequence_id);
  }
  return handled;
}

bool SurfaceAnimationManager::NeedsBeginFrame() const { return false; }

void SurfaceAnimationManager::ReplaceSharedElementResources(Surface*) {}

void SurfaceAnimationManager::InterpolateFrame(Surface*) {}

void SurfaceAnimationManager::UpdateFrameTime(base::TimeTicks) {}

void SurfaceAnimationManager::NotifyFrameAdvanced() {}

void SurfaceAnimationManager::RefResources(const std::vector<TransferableResource>&) {}

void SurfaceAnimationManager::UnrefResources(const std::vector<ReturnedResource>&) {}

}  // namespace loom
