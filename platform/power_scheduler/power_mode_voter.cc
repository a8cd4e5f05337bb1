/*
 * Passes each vote, timeout and the voter's own destruction to the arbiter with `this` as the key,
 * so the voter itself keeps no vote state.
 */
#include "platform/power_scheduler/power_mode_voter.h"

#include "platform/power_scheduler/power_mode_arbiter.h"

namespace power_scheduler {

PowerModeVoter::PowerModeVoter(PowerModeArbiter* arbiter) : arbiter_(arbiter) {}

PowerModeVoter::~PowerModeVoter() { arbiter_->OnVoterDestroyed(this); }

void PowerModeVoter::VoteFor(PowerMode mode) { arbiter_->OnVote(this, mode); }

void PowerModeVoter::ResetVoteAfterTimeout(base::TimeDelta timeout) {
  arbiter_->OnResetVoteAfterTimeout(this, timeout);
}

}  // namespace power_scheduler
