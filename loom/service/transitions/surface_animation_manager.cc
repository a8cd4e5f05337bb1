/*
 * Runs the state machine that takes a transition from saved frame to last animated frame.
 * ProcessTransitionDirectives passes new directives to a handler by type: a save fills the
 * storage, and a later animate directive takes that frame out, imports its resources, builds the
 * curves and starts them. After that, UpdateFrameTime followed by NotifyFrameAdvanced ticks the
 * curves and moves the state from kAnimating to kLastFrame and then to kIdle, when the imported
 * resources are returned to the tracker. The handlers share state_ and imported_frame_, which
 * decide what is refused; a refused directive is acknowledged at once.
 */
#include "loom/service/transitions/surface_animation_manager.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/check.h"
#include "platform/base/logging.h"
#include "platform/frame/settings/switches.h"

namespace loom {

SurfaceAnimationManager::StorageWithSurface::StorageWithSurface(SurfaceSavedFrameStorage* storage,
                                                                Surface* surface)
    : storage_(storage) {
  storage_->set_surface(surface);
}

SurfaceAnimationManager::StorageWithSurface::~StorageWithSurface() {
  storage_->set_surface(nullptr);
}

// The slow-down factor is read from the switches once, here, and then used for the curves of later
// transitions.
SurfaceAnimationManager::SurfaceAnimationManager(SharedBitmapManager* shared_bitmap_manager)
    : slowdown_factor_(switches::GetDocumentTransitionSlowDownFactor()),
      resource_tracker_(shared_bitmap_manager) {}

SurfaceAnimationManager::~SurfaceAnimationManager() = default;

void SurfaceAnimationManager::SetDirectiveFinishedCallback(
    TransitionDirectiveCompleteCallback callback) {
  directive_finished_callback_ = std::move(callback);
}

bool SurfaceAnimationManager::ProcessTransitionDirectives(
    const std::vector<CompositorFrameTransitionDirective>& directives, Surface* surface) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  // Lives for the whole loop, so the handlers find the surface set in the storage; its destructor
  // clears the pointer on return.
  StorageWithSurface storage(&saved_frame_storage_, surface);
  bool started_animation = false;
  for (const CompositorFrameTransitionDirective& directive : directives) {
    // With 5 as the last id, a list of 4, 5 and 6 leaves just 6 to handle. The id is stored before
    // the handler runs, so a refused directive is not tried again when it is sent once more.
    if (directive.sequence_id() <= last_processed_sequence_id_) continue;
    last_processed_sequence_id_ = directive.sequence_id();

    bool handled = false;
    switch (directive.type()) {
      case CompositorFrameTransitionDirective::Type::kSave:
        handled = ProcessSaveDirective(directive, storage);
        break;
      case CompositorFrameTransitionDirective::Type::kAnimate:
        handled = ProcessAnimateDirective(directive, storage);
        // Accumulated, so a second animate directive refused in the same list does not clear the
        // result of the first.
        started_animation |= handled;
        break;
      case CompositorFrameTransitionDirective::Type::kAnimateRenderer:
        handled = ProcessAnimateRendererDirective(directive, storage);
        break;
      case CompositorFrameTransitionDirective::Type::kRelease:
        handled = ProcessReleaseDirective();
        break;
    }
    // What is taken up is acknowledged when the work it started ends.
    if (!handled) Acknowledge(directive.sequence_id());
  }
  return started_animation;
}

bool SurfaceAnimationManager::ProcessSaveDirective(const CompositorFrameTransitionDirective& directive,
                                                   const StorageWithSurface& storage) {
  // An animation that is running or showing its last frame still uses the imported frame, so the
  // save is refused.
  if (state_ == State::kAnimating || state_ == State::kLastFrame) return false;
  // A save ends the client's animation just as a release does: the lent resources go back first,
  // which leaves imported_frame_ empty for the next animate directive.
  if (state_ == State::kRendererDriven) {
    state_ = State::kIdle;
    if (imported_frame_) resource_tracker_.ReturnFrame(*imported_frame_);
    imported_frame_.reset();
  }
  SurfaceSavedFrame::TransitionDirectiveCompleteCallback finished_callback = base::DoNothing();
  if (directive_finished_callback_) finished_callback = base::BindOnce(directive_finished_callback_);
  empty_resource_ids_ = storage->ProcessSaveDirective(directive, std::move(finished_callback));
  return true;
}

bool SurfaceAnimationManager::ProcessAnimateDirective(
    const CompositorFrameTransitionDirective& directive, const StorageWithSurface& storage) {
  // Tested before TakeSavedFrame, so a refusal here leaves the saved frame in the storage. The
  // failures further down have already taken it out and do not put it back.
  if (state_ != State::kIdle || imported_frame_) return false;
  std::unique_ptr<SurfaceSavedFrame> saved_frame = storage->TakeSavedFrame();
  if (!saved_frame || !saved_frame->IsValid()) return false;
  // The records are paired by index with the saved elements, so the lists must agree.
  if (saved_frame->directive().shared_elements().size() != directive.shared_elements().size())
    return false;

  // Copied now, because ImportResources consumes saved_frame.
  CompositorFrameTransitionDirective save_directive = saved_frame->directive();
  std::optional<TransferableResourceTracker::ResourceFrame> imported =
      resource_tracker_.ImportResources(std::move(saved_frame));
  if (!imported) return false;
  imported_frame_ = std::move(imported);
  current_save_directive_ = std::move(save_directive);
  current_animate_directive_ = directive;

  // The curve builders read imported_frame_ and the two current directives, so those must be set
  // by this point.
  CreateRootAnimationCurves(imported_frame_->root_resource.draw_data.size);
  CreateSharedElementCurves();
  TickAnimations(frame_time_);

  state_ = State::kAnimating;
  // When the durations are zero nothing runs, and the transition goes straight to its last frame.
  // The acknowledgement has to be sent here, since NotifyFrameAdvanced finalizes kLastFrame
  // without sending one.
  if (!HasRunningAnimations()) {
    state_ = State::kLastFrame;
    Acknowledge(current_animate_directive_->sequence_id());
  }
  return true;
}

bool SurfaceAnimationManager::ProcessAnimateRendererDirective(
    const CompositorFrameTransitionDirective&, const StorageWithSurface& storage) {
  if (state_ != State::kIdle) return false;
  // Set before the frame is taken, so the state holds even if the import fails. imported_frame_ is
  // then empty, which is why save and release test it before returning it.
  state_ = State::kRendererDriven;
  std::unique_ptr<SurfaceSavedFrame> saved_frame = storage->TakeSavedFrame();
  if (saved_frame && saved_frame->IsValid()) {
    std::optional<TransferableResourceTracker::ResourceFrame> imported =
        resource_tracker_.ImportResources(std::move(saved_frame));
    if (imported) {
      imported_frame_ = std::move(imported);
      return true;
    }
  }
  LOG(ERROR) << "Failure in caching shared element snapshots";
  return false;
}

bool SurfaceAnimationManager::ProcessReleaseDirective() {
  if (state_ != State::kRendererDriven) return false;
  state_ = State::kIdle;
  if (imported_frame_) resource_tracker_.ReturnFrame(*imported_frame_);
  imported_frame_.reset();
  return true;
}

void SurfaceAnimationManager::Acknowledge(uint32_t sequence_id) {
  if (directive_finished_callback_) directive_finished_callback_.Run(sequence_id);
}

bool SurfaceAnimationManager::NeedsBeginFrame() const {
  // Nothing animates in kLastFrame, but one more frame is needed for NotifyFrameAdvanced to bring
  // the state back to kIdle.
  return HasRunningAnimations() || state_ == State::kLastFrame;
}

bool SurfaceAnimationManager::HasRunningAnimations() const {
  if (root_animation_.keyframe_effect.IsAnimating()) return true;
  for (const auto& animation : shared_element_animations_) {
    if (animation->keyframe_effect.IsAnimating()) return true;
  }
  return false;
}

void SurfaceAnimationManager::UpdateFrameTime(base::TimeTicks now) { frame_time_ = now; }

void SurfaceAnimationManager::NotifyFrameAdvanced() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  TickAnimations(frame_time_);
  // One call makes at most one step: the call that finds the animations ended enters kLastFrame,
  // and the next one finalizes.
  if (state_ == State::kLastFrame) {
    FinalizeAndDisposeOfState();
  } else if (state_ == State::kAnimating) {
    FinishAnimationIfNeeded();
  }
}

void SurfaceAnimationManager::TickAnimations(base::TimeTicks now) {
  root_animation_.keyframe_effect.Tick(now);
  for (const auto& animation : shared_element_animations_) animation->keyframe_effect.Tick(now);
}

void SurfaceAnimationManager::FinishAnimationIfNeeded() {
  if (HasRunningAnimations()) return;
  CHECK(current_animate_directive_);
  state_ = State::kLastFrame;
  Acknowledge(current_animate_directive_->sequence_id());
}

void SurfaceAnimationManager::FinalizeAndDisposeOfState() {
  state_ = State::kIdle;
  CHECK(imported_frame_);
  // The tracker is given the frame's contents, so this comes before the reset. The root layer
  // values are not cleared and carry over to the next transition.
  resource_tracker_.ReturnFrame(*imported_frame_);
  imported_frame_.reset();
  current_save_directive_.reset();
  current_animate_directive_.reset();
}

void SurfaceAnimationManager::RefResources(const std::vector<TransferableResource>& resources) {
  if (resource_tracker_.is_empty()) return;
  for (const TransferableResource& resource : resources) {
    if (resource.id >= kReservedResourceIdRangeStart) resource_tracker_.RefResource(resource.id);
  }
}

void SurfaceAnimationManager::UnrefResources(const std::vector<ReturnedResource>& resources) {
  if (resource_tracker_.is_empty()) return;
  for (const ReturnedResource& resource : resources) {
    // Ids below the reserved range do not belong to the tracker. One returned entry can stand for
    // several references, hence the count.
    if (resource.id >= kReservedResourceIdRangeStart)
      resource_tracker_.UnrefResource(resource.id, resource.count);
  }
}

base::TimeDelta SurfaceAnimationManager::ApplySlowdownFactor(base::TimeDelta delta) const {
  return delta * slowdown_factor_;
}

}  // namespace loom
