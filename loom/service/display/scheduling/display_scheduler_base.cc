/*
 * Registers the scheduler with its damage tracker and unregisters it on destruction, so the
 * tracker does not notify a destroyed observer.
 */
#include "loom/service/display/scheduling/display_scheduler_base.h"

namespace loom {

DisplaySchedulerBase::DisplaySchedulerBase() = default;

DisplaySchedulerBase::~DisplaySchedulerBase() {
  if (damage_tracker_) damage_tracker_->RemoveObserver(this);
}

void DisplaySchedulerBase::SetDamageTracker(DisplayDamageTracker* damage_tracker) {
  damage_tracker_ = damage_tracker;
  damage_tracker_->AddObserver(this);
}

}  // namespace loom
