/*
 * Keeps one record per live voter in a list that a single lock guards. NewVoter adds a record and
 * hands the voter to its caller. The voter then calls back with its votes, timeouts and
 * destruction, and each call finds the record by the voter's address.
 */
#include "platform/power_scheduler/power_mode_arbiter.h"

#include <algorithm>

#include "platform/base/check.h"

namespace power_scheduler {

// static
PowerModeArbiter* PowerModeArbiter::GetInstance() {
  // A function-local static is initialised once even when threads race to the first call.
  static PowerModeArbiter* const instance = new PowerModeArbiter();
  return instance;
}

std::unique_ptr<PowerModeVoter> PowerModeArbiter::NewVoter(const char* name) {
  // The constructor is private and open to this class as a friend, so std::make_unique could not
  // call it.
  std::unique_ptr<PowerModeVoter> voter(new PowerModeVoter(this));
  base::AutoLock hold(lock_);
  voters_.push_back(VoterRecord{voter.get(), name, std::nullopt, std::nullopt});
  return voter;
}

std::vector<PowerModeArbiter::VoterRecord> PowerModeArbiter::GetVotersForTesting() const {
  base::AutoLock hold(lock_);
  return voters_;
}

std::optional<PowerModeArbiter::VoterRecord> PowerModeArbiter::GetVoterForTesting(
    const PowerModeVoter* voter) const {
  base::AutoLock hold(lock_);
  // Compares addresses without dereferencing `voter`, so the address of a destroyed voter may be
  // passed.
  auto it = std::ranges::find(voters_, voter, &VoterRecord::voter);
  if (it == voters_.end()) return std::nullopt;
  return *it;
}

void PowerModeArbiter::OnVote(const PowerModeVoter* voter, PowerMode mode) {
  base::AutoLock hold(lock_);
  // The reference holds only under the lock, since adding or erasing a voter can move the records.
  VoterRecord& record = RecordOf(voter);
  record.vote = mode;
  record.reset_timeout.reset();
}

void PowerModeArbiter::OnResetVoteAfterTimeout(const PowerModeVoter* voter,
                                               base::TimeDelta timeout) {
  base::AutoLock hold(lock_);
  RecordOf(voter).reset_timeout = timeout;
}

void PowerModeArbiter::OnVoterDestroyed(const PowerModeVoter* voter) {
  base::AutoLock hold(lock_);
  // The voter must still be listed, as end() may not be erased. Erasing keeps the others in order.
  voters_.erase(std::ranges::find(voters_, voter, &VoterRecord::voter));
}

PowerModeArbiter::VoterRecord& PowerModeArbiter::RecordOf(const PowerModeVoter* voter) {
  auto it = std::ranges::find(voters_, voter, &VoterRecord::voter);
  // Voters are only made here and unregister when they die.
  CHECK(it != voters_.end());
  return *it;
}

}  // namespace power_scheduler
