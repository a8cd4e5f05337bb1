#include "loom/service/display/conversion_allowance.h"

#include <algorithm>

namespace loom {

ConversionAllowance::ConversionAllowance() = default;
ConversionAllowance::~ConversionAllowance() = default;

void ConversionAllowance::NextFrame() {
  ++frame_;
  spent_this_frame_ = 0;
  // A client that stopped asking holds no place.
  std::erase_if(waiting_, [this](const Waiting& waiting) {
    return waiting.last_refused + kFramesPerConversion <= frame_;
  });
}

bool ConversionAllowance::Spend(uint32_t client) {
  std::erase_if(accounts_, [this](const Account& account) { return account.whole_at <= frame_; });
  auto account = std::find_if(accounts_.begin(), accounts_.end(),
                              [client](const Account& a) { return a.client == client; });
  // Each conversion keeps the allowance short of whole for kFramesPerConversion more frames.
  const int64_t whole_at =
      (account == accounts_.end() ? frame_ : account->whole_at) + kFramesPerConversion;
  if (whole_at - frame_ > kMostAtOnce * kFramesPerConversion) return false;
  if (!SpendFromFrame(client)) return false;
  if (account == accounts_.end()) {
    accounts_.push_back({client, whole_at});
  } else {
    account->whole_at = whole_at;
  }
  return true;
}

bool ConversionAllowance::SpendFromFrame(uint32_t client) {
  auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                              [client](const Waiting& w) { return w.client == client; });
  // What is left of the frame's bound goes to the clients refused before, in the order they were
  // refused, then to the rest.
  const int64_t left = kMostPerFrame - spent_this_frame_;
  const bool served = waiting != waiting_.end() ? waiting - waiting_.begin() < left
                                                : left > static_cast<int64_t>(waiting_.size());
  if (!served) {
    if (waiting == waiting_.end()) {
      waiting_.push_back({client, frame_});
    } else {
      waiting->last_refused = frame_;
    }
    return false;
  }
  ++spent_this_frame_;
  if (waiting != waiting_.end()) waiting_.erase(waiting);
  return true;
}

}  // namespace loom
