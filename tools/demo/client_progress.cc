/*
 * Client threads report their progress here, and a waiting thread sleeps until all of them are at
 * one stage together. Report turns each client's state into bits and per-stage counts under the
 * lock, then signals. WaitForAll reads the count again after each wake, so the count decides the
 * answer and the signal only ends the sleep.
 */
#include "tools/demo/client_progress.h"

#include <algorithm>

#include "platform/base/check.h"

namespace loom::demo {

ClientProgress::ClientProgress(int clients, const base::TickClock* clock)
    : clients_(clients),
      clock_(clock),
      stages_(static_cast<size_t>(clients), 0),
      answers_(static_cast<size_t>(clients), 0) {}

ClientProgress::~ClientProgress() = default;

void ClientProgress::Report(int client, int answers, bool holding_last_frame, bool done) {
  const uint8_t now = static_cast<uint8_t>((holding_last_frame ? 1 : 0) | (done ? 2 : 0));
  bool arrived = false;
  {
    base::AutoLock lock(lock_);
    CHECK(client >= 0 && client < clients_);
    int& answered = answers_[static_cast<size_t>(client)];
    if (answers != answered) last_answer_ = clock_->NowTicks();
    answered = answers;
    uint8_t& before = stages_[static_cast<size_t>(client)];
    for (size_t stage = 0; stage < kStages; ++stage) {
      const int was = (before >> stage) & 1;
      const int is = (now >> stage) & 1;
      // The step is 1, 0 or -1, so a repeated report changes nothing and a client that leaves a
      // stage is taken off the count again.
      at_stage_[stage] += is - was;
      arrived = arrived || (is > was && at_stage_[stage] == clients_);
    }
    before = now;
  }
  // Signalled after the lock is released, so the woken thread can take it in AllAt.
  if (arrived) all_arrived_.Signal();
}

bool ClientProgress::WaitForAll(Stage stage, base::TimeDelta patience) {
  const base::TimeTicks began = clock_->NowTicks();
  while (!AllAt(stage)) {
    const base::TimeDelta left = GiveUpTime(began, patience) - clock_->NowTicks();
    // A signal meant for another stage, or for an earlier wait, only brings a look sooner; so
    // does the end of the patience after a new answer put off the give-up.
    if (left <= base::TimeDelta()) return AllAt(stage);
    all_arrived_.TimedWait(left);
  }
  return true;
}

base::TimeTicks ClientProgress::GiveUpTime(base::TimeTicks began, base::TimeDelta patience) {
  base::AutoLock lock(lock_);
  return std::max(began, last_answer_) + patience;
}

bool ClientProgress::AllAt(Stage stage) {
  base::AutoLock lock(lock_);
  return at_stage_[static_cast<size_t>(stage)] == clients_;
}

}  // namespace loom::demo
