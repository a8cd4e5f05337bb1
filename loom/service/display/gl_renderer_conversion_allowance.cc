/*
 * Spend stores one frame number per recent client in place of a count of conversions, so the
 * allowance refills by itself as NextFrame advances the frame.
 */
#include "loom/service/display/gl_renderer_conversion_allowance.h"

#include <algorithm>

namespace loom {

ConversionAllowance::ConversionAllowance() = default;
ConversionAllowance::~ConversionAllowance() = default;

bool ConversionAllowance::Spend(uint32_t client) {
  std::erase_if(accounts_, [this](const Account& account) { return account.whole_at <= frame_; });
  auto account = std::find_if(accounts_.begin(), accounts_.end(),
                              [client](const Account& a) { return a.client == client; });
  // Each conversion keeps the allowance short of whole for kFramesPerConversion more frames.
  const int64_t whole_at =
      (account == accounts_.end() ? frame_ : account->whole_at) + kFramesPerConversion;
  // At frame 0 four calls give 16, 32, 48 and 64; a fifth gives 80 and fails until frame 16.
  if (whole_at - frame_ > kMostAtOnce * kFramesPerConversion) return false;
  if (account == accounts_.end()) {
    accounts_.push_back({client, whole_at});
  } else {
    account->whole_at = whole_at;
  }
  return true;
}

}  // namespace loom
