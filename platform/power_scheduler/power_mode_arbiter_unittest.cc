/*
 * Drives the arbiter through real voters and reads back what it recorded. The tests share the one
 * process-wide arbiter, so each looks up its own voter by address or counts from the number of
 * voters it found at the start.
 */
#include "platform/power_scheduler/power_mode_arbiter.h"

#include <memory>

#include "gtest/gtest.h"

namespace power_scheduler {
namespace {

TEST(PowerModeArbiterTest, RecordsNameAndLastVoteOfEachLiveVoter) {
  PowerModeArbiter* arbiter = PowerModeArbiter::GetInstance();
  ASSERT_EQ(arbiter, PowerModeArbiter::GetInstance());
  std::unique_ptr<PowerModeVoter> voter = arbiter->NewVoter("Test.Voter");

  // Before any vote the record exists with its name, but both optionals are empty.
  std::optional<PowerModeArbiter::VoterRecord> record = arbiter->GetVoterForTesting(voter.get());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "Test.Voter");
  EXPECT_FALSE(record->vote);
  EXPECT_FALSE(record->reset_timeout);

  voter->VoteFor(PowerMode::kAnimation);
  voter->VoteFor(PowerMode::kVideoPlayback);
  // The record is a copy taken under the lock, so it has to be fetched again to see the votes.
  record = arbiter->GetVoterForTesting(voter.get());
  EXPECT_EQ(record->vote, PowerMode::kVideoPlayback);
  EXPECT_FALSE(record->reset_timeout);
}

TEST(PowerModeArbiterTest, NewVoteCancelsPendingReset) {
  PowerModeArbiter* arbiter = PowerModeArbiter::GetInstance();
  std::unique_ptr<PowerModeVoter> voter = arbiter->NewVoter("Test.Voter");
  voter->VoteFor(PowerMode::kAnimation);
  voter->ResetVoteAfterTimeout(base::Milliseconds(100));
  std::optional<PowerModeArbiter::VoterRecord> record = arbiter->GetVoterForTesting(voter.get());
  EXPECT_EQ(record->vote, PowerMode::kAnimation);
  EXPECT_EQ(record->reset_timeout, base::Milliseconds(100));

  // Voting for the same mode again still counts as a new vote and clears the 100 ms timeout.
  voter->VoteFor(PowerMode::kAnimation);
  EXPECT_FALSE(arbiter->GetVoterForTesting(voter.get())->reset_timeout);
}

TEST(PowerModeArbiterTest, VotersAreListedOldestFirstWhileTheyLive) {
  PowerModeArbiter* arbiter = PowerModeArbiter::GetInstance();
  // Voters from elsewhere in the process may already be listed, so positions and counts are taken
  // relative to this.
  const size_t before = arbiter->GetVotersForTesting().size();
  std::unique_ptr<PowerModeVoter> first = arbiter->NewVoter("Test.First");
  std::unique_ptr<PowerModeVoter> second = arbiter->NewVoter("Test.Second");
  std::vector<PowerModeArbiter::VoterRecord> voters = arbiter->GetVotersForTesting();
  ASSERT_EQ(voters.size(), before + 2);
  EXPECT_EQ(voters[before].voter, first.get());
  EXPECT_EQ(voters[before + 1].voter, second.get());

  // Kept purely as a lookup key, because the voter it points to is destroyed on the next line.
  const PowerModeVoter* gone = first.get();
  first.reset();
  EXPECT_FALSE(arbiter->GetVoterForTesting(gone));
  EXPECT_EQ(arbiter->GetVotersForTesting().size(), before + 1);
}

}  // namespace
}  // namespace power_scheduler
