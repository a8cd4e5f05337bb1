#include "tools/demo/client_progress.h"

#include "platform/base/check.h"

namespace loom::demo {

ClientProgress::ClientProgress(int clients)
    : clients_(clients), stages_(static_cast<size_t>(clients), 0) {}

ClientProgress::~ClientProgress() = default;

void ClientProgress::Report(int client, bool holding_last_frame, bool done) {
  const uint8_t now = static_cast<uint8_t>((holding_last_frame ? 1 : 0) | (done ? 2 : 0));
  bool arrived = false;
  {
    base::AutoLock lock(lock_);
    CHECK(client >= 0 && client < clients_);
    uint8_t& before = stages_[static_cast<size_t>(client)];
    for (size_t stage = 0; stage < kStages; ++stage) {
      const int was = (before >> stage) & 1;
      const int is = (now >> stage) & 1;
      at_stage_[stage] += is - was;
      arrived = arrived || (is > was && at_stage_[stage] == clients_);
    }
    before = now;
  }
  if (arrived) all_arrived_.Signal();
}

bool ClientProgress::WaitForAll(Stage stage, base::TimeTicks give_up) {
  while (!AllAt(stage)) {
    const base::TimeDelta left = give_up - base::TimeTicks::Now();
    // A signal meant for another stage, or for an earlier wait, only brings a look sooner.
    if (left <= base::TimeDelta() || !all_arrived_.TimedWait(left)) return AllAt(stage);
  }
  return true;
}

bool ClientProgress::AllAt(Stage stage) {
  base::AutoLock lock(lock_);
  return at_stage_[static_cast<size_t>(stage)] == clients_;
}

}  // namespace loom::demo
