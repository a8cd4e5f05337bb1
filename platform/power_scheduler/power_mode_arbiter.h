#ifndef PLATFORM_POWER_SCHEDULER_POWER_MODE_ARBITER_H_
#define PLATFORM_POWER_SCHEDULER_POWER_MODE_ARBITER_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/platform_export.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/base/time/time.h"
#include "platform/power_scheduler/power_mode.h"
#include "platform/power_scheduler/power_mode_voter.h"

namespace power_scheduler {

// The process-wide collector of power-mode votes. Nothing in this process acts on the votes:
// the arbiter only records, for each live voter, its name and what it last asked for, so that
// tests can read them. Any thread.
class LOOM_PLATFORM_EXPORT PowerModeArbiter {
 public:
  struct VoterRecord {
    const PowerModeVoter* voter;
    std::string name;
    // Empty until the first vote.
    std::optional<PowerMode> vote;
    // The pending withdrawal of `vote`; a new vote cancels it.
    std::optional<base::TimeDelta> reset_timeout;
  };

  static PowerModeArbiter* GetInstance();

  PowerModeArbiter(const PowerModeArbiter&) = delete;
  PowerModeArbiter& operator=(const PowerModeArbiter&) = delete;

  std::unique_ptr<PowerModeVoter> NewVoter(const char* name);

  // The live voters, oldest first.
  std::vector<VoterRecord> GetVotersForTesting() const;
  // Empty when `voter` is not live.
  std::optional<VoterRecord> GetVoterForTesting(const PowerModeVoter* voter) const;

 private:
  friend class PowerModeVoter;

  // Lives until the process ends, so voters may outlive everything else.
  PowerModeArbiter() = default;
  ~PowerModeArbiter() = default;

  void OnVote(const PowerModeVoter* voter, PowerMode mode);
  void OnResetVoteAfterTimeout(const PowerModeVoter* voter, base::TimeDelta timeout);
  void OnVoterDestroyed(const PowerModeVoter* voter);
  // Requires `lock_`.
  VoterRecord& RecordOf(const PowerModeVoter* voter) EXCLUSIVE_LOCKS_REQUIRED(lock_);

  mutable base::Lock lock_;
  std::vector<VoterRecord> voters_ GUARDED_BY(lock_);
};

}  // namespace power_scheduler

#endif  // PLATFORM_POWER_SCHEDULER_POWER_MODE_ARBITER_H_
