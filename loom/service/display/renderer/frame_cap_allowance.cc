/*
 * Keeps a running total for each client in a vector sorted by client, and grants a spend only if
 * both operations and pixels stay within the limit.
 */
#include "loom/service/display/renderer/frame_cap_allowance.h"

#include <algorithm>

#include "platform/base/numerics/clamped_math.h"

namespace loom {

FrameCapAllowance::FrameCapAllowance() = default;
FrameCapAllowance::~FrameCapAllowance() = default;

void FrameCapAllowance::Reset(Amount per_client) {
  per_client_ = per_client;
  spent_by_client_.clear();
  spent_ = {};
}

bool FrameCapAllowance::Spend(const Client& client, Amount amount) {
  // The search needs the vector sorted; no client (nullopt) orders before every id.
  auto it = std::lower_bound(
      spent_by_client_.begin(), spent_by_client_.end(), client,
      [](const std::pair<Client, Amount>& entry, const Client& c) { return entry.first < c; });
  Amount spent;
  if (it != spent_by_client_.end() && it->first == client) spent = it->second;
  const int64_t operations = base::ClampAdd(spent.operations, amount.operations);
  const int64_t pixels = base::ClampAdd(spent.pixels, amount.pixels);
  // Checked before anything is written, so a refusal leaves no entry behind. With 1 of 4
  // operations spent, asking for 4 gives 5 and is refused.
  if (operations > per_client_.operations || pixels > per_client_.pixels) return false;
  if (it == spent_by_client_.end() || it->first != client)
    it = spent_by_client_.insert(it, {client, {}});
  it->second = {operations, pixels};
  spent_.operations = base::ClampAdd(spent_.operations, amount.operations);
  spent_.pixels = base::ClampAdd(spent_.pixels, amount.pixels);
  return true;
}

}  // namespace loom
