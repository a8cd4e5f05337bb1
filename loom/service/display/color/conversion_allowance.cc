#include "loom/service/display/color/conversion_allowance.h"

#include <algorithm>

#include "loom/service/display/color/nearest_named_color_space.h"

namespace loom {

ConversionAllowance::ConversionAllowance() = default;
ConversionAllowance::~ConversionAllowance() = default;

ConversionAllowance::Source ConversionAllowance::SourceOf(const gfx::ColorSpace& space) {
  return IsNamedColorSpace(space) ? Source::kNamed : Source::kInvented;
}

void ConversionAllowance::NextFrame() {
  // The display draws again at once while a client waits, so one that asked nothing in the frame
  // just ended has what it needs or is not drawn: it must not hold back a share of the next.
  std::erase_if(waiting_, [this](const Waiting& waiting) { return waiting.last_refused < frame_; });
  ++frame_;
  spent_this_frame_ = 0;
}

bool ConversionAllowance::Spend(uint32_t client, Source source) {
  std::erase_if(accounts_, [this](const Account& account) { return account.whole_at <= frame_; });
  auto account = std::find_if(accounts_.begin(), accounts_.end(),
                              [client](const Account& a) { return a.client == client; });
  const int64_t whole_at = account == accounts_.end() ? frame_ : account->whole_at;
  const bool invented = source == Source::kInvented;
  // Each invented conversion keeps the allowance short of whole for kFramesPerConversion more
  // frames.
  if (invented && whole_at + kFramesPerConversion - frame_ > kMostAtOnce * kFramesPerConversion)
    return false;
  if (!SpendFromFrame(client, whole_at, invented)) return false;
  if (!invented) return true;
  if (account == accounts_.end()) {
    accounts_.push_back({client, whole_at + kFramesPerConversion});
  } else {
    account->whole_at += kFramesPerConversion;
  }
  return true;
}

int64_t ConversionAllowance::Standing(int64_t whole_at, bool invented) const {
  return std::max<int64_t>(whole_at - frame_, 0) + (invented ? kFramesPerConversion : 0);
}

bool ConversionAllowance::SpendFromFrame(uint32_t client, int64_t whole_at, bool invented) {
  // What is left of the frame's bound goes to the waiting clients served less than this one, and
  // to those served as much that have waited longer, before it.
  const int64_t standing = Standing(whole_at, invented);
  int64_t ahead = 0;
  auto self = waiting_.end();
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->client == client) {
      self = it;
      continue;
    }
    const int64_t other = Standing(it->whole_at, it->invented);
    if (other < standing || (other == standing && self == waiting_.end())) ++ahead;
  }
  if (ahead < kMostPerFrame - spent_this_frame_) {
    ++spent_this_frame_;
    if (self != waiting_.end()) waiting_.erase(self);
    return true;
  }
  if (self == waiting_.end()) {
    waiting_.push_back({client, whole_at, invented, frame_});
  } else {
    // Its place is that of the least it asks for.
    self->whole_at = whole_at;
    self->invented = self->invented && invented;
    self->last_refused = frame_;
  }
  return false;
}

}  // namespace loom
