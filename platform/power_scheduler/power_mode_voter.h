#ifndef PLATFORM_POWER_SCHEDULER_POWER_MODE_VOTER_H_
#define PLATFORM_POWER_SCHEDULER_POWER_MODE_VOTER_H_

#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"
#include "platform/power_scheduler/power_mode.h"

namespace power_scheduler {

class PowerModeArbiter;

// One source of power-mode votes; its vote counts for as long as it lives. Made by
// PowerModeArbiter::NewVoter.
class LOOM_PLATFORM_EXPORT PowerModeVoter {
 public:
  PowerModeVoter(const PowerModeVoter&) = delete;
  PowerModeVoter& operator=(const PowerModeVoter&) = delete;
  ~PowerModeVoter();

  void VoteFor(PowerMode mode);
  // Withdraws the current vote once `timeout` has passed without a new one.
  void ResetVoteAfterTimeout(base::TimeDelta timeout);

 private:
  friend class PowerModeArbiter;

  explicit PowerModeVoter(PowerModeArbiter* arbiter);

  PowerModeArbiter* const arbiter_;
};

}  // namespace power_scheduler

#endif  // PLATFORM_POWER_SCHEDULER_POWER_MODE_VOTER_H_
