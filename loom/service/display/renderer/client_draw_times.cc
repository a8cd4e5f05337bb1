/*
 * Splits drawing time among clients by charging the time since the last reading to whoever was
 * drawing. Switch, BeginPass, PassTimes and Stop all settle through Charge, which adds to both the
 * frame's and the pass's totals. AddDeferred and AddOwned move entry_, so they belong after Stop,
 * when no running owner depends on it.
 */
#include "loom/service/display/renderer/client_draw_times.h"

#include <utility>

#include "platform/base/numerics/clamped_math.h"

namespace loom {

ClientDrawTimes::ClientDrawTimes(Clock clock) : clock_(clock) {}

void ClientDrawTimes::BeginFrame() {
  times_.clear();
  running_ = false;
  priced_ = 0;
}

ClientDrawTime& ClientDrawTimes::EntryOf(const std::optional<uint32_t>& owner) {
  // Owners come back in the order they first drew: the one after the last is the likely one.
  for (size_t tried = 0; tried < times_.size(); ++tried) {
    // Wraps at the end: with three owners and entry_ at 2, the search starts at 0.
    entry_ = entry_ + 1 < times_.size() ? entry_ + 1 : 0;
    if (times_[entry_].client == owner) return times_[entry_];
  }
  entry_ = times_.size();
  return times_.emplace_back(ClientDrawTime{.client = owner});
}

void ClientDrawTimes::Charge() {
  const int64_t now = clock_();
  if (running_) {
    ClientDrawTime& entry = times_[entry_];
    entry.nanoseconds = base::ClampAdd(entry.nanoseconds, now - since_);
    entry.priced = base::ClampAdd(entry.priced, priced_);
    ClientDrawTime& pass = EntryOfClient(pass_times_, entry.client);
    pass.nanoseconds = base::ClampAdd(pass.nanoseconds, now - since_);
  }
  priced_ = 0;
  // Set even when nobody was running, so that idle time is not charged to the next owner.
  since_ = now;
}

void ClientDrawTimes::Switch(std::optional<uint32_t> owner) {
  if (IsDrawing(owner)) return;
  // Must precede EntryOf, which moves entry_ away from the owner being charged.
  Charge();
  (void)EntryOf(owner);
  running_ = true;
}

void ClientDrawTimes::AddDeferred(int64_t nanoseconds) {
  // Copied before the shares are added, so deferred time does not count in the next call's split.
  issued_now_.assign(times_.begin(), times_.end());
  ShareNanoseconds(issued_before_, nanoseconds,
                   [this](const std::optional<uint32_t>& client, int64_t share) {
                     ClientDrawTime& entry = EntryOf(client);
                     entry.nanoseconds = base::ClampAdd(entry.nanoseconds, share);
                   });
  std::swap(issued_before_, issued_now_);
}

void ClientDrawTimes::AddOwned(std::span<const ClientDrawTime> owned) {
  for (const ClientDrawTime& time : owned) {
    ClientDrawTime& entry = EntryOf(time.client);
    entry.nanoseconds = base::ClampAdd(entry.nanoseconds, time.nanoseconds);
  }
}

void ClientDrawTimes::BeginPass() {
  // Settles time from before the pass into the frame's totals; the clear then drops it from the
  // pass's.
  if (running_) Charge();
  pass_times_.clear();
}

std::span<const ClientDrawTime> ClientDrawTimes::PassTimes() {
  if (running_) Charge();
  return pass_times_;
}

void ClientDrawTimes::Stop() {
  if (!running_) return;
  Charge();
  running_ = false;
}

}  // namespace loom
