#include "loom/service/display/renderer/client_draw_times.h"

#include <algorithm>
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
    auto pass =
        std::find_if(pass_times_.begin(), pass_times_.end(),
                     [&](const ClientDrawTime& time) { return time.client == entry.client; });
    if (pass == pass_times_.end()) pass = pass_times_.insert(pass, {.client = entry.client});
    pass->nanoseconds = base::ClampAdd(pass->nanoseconds, now - since_);
  }
  priced_ = 0;
  since_ = now;
}

void ClientDrawTimes::Switch(std::optional<uint32_t> owner) {
  if (IsDrawing(owner)) return;
  Charge();
  (void)EntryOf(owner);
  running_ = true;
}

void ClientDrawTimes::AddDeferred(int64_t nanoseconds) {
  issued_now_.assign(times_.begin(), times_.end());
  int64_t issued = 0;
  for (const ClientDrawTime& entry : issued_before_)
    issued = base::ClampAdd(issued, entry.nanoseconds);
  if (nanoseconds > 0 && issued > 0) {
    const double each = static_cast<double>(nanoseconds) / static_cast<double>(issued);
    for (const ClientDrawTime& before : issued_before_) {
      ClientDrawTime& entry = EntryOf(before.client);
      entry.nanoseconds =
          base::ClampAdd(entry.nanoseconds, static_cast<int64_t>(each * before.nanoseconds));
    }
  }
  std::swap(issued_before_, issued_now_);
}

void ClientDrawTimes::AddOwned(std::span<const ClientDrawTime> owned) {
  for (const ClientDrawTime& time : owned) {
    ClientDrawTime& entry = EntryOf(time.client);
    entry.nanoseconds = base::ClampAdd(entry.nanoseconds, time.nanoseconds);
  }
}

void ClientDrawTimes::BeginPass() {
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
