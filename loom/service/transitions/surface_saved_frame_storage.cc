/*
 * Keeps one save at a time in saved_frame_, together with one delayed task that destroys it.
 * Saving fills the slot and rearms the task; taking the frame cancels the task and empties the
 * slot. set_surface() has to supply a surface before a save, which otherwise stops at the CHECK.
 */
#include "loom/service/transitions/surface_saved_frame_storage.h"

#include <utility>

#include "platform/base/bind.h"
#include "platform/base/check.h"
#include "platform/base/location.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"

namespace loom {

SurfaceSavedFrameStorage::SurfaceSavedFrameStorage() = default;

SurfaceSavedFrameStorage::~SurfaceSavedFrameStorage() = default;

base::flat_set<SharedElementResourceId> SurfaceSavedFrameStorage::ProcessSaveDirective(
    const CompositorFrameTransitionDirective& directive,
    SurfaceSavedFrame::TransitionDirectiveCompleteCallback finished_callback) {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  CHECK(surface_);
  // The assignment destroys an earlier save, which acknowledges its own directive if it was still
  // pending.
  saved_frame_ = std::make_unique<SurfaceSavedFrame>(directive, std::move(finished_callback));
  saved_frame_->RequestCopyOfOutput(surface_);

  // Reset() also cancels the callback posted for the previous save, so an old timer cannot drop
  // the new frame. Unretained holds because expiry_task_ is a member and cancels its callback when
  // destroyed.
  expiry_task_.Reset(base::BindOnce(&SurfaceSavedFrameStorage::ExpireSavedFrame,
                                    base::Unretained(this)));
  base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, expiry_task_.callback(),
                                                          kExpiryTime);
  return saved_frame_->GetEmptyResourceIds();
}

std::unique_ptr<SurfaceSavedFrame> SurfaceSavedFrameStorage::TakeSavedFrame() {
  DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
  expiry_task_.Cancel();
  // Copies may still be pending here, so the clean frame is taken off the surface explicitly.
  if (saved_frame_) saved_frame_->ReleaseSurface();
  return std::move(saved_frame_);
}

bool SurfaceSavedFrameStorage::HasValidFrame() const {
  return saved_frame_ && saved_frame_->IsValid();
}

void SurfaceSavedFrameStorage::ExpireSavedFrame() { saved_frame_.reset(); }

void SurfaceSavedFrameStorage::ExpireForTesting() {
  if (expiry_task_.IsCancelled()) return;
  expiry_task_.Cancel();
  ExpireSavedFrame();
}

void SurfaceSavedFrameStorage::CompleteForTesting() {
  if (saved_frame_) saved_frame_->CompleteSavedFrameForTesting();
}

}  // namespace loom
